#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

#include "core/chat_app/chat_history.h"
#include "core/chat_app/speaker_kind.h"
#include "dialogue/records.h"
#include "platform/save_files.h"
#include "core/save/save_layout.h"

// The whole state of one conversation: the script it is in, where it stands,
// its variables and markers, the steps already seen, and an undo history in
// which every step and every change is one entry. Saved as compact JSON in
// virtualphone/messenger/chat_<chat_name>. Knows nothing of screens or of the
// dialogue runtime: line ids and translation keys are just text to it.
class ChatData : public QObject {
    Q_OBJECT

public:
    // The kind of a history entry, stored as the number in its "type".
    enum HistoryType : int {
        MSG_SYSTEM = static_cast<int>(SpeakerKind::SYSTEM),
        MSG_PLAYER = static_cast<int>(SpeakerKind::PLAYER),
        MSG_CHARACTER = static_cast<int>(SpeakerKind::CHARACTER),
        DATA_CHANGED = 3,
        JUMP_DIALOGUE = 4,
        SET_MARKER = 5,
        ON_ROLLBACK = 6,
        CHOICE = 7,
    };
    static constexpr HistoryType message_type(SpeakerKind kind) { return static_cast<HistoryType>(kind); }

    static constexpr int SEEN_VALUE = 1;
    static inline const QString FILE_PREFIX = core::save_layout::CHAT_PREFIX;

    explicit ChatData(QObject* parent = nullptr);

    QString chat_name;
    // Full asset path of the script the chat is in; empty after reset().
    QString dialogue_file;
    QString current_id = dialogue::NULL_LINE_ID;
    QString next_id = dialogue::NULL_LINE_ID;
    QJsonObject data_state;
    // Marker name to the history index of the marker's own SET_MARKER entry.
    QMap<QString, int> history_markers_state;
    ChatHistory history;
    // Seen key to the translation key the step led to (or SEEN_VALUE).
    QMap<QString, QJsonValue> seen_ids;
    // Whether a chapter jump would be refused now: set by a jump, cleared by
    // the next message or choice; not saved.
    bool block_jumping() const { return _block_jumping; }

    bool is_seen(const QString& message_id) const;
    void set_seen(const QString& message_id, const QJsonValue& seen_value = SEEN_VALUE);
    void set_data(const QString& key, const QJsonValue& new_value);
    // Both stamp the entry with the clock's present second (see ChatHistory).
    int append_message(HistoryType msg_type, const QString& translation_key);
    int append_choice(const QString& translation_key);
    // The chat's past, written once when it first opens: its messages with
    // the times they were sent, then a marker no rollback goes back past.
    struct PastMessage {
        HistoryType type = MSG_CHARACTER;
        QString translation_key;
        qint64 time = 0;
    };
    static inline const QString BACKLOG_MARKER = QStringLiteral("~backlog");
    void append_backlog(const QList<PastMessage>& messages);
    // The first entry after the past, which rollbacks stop at; 0 for a chat
    // without one.
    int backlog_end() const;
    void jump_dialogue(const QString& new_dialogue_file);
    void set_history_marker(const QString& marker_name);
    void add_on_rollback(const QString& func_name, const QJsonArray& args = {});
    // Removes the last entry and undoes what it recorded; returns it. An
    // empty history gives an empty object.
    QJsonObject pop_history();
    void reset();

    // Both log what goes wrong and return false then; a missing file is no
    // failure of save but leaves load with false.
    bool save_to_file() const;
    bool load_from_file();
    // The chat's file is larger than this build opens (see
    // platform::save_files): the chat is left as it was before the load and
    // no save writes over the file, whatever the chat does meanwhile. Only
    // reset(), which gives up what the chat held on purpose, lets the next
    // save start the file over.
    bool too_large() const { return _too_large; }
    // Saves a copy of the chat as it is now on the save worker, so leaving a
    // long chat never holds the game loop; a failure is logged as by
    // save_to_file. False when the save was refused before it was queued.
    bool save_in_background() const;

    QString file_path() const;
    // The bytes save_to_file writes for the chat as it is now.
    QByteArray encoded() const;
    // The HistoryType of an entry as read from a file (7.0 is CHOICE); -1 if
    // it has none.
    static int entry_type(const QJsonObject& entry);
    // The second a message or choice recorded now arrives at.
    static qint64 arrival_time();

signals:
    void dialogue_file_changed(const QString& new_filepath);

private:
    bool _block_jumping = false;
    // The key under which a step from `message_id` in the present script is
    // recorded: the script's short name without the chat's name, ":", the id.
    QString _create_seen_key(const QString& message_id) const;

    ChatHistory::Entry _entry(HistoryType type) const;
    bool _may_save() const;
    // Every member the file holds, shared with the chat until it changes.
    struct Snapshot {
        QString chat_name, dialogue_file, current_id, next_id;
        QJsonObject data_state;
        QMap<QString, int> history_markers_state;
        ChatHistory history;
        QMap<QString, QJsonValue> seen_ids;
    };
    Snapshot _snapshot() const;
    static QByteArray _encode(const Snapshot& chat);
    // The chat as it was last read from or written to its file, and the size
    // the file then had: leaving a chat that did not change writes nothing,
    // so opening it again never waits for a save.
    // The history is known by its revision alone: a copy of it would be
    // copied whole by the chat's next step.
    struct OnDisk {
        QString chat_name, dialogue_file, current_id, next_id;
        QJsonObject data_state;
        QMap<QString, int> history_markers_state;
        quint64 history_revision = 0;
        QMap<QString, QJsonValue> seen_ids;
        qint64 size = -1;
    };
    mutable std::optional<OnDisk> _on_disk;
    void _remember_on_disk(const Snapshot& chat, qint64 size) const;
    bool _unchanged_on_disk() const;

    // Set when the file failed to load, so that it is copied away before the
    // first save replaces it.
    mutable platform::save_files::DamagedFile _damaged;
    bool _too_large = false;
};
