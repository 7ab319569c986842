#pragma once

#include <QWidget>

class QLabel;

// Covers the screen while a backup is written or loaded: a small card with
// what is going on, and no tap gets through to the controls under it.
class busy_overlay : public QWidget {
    Q_OBJECT
public:
    static busy_overlay* show(QWidget* host, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    busy_overlay(QWidget* host, const QString& text);
    QWidget* _card;
    QLabel* _label;
};
