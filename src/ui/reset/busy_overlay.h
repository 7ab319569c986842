#pragma once

#include <QWidget>

class QLabel;

// Covers the screen while a backup is written or loaded: a small card with
// what is going on, and no tap gets through to the controls under it.
class BusyOverlay : public QWidget {
    Q_OBJECT
public:
    static BusyOverlay* show(QWidget* host, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BusyOverlay(QWidget* host, const QString& text);
    QWidget* _card;
    QLabel* _label;
};
