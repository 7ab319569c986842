#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

// The strip at the top of every phone screen: the time on the left, signal,
// network and battery on the right. It repaints once a minute, on the minute.
// Every app's screens show it, so it sits beside the theme, not in a folder.
class PhoneStatusBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int HEIGHT = 34;

    explicit PhoneStatusBar(QWidget* parent = nullptr);

    QString time_text() const;

    // Puts `control` (a small button, such as the lock screen's power
    // button) at the bar's right end, where the icons make room for it. The
    // bar takes the control as its child.
    void set_trailing_control(QWidget* control);

signals:
    // On each new minute while shown, after the bar has repainted: the
    // screens' larger clocks and dates follow it.
    void minute_passed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _schedule_next_minute();
    void _place_trailing();

    QTimer _minute;
    QWidget* _trailing = nullptr;
};
