#include "platform/scene_tree.h"

#include <QCloseEvent>
#include <QGuiApplication>

#include <algorithm>
#include <functional>

#include "platform/frame_clock.h"

namespace platform {

namespace {

SceneTree*& the_tree() {
    static SceneTree* tree = nullptr;
    return tree;
}

// Keeps overlays in step with the viewport's size.
class ViewportWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> on_resize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (on_resize)
            on_resize();
    }
};

}  // namespace

SceneTree::SceneTree(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PhoneWindow"));
    setAttribute(Qt::WA_StyledBackground);
    auto* viewport = new ViewportWidget(this);
    viewport->setObjectName(QStringLiteral("Viewport"));
    viewport->on_resize = [this] {
        for (const Overlay& overlay : _overlays) {
            if (overlay.widget && overlay.fill)
                overlay.widget->setGeometry(_viewport->rect());
        }
        if (_current)
            _current->setGeometry(_viewport->rect());
    };
    _viewport = viewport;
    resize(DEFAULT_SIZE);
    layout_viewport();
    the_tree() = this;
    FrameClock::instance().set_window(this, [this] { return isVisible() && !isMinimized(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
            notify_app_paused();
        else if (state == Qt::ApplicationActive)
            notify_app_resumed();
    });
}

SceneTree::~SceneTree() {
    if (the_tree() == this)
        the_tree() = nullptr;
    FrameClock::instance().set_window(nullptr, {});
    // The screens go first, while the window they may refer to is whole.
    delete _pending.data();
    if (_current) {
        _current->on_screen_exited();
        delete _current.data();
    }
}

SceneTree* SceneTree::instance() {
    return the_tree();
}

void SceneTree::change_screen(Screen* next) {
    if (!next || next == _current)
        return;
    const bool already_posted = _pending != nullptr;
    if (_pending && _pending != next)
        delete _pending.data();
    _pending = next;
    next->hide();
    // Reparenting restyles every widget of the screen, so a screen made in the viewport stays where it is.
    if (next->parentWidget() != _viewport)
        next->setParent(_viewport);
    if (!already_posted)
        FrameClock::instance().defer(this, [this] { apply_pending_screen(); });
}

void SceneTree::apply_pending_screen() {
    Screen* next = _pending;
    _pending = nullptr;
    if (!next)
        return;
    Screen* old = _current;
    if (old)
        old->on_screen_exited();
    _current = next;
    next->setGeometry(_viewport->rect());
    next->show();
    next->lower();  // overlays stay on top
    if (old) {
        old->hide();
        delete old;
    }
    // The keys go to the new screen (Escape goes back, the lock screen opens
    // with Space), not to whichever control the old one's going left focused.
    next->setFocus(Qt::OtherFocusReason);
    next->on_screen_entered();
    emit screen_changed(next);
}

void SceneTree::show_with(Screen* first) {
    // A hidden window hears of no resize, so its viewport may still have the size it was made with.
    layout_viewport();
    change_screen(first);
    apply_pending_screen();
    show();
}

void SceneTree::add_overlay(QWidget* overlay, bool fill) {
    if (!overlay)
        return;
    remove_overlay(overlay);
    overlay->setParent(_viewport);
    _overlays.push_back({overlay, fill});
    if (fill)
        overlay->setGeometry(_viewport->rect());
    overlay->raise();
    overlay->show();
}

void SceneTree::remove_overlay(QWidget* overlay) {
    _overlays.erase(std::remove_if(_overlays.begin(), _overlays.end(),
                                   [overlay](const Overlay& o) { return !o.widget || o.widget == overlay; }),
                    _overlays.end());
}

QList<QWidget*> SceneTree::overlays() const {
    QList<QWidget*> list;
    for (const Overlay& overlay : _overlays) {
        if (overlay.widget)
            list.append(overlay.widget);
    }
    return list;
}

void SceneTree::notify_app_paused() {
    if (_paused)
        return;
    _paused = true;
    if (_current)
        _current->on_app_paused();
    emit app_paused();
}

void SceneTree::notify_app_resumed() {
    if (!_paused)
        return;
    _paused = false;
    if (_current)
        _current->on_app_resumed();
}

void SceneTree::closeEvent(QCloseEvent* event) {
    if (_current)
        _current->on_close_request();
    emit close_requested();
    event->accept();
}

void SceneTree::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_viewport();
}

QRect SceneTree::viewport_rect() const {
    // The largest 9:16 rectangle that fits, centred.
    const QSize fitted = DEFAULT_SIZE.scaled(size(), Qt::KeepAspectRatio);
    return {QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

void SceneTree::layout_viewport() {
    _viewport->setGeometry(viewport_rect());
}

}  // namespace platform
