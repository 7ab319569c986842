#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps the theme's scale at the phone area's height over the 960 pixels the
// screens are laid out for, so a larger window shows the same phone, larger.
class theme_scaler : public QObject {
    Q_OBJECT

public:
    static constexpr double LAYOUT_HEIGHT = 960.0;

    explicit theme_scaler(QWidget* phone_area, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _update();

    QPointer<QWidget> _area;
};
