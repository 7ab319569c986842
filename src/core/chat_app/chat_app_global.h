#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

#include "core/chat_app/chat_app_chats_helper.h"
#include "dialogue/command_object.h"
#include "platform/save_files.h"
#include "core/save/save_layout.h"

class GalleryGlobal;

// The process-wide messenger service: the persistent globals (values that
// outlive every chat), the contact list store, and the commands scripts call
// that reach beyond the open chat. It also answers the history's rollback
// actions by name.
class ChatAppGlobal : public dialogue::CommandObject {
public:
    static inline const QString SAVE_DIR = core::save_layout::MESSENGER_DIR;
    static inline const QString FILE_NAME = core::save_layout::PERSISTENT_DATA;
    // How deep rollback actions may roll other chats back in turn. Scripts do
    // not record cycles, but a cycle must end in an error, not a crash.
    static constexpr int MAX_ROLLBACK_NESTING = 8;

    // Loads the contact list, then the globals. `gallery` answers
    // is_image_unlocked.
    explicit ChatAppGlobal(GalleryGlobal* gallery = nullptr);
    ~ChatAppGlobal() override;
    ChatAppGlobal(const ChatAppGlobal&) = delete;
    ChatAppGlobal& operator=(const ChatAppGlobal&) = delete;

    void set_gallery(GalleryGlobal* gallery) { _gallery = gallery; }

    ChatAppChatsHelper chats_helper;
    // The scripts' globals as they stand.
    const QJsonObject& persistent_data() const { return _persistent_data; }

    QJsonValue read_global(const QString& key);
    bool global_exists(const QString& key) const;
    void write_global(const QString& key, const QJsonValue& value);
    void init_global(const QString& key, const QJsonValue& value);
    void reset_globals();

    void unlock_character(const QString& character);
    void lock_character(const QString& character);
    bool is_character_unlocked(const QString& character) const;
    bool is_image_unlocked(const QString& filepath) const;

    QJsonValue read_chat(const QString& chat_name, const QString& var_name);
    bool chat_has_marker(const QString& chat_name, const QString& marker_name);

    void rd_add_img_permanent(const QString& chat_name, const QString& media_path);
    void rd_remove_img_permanent(const QString& chat_name, const QString& media_path);
    void rd_reset_images(const QString& chat_name);

    void rollback_character_to_marker(const QString& character, const QString& marker);

    static QString file_path();

    // The operations on_rollback may record, with their exact argument counts.
    static const QHash<QString, int>& rollback_operations();

    // Answering scripts by name.
    bool has_command(const QString& name) const override;
    std::optional<dialogue::Arity> arity(const QString& name) const override;
    dialogue::CommandResult call(const QString& name, const QJsonArray& args) override;

private:
    // Loading and saving belong to the service itself and to the two that
    // replace its file from outside: the restore of a backup reloads it, the
    // save conversion rewrites it. Nothing else may bypass the globals' API.
    friend class BackupManager;
    friend class SaveVersionChecker;
    void _load_persistent_data();
    bool _save_persistent_data();

    void _register_rollback_operations();
    void _run_rollback_operation(const QString& name, const QJsonArray& args);

    QJsonObject _persistent_data;
    dialogue::CommandTable _commands;
    GalleryGlobal* _gallery = nullptr;
    int _rollback_nesting = 0;
    platform::save_files::DamagedFile _damaged;
};
