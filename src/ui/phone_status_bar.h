#pragma once

#include <QTimer>
#include <QWidget>

// The strip at the top of every phone screen: the time on the left, signal,
// network and battery on the right. It repaints once a minute, on the minute.
// Every app's screens show it, so it sits beside the theme, not in a folder.
class phone_status_bar : public QWidget {
    Q_OBJECT

public:
    static constexpr int HEIGHT = 34;

    explicit phone_status_bar(QWidget* parent = nullptr);

    QString time_text() const;

signals:
    // On each new minute while shown, after the bar has repainted: the
    // screens' larger clocks and dates follow it.
    void minute_passed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _schedule_next_minute();

    QTimer _minute;
};
