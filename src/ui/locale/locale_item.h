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
    // The font families the button's text is drawn in, in order, before the
    // theme font: so a language's own name keeps its own look whatever
    // language the picker is shown in (Chinese characters under a Latin font,
    // Cyrillic under the Japanese one, whose Cyrillic is full-width).
    void set_name_fonts(const QStringList& families);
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
