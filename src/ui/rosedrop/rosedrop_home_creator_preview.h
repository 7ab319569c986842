#pragma once

#include <QFrame>
#include <QJsonObject>
#include <QPoint>

#include <optional>

class QLabel;
class RosedropBanner;

// A creator's card on the creator app's home: banner, picture, name and a
// line about them. A press that ends within 10 pixels of where it began opens
// the profile; a longer move is a scroll and opens nothing. Tab reaches it
// (a ring shows) and Return or Space opens the profile; a screen reader hears
// a button named by the creator and the line about them.
class rosedrop_home_creator_preview : public QFrame {
    Q_OBJECT

public:
    static constexpr int PRESS_RADIUS = 10;

    explicit rosedrop_home_creator_preview(QWidget* parent = nullptr);

    void initialize(const QJsonObject& record);

    QJsonObject character;
    std::optional<QPoint> _drag_start;

    QLabel* name_label() const { return _name; }
    QLabel* description_label() const { return _description; }
    RosedropBanner* banner() const { return _banner; }

signals:
    void pressed(const QJsonObject& character);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _retranslate();
    RosedropBanner* _banner;
    QLabel* _name;
    QLabel* _description;
};
