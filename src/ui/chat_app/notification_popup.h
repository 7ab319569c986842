#pragma once

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <optional>

class ChatAppDMInterface;
class QLabel;
class QPropertyAnimation;

// The banner that scripts raise at the top of the conversation. It slides in,
// stays three seconds and slides out; a tap on it can open another chat
// ("chatapp:<chat name>") or another screen.
class notification_popup : public QFrame {
    Q_OBJECT
public:
    static constexpr double SHOWN_SECONDS = 3.0;
    static constexpr double SLIDE_SECONDS = 0.3;
    static constexpr int TAP_RADIUS = 10;

    // Lives at the top of `host` and follows its width; created hidden.
    explicit notification_popup(QWidget* host);

    void show_notification(const QString& text, const QString& icon_path = QString(),
                           const QString& new_scene_target = QString());

    // Shows the banner under `anchor`'s bottom edge instead of at the top of
    // the host, and never over `anchor`, also while it slides: the
    // conversation's header keeps its buttons in sight and in reach.
    void keep_below(QWidget* anchor);

    QString scene_target;

    QLabel* label() const { return _label; }
    QLabel* icon() const { return _icon; }
    QPropertyAnimation* slide_in() const { return _slide_in; }
    QPropertyAnimation* slide_out() const { return _slide_out; }
    QTimer* timer() const { return _timer; }

signals:
    // A tap on a banner that leads to a chat ("chatapp:<chat name>") or to
    // another screen. Either replaces the conversation screen, and this popup
    // with it; a tap with nothing connected is logged and goes nowhere.
    void chat_target_pressed(const QString& chat_name);
    void scene_target_pressed(const QString& scene_target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _open_scene_target();
    void _place();
    void _apply_metrics();
    QPoint _shown_position() const;
    QPoint _hidden_position() const;
    int _top() const;
    void _clip_to_below_anchor();

    QPointer<QWidget> _host;
    QPointer<QWidget> _anchor;
    std::optional<QPointF> _press_position;
    QLabel* _label = nullptr;
    QLabel* _icon = nullptr;
    QPropertyAnimation* _slide_in = nullptr;
    QPropertyAnimation* _slide_out = nullptr;
    QTimer* _timer = nullptr;
};

// Lets `screen` act on the banner's taps for as long as `context` lives: a
// chat is saved before another one opens.
void connect_notification_targets(notification_popup* popup, QObject* context, ChatAppDMInterface* screen);
