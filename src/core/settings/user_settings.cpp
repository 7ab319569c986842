/*
 * Keeps each setting under its own key in a JSON file and hands it out as a typed value. Getters
 * go through read, which opens a store, takes one key and closes it again; setters go through
 * write, which saves and then raises the change signal. Enums are stored as names, so a getter
 * finds its value by comparing the text with each enumerator's name.
 */
#include "core/settings/user_settings.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/store/kv_store.h"

namespace core::user_settings {
namespace {

const QString CHAT_SPEED = QStringLiteral("chat_speed");
const QString TEXT_SIZE = QStringLiteral("text_size");
const QString REDUCED_MOTION = QStringLiteral("reduced_motion");
const QString VOLUME = QStringLiteral("volume");
const QString BACKUP_FOLDER = QStringLiteral("backup_folder");
const QString SOUNDS = QStringLiteral("sounds");

// The getters search these lists, so an enumerator left out could be stored but would read back as
// NORMAL.
constexpr std::array<ChatSpeed, 4> SPEEDS{ChatSpeed::SLOW, ChatSpeed::NORMAL, ChatSpeed::FAST, ChatSpeed::INSTANT};
constexpr std::array<TextSize, 3> SIZES{TextSize::SMALL, TextSize::NORMAL, TextSize::LARGE};

// The file is a handful of keys; opening it for each read keeps every
// reader on the present user data root without a cache to invalidate.
QJsonValue read(const QString& key) {
    KVStore store(FILE_NAME);
    return store.read(key);
}

void write(const QString& key, const QJsonValue& value) {
    {
        // The store closes before the signal goes out. A listener that reads a setting can then be
        // alone on the file and parses it once; with this store still open, its read would load
        // the file a second time.
        KVStore store(FILE_NAME);
        store.write(key, value);
    }
    emit Notifier::instance().changed();
}

}  // namespace

Notifier& Notifier::instance() {
    static Notifier notifier;
    return notifier;
}

QString chat_speed_name(ChatSpeed speed) {
    switch (speed) {
        case ChatSpeed::SLOW:
            return QStringLiteral("slow");
        case ChatSpeed::NORMAL:
            return QStringLiteral("normal");
        case ChatSpeed::FAST:
            return QStringLiteral("fast");
        case ChatSpeed::INSTANT:
            return QStringLiteral("instant");
    }
    return QStringLiteral("normal");
}

QString text_size_name(TextSize size) {
    switch (size) {
        case TextSize::SMALL:
            return QStringLiteral("small");
        case TextSize::NORMAL:
            return QStringLiteral("normal");
        case TextSize::LARGE:
            return QStringLiteral("large");
    }
    return QStringLiteral("normal");
}

ChatSpeed chat_speed() {
    // A missing key, a value that is not a string and a name in another case, such as "Fast",
    // match nothing and end at NORMAL.
    const QString stored = read(CHAT_SPEED).toString();
    for (ChatSpeed speed : SPEEDS)
        if (chat_speed_name(speed) == stored)
            return speed;
    return ChatSpeed::NORMAL;
}

void set_chat_speed(ChatSpeed speed) {
    write(CHAT_SPEED, chat_speed_name(speed));
}

double chat_speed_factor(ChatSpeed speed) {
    switch (speed) {
        case ChatSpeed::SLOW:
            return 1.6;
        case ChatSpeed::NORMAL:
            return 1.0;
        case ChatSpeed::FAST:
            return 0.5;
        case ChatSpeed::INSTANT:
            return 0.0;
    }
    return 1.0;
}

TextSize text_size() {
    const QString stored = read(TEXT_SIZE).toString();
    for (TextSize size : SIZES)
        if (text_size_name(size) == stored)
            return size;
    return TextSize::NORMAL;
}

void set_text_size(TextSize size) {
    write(TEXT_SIZE, text_size_name(size));
}

double text_size_factor(TextSize size) {
    switch (size) {
        case TextSize::SMALL:
            return 0.88;
        case TextSize::NORMAL:
            return 1.0;
        case TextSize::LARGE:
            return 1.2;
    }
    return 1.0;
}

bool reduced_motion() {
    return read(REDUCED_MOTION).toBool(false);
}

void set_reduced_motion(bool on) {
    write(REDUCED_MOTION, on);
}

int volume() {
    const QJsonValue stored = read(VOLUME);
    if (!stored.isDouble() || !std::isfinite(stored.toDouble()))
        return 100;
    // Rounds before clamping: 49.5 gives 50, 130 gives 100 and -3 gives 0.
    return std::clamp(static_cast<int>(std::lround(stored.toDouble())), 0, 100);
}

void set_volume(int percent) {
    write(VOLUME, std::clamp(percent, 0, 100));
}

QString backup_folder() {
    return read(BACKUP_FOLDER).toString();
}

void set_backup_folder(const QString& folder) {
    // An unchanged folder neither rewrites the file nor raises the signal. A missing key reads as
    // empty, so clearing a folder that was never set does nothing either.
    if (backup_folder() != folder)
        write(BACKUP_FOLDER, folder);
}

bool sounds() {
    // The fallback stands in for anything that is not a boolean, so a stored 0 still means on.
    return read(SOUNDS).toBool(true);
}

void set_sounds(bool on) {
    write(SOUNDS, on);
}

}  // namespace core::user_settings
