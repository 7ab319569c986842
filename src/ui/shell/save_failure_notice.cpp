#include "ui/shell/save_failure_notice.h"

#include "platform/save_files.h"
#include "platform/scene_tree.h"
#include "platform/screen.h"
#include "platform/translation_server.h"
#include "ui/chat_app/notification_popup.h"

#include <QLabel>

SaveFailureNotice::SaveFailureNotice(QObject* parent) : QObject(parent) {
    connect(&platform::save_files::SaveFailures::instance(), &platform::save_files::SaveFailures::write_failed, this,
            &SaveFailureNotice::_on_write_failed);
}

QString SaveFailureNotice::text() {
    return platform::tr_ctx("Your progress cannot be saved. Free some space on the device and restart the game.",
                            "save");
}

void SaveFailureNotice::_on_write_failed() {
    if (_shown || _waiting)
        return;
    platform::SceneTree* tree = platform::SceneTree::instance();
    QWidget* screen = tree ? tree->current_screen() : nullptr;
    if (!screen) {
        // Before the first screen there is nowhere to say it: the first one that comes says it.
        if (tree) {
            _waiting = true;
            connect(
                tree, &platform::SceneTree::screen_changed, this,
                [this] {
                    _waiting = false;
                    _on_write_failed();
                },
                Qt::SingleShotConnection);
        }
        return;
    }
    _shown = true;
    // A popup of its own, so it neither waits for nor replaces the screen's
    // own notifications, and it goes with the screen like they do.
    auto* popup = new notification_popup(screen);
    popup->setProperty("save_failure_notice", true);
    popup->icon()->hide();  // no sender: the text takes the whole card
    popup->show_notification(text());
}
