#pragma once

#include <QString>
#include <QStringList>

#include "core/store/kv_store.h"
#include "core/save/save_layout.h"

class ChatAppGlobal;
class GalleryGlobal;

// Decides at every start whether the save is in the current format, can be
// brought up to date, or cannot be used, and sets up a fresh save when there is
// none. Older saves climb a chain of steps, one per former version, each of
// which repairs what that version left behind.
class SaveVersionChecker {
public:
    enum class Status { OK, CONVERT, ERROR };

    static inline const QString current_version = QStringLiteral("17");
    static inline const QString SAVE_INFO_FILE = core::save_layout::SAVE_INFO;

    SaveVersionChecker(ChatAppGlobal& chat_app, GalleryGlobal& gallery);

    Status check();
    // Only after check() answered CONVERT.
    void convert_save();

    void hard_reset_character_chat(const QString& character_name);
    void reset_character_chat(const QString& char_name);

    // Whether save_info is there but could not be read: check() then answers
    // ERROR without touching the save.
    bool save_info_damaged() const { return _save_info_damaged(); }
    // Sets up a fresh save and stores the current version, whatever save_info
    // held; the way on from a damaged save once it has been backed up.
    void start_fresh_save();

    // The stored version as text, or empty when there is none.
    QString stored_version();

    // One conversion step alone: what a save of version `step` needs to look
    // like version step + 1. convert_save runs them in a row.
    void run_step(int step);

private:
    void _reset_save();
    void _reset_chat(const QString& chat_name, const QString& log_line);
    // Chat names of every chat save file, in alphabetical order of the files.
    QStringList _saved_chats() const;
    bool _messenger_dir_is_ours() const;
    bool _save_info_damaged() const;

    ChatAppGlobal& _chat_app;
    GalleryGlobal& _gallery;
    KVStore _save_info;
};
