#pragma once

#include <QList>
#include <QString>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class Services;
class locale_item;

// The language picker: one button per offered language above a dimmed
// phone. It sits on the window's overlay layer, so a screen change behind it
// leaves it open.
class locale_select : public QWidget {
    Q_OBJECT

public:
    explicit locale_select(Services& services, QWidget* parent = nullptr);

    // Opens a picker above the whole window (or, without the game's window,
    // above `fallback_host`); the one already open if there is one.
    static locale_select* open(Services& services, QWidget* fallback_host = nullptr);
    static locale_select* open_picker();

    const QList<locale_item*>& items() const { return _items; }

signals:
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _on_locale_pressed(const QString& locale);
    void _on_back_pressed();

    void _close();
    void _retranslate();

    Services& _services;
    QWidget* _card;
    QLabel* _title;
    QPushButton* _back;
    QList<locale_item*> _items;
    // Where the keyboard was when the picker opened; it goes back there.
    QPointer<QWidget> _focus_before;
};
