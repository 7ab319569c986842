#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// One language of the picker: a button with the language's name.
class locale_item : public QWidget {
    Q_OBJECT

public:
    explicit locale_item(QWidget* parent = nullptr);

    QString locale;
    // Take the keyboard focus as soon as the item is shown.
    bool grab_focus_on_ready = false;

    void set_readable_locale(const QString& text);
    // A font family to fall back on for the characters of the language's own
    // name that the theme font lacks (its Japanese or Chinese characters).
    void set_name_font(const QString& family);
    // Marks the language in use: its button takes the focus when shown.
    void set_selected();

    QPushButton* button() const { return _button; }

signals:
    void locale_pressed(const QString& locale);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* _button;
};
