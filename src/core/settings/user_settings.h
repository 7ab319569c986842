#pragma once

#include <QObject>
#include <QString>
#include "core/save/save_layout.h"

// The player's settings from the Settings app: how fast chats run, how large
// their text is, whether the phone animates, whether it makes its short
// sounds, and how loud sounds, voice messages and videos play. They live in a
// key-value file of their own, virtualphone/settings under the user data root, and not in the persistent
// globals, so resetting the globals keeps them; a backup of virtualphone/
// takes them along. A missing or damaged value reads as its default.
namespace core::user_settings {

inline const QString FILE_NAME = save_layout::SETTINGS;

enum class ChatSpeed { SLOW, NORMAL, FAST, INSTANT };
enum class TextSize { SMALL, NORMAL, LARGE };

ChatSpeed chat_speed();
void set_chat_speed(ChatSpeed speed);
// The factor every auto-advance wait of a chat is multiplied by: 1 at the
// normal pace, 0 for instant (lines arrive at once; choices still wait).
double chat_speed_factor(ChatSpeed speed);
inline double chat_speed_factor() {
    return chat_speed_factor(chat_speed());
}

TextSize text_size();
void set_text_size(TextSize size);
// The factor font sizes are multiplied by.
double text_size_factor(TextSize size);

bool reduced_motion();
void set_reduced_motion(bool on);

// 0 to 100; sounds, voice messages and videos all play at it.
int volume();
void set_volume(int percent);

// The folder the player last wrote or loaded a backup in; empty until then.
QString backup_folder();
void set_backup_folder(const QString& folder);

// The phone's short sounds (a message arrives, a banner shows, a reply is
// sent); on unless the player turned them off. Files written before the
// switch existed lack the key and so keep the sounds.
bool sounds();
void set_sounds(bool on);

// The names the file stores ("slow", "large", ...).
QString chat_speed_name(ChatSpeed speed);
QString text_size_name(TextSize size);

// Raises `changed` after every set_..., so open screens follow at once.
class Notifier : public QObject {
    Q_OBJECT

public:
    static Notifier& instance();

signals:
    void changed();
};

}  // namespace core::user_settings
