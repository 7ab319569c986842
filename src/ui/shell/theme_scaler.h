#pragma once

#include <QObject>
#include <QPointer>

namespace platform {
class SceneTree;
}

// Keeps the theme's scale at the phone area's height over the 960 pixels the
// screens are laid out for, so a larger window shows the same phone, larger.
// The area is taken from the window's size, so a scaler made for a window
// that is not shown yet already has the scale the first frame is drawn at.
class ThemeScaler : public QObject {
    Q_OBJECT

public:
    static constexpr double LAYOUT_HEIGHT = 960.0;

    explicit ThemeScaler(platform::SceneTree* window, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _update();

    QPointer<platform::SceneTree> _window;
};
