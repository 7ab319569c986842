#pragma once

#include <QAbstractButton>

class QPainter;

// An app's button as the home screen shows it: a rounded face with a soft
// shadow under it, shaded while pressed, ringed while it has keyboard focus,
// an optional count of unread messages at its corner, and its name
// underneath. What the face shows is the kind of app's own.
class AppIcon : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int ICON_SIZE = 72;

    explicit AppIcon(QWidget* parent = nullptr);

    // A red count at the icon's corner, as phones show unread messages; 0
    // shows none.
    void set_badge(int count);
    int badge() const { return _badge; }

    QSize sizeHint() const override;

protected:
    // Paints the face into `face`, a square of ICON_SIZE in the 540 x 960
    // layout's units; the shadow, the press shade and the label are drawn
    // around it.
    virtual void paint_face(QPainter& p, const QRect& face) = 0;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The ring shows for focus that came from the keyboard, not from a tap.
    bool _keyboard_focus = false;
    int _badge = 0;
};
