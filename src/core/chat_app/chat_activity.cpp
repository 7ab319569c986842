/*
 * Keeps a small JSON entry per chat in FILE_NAME and works out from it what the screens show. The
 * mark_ and note_ functions change an entry through update, which reads it, applies the change and
 * writes it back if needed. shown_summaries joins load_all with the list of saved chats and their
 * markers, letting has_unseen_lines decide, and count_new counts its result. Nothing is cached
 * between calls, so the file is the only shared state.
 */
#include "core/chat_app/chat_activity.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_files.h"
#include "core/store/kv_store.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"

namespace core::chat_activity {
namespace {

const QString LAST_KEY = QStringLiteral("last_key");
const QString LAST_TEXT = QStringLiteral("last_text");
const QString LAST_SPEAKER = QStringLiteral("last_speaker");
const QString HAS_NEW = QStringLiteral("new");
const QString WAITS_FOR = QStringLiteral("waits_for");
const QString NEW_COUNT = QStringLiteral("new_count");

// Runs `change` on the chat's entry, starting from an empty one if there is none. Fields that
// `change` leaves alone are kept, and an empty chat name does nothing.
void update(const QString& chat_name, const std::function<void(QJsonObject&)>& change) {
    if (chat_name.isEmpty())
        return;
    KVStore store(FILE_NAME);
    const QJsonValue stored = store.read(chat_name);
    QJsonObject entry = stored.isObject() ? stored.toObject() : QJsonObject();
    const QJsonObject before = entry;
    change(entry);
    // An unchanged entry costs no write. A missing or malformed one is written even if `change`
    // left it empty, so afterwards the chat has an entry, which has_unseen_lines treats
    // differently from none.
    if (entry != before || !stored.isObject())
        store.write(chat_name, entry);
}

// The three fields are set or removed together, so an entry never pairs one message's key with
// another's text.
void set_last(QJsonObject& entry, const std::optional<LastMessage>& last) {
    if (!last) {
        entry.remove(LAST_KEY);
        entry.remove(LAST_TEXT);
        entry.remove(LAST_SPEAKER);
        return;
    }
    entry.insert(LAST_KEY, last->key);
    entry.insert(LAST_TEXT, last->text);
    entry.insert(LAST_SPEAKER, last->speaker);
}

}  // namespace

QHash<QString, Summary> load_all() {
    QHash<QString, Summary> summaries;
    KVStore store(FILE_NAME);
    const QJsonObject data = store.get_data();
    for (auto it = data.begin(); it != data.end(); ++it) {
        // A damaged member costs only its own chat the summary; the others still load.
        if (!it.value().isObject())
            continue;
        const QJsonObject entry = it.value().toObject();
        Summary summary;
        summary.last_key = entry.value(LAST_KEY).toString();
        summary.last_text = entry.value(LAST_TEXT).toString();
        summary.last_speaker = entry.value(LAST_SPEAKER).toString();
        summary.has_new = entry.value(HAS_NEW).toBool(false);
        summary.waits_for = entry.value(WAITS_FOR).toString();
        // The count is read only while "new" is set; otherwise it stays -1, for not known. A
        // stored 3 gives 3, -3 gives 0, and 2.5 gives 0 because toInt accepts only whole numbers.
        if (summary.has_new && entry.value(NEW_COUNT).isDouble())
            summary.new_count = std::max(0, entry.value(NEW_COUNT).toInt());
        summaries.insert(it.key(), summary);
    }
    return summaries;
}

void mark_new(const QString& chat_name) {
    // A chat unlocked again or named again while the story is replayed holds
    // what the player already read.
    update(chat_name, [](QJsonObject& entry) {
        // The key's presence decides, not its value, so a stored false also blocks the mark. An
        // entry that note_history created has no such key yet and can still be marked.
        if (!entry.contains(HAS_NEW))
            entry.insert(HAS_NEW, true);
    });
}

void mark_opened(const QString& chat_name) {
    update(chat_name, [](QJsonObject& entry) {
        // Stored as false rather than removed, because a missing key would let mark_new raise the
        // badge again.
        entry.insert(HAS_NEW, false);
        entry.remove(WAITS_FOR);
        entry.remove(NEW_COUNT);
    });
}

void note_left(const QString& chat_name, const std::optional<LastMessage>& last, bool next_unseen,
               const QString& waits_for, std::optional<int> waiting) {
    update(chat_name, [&](QJsonObject& entry) {
        set_last(entry, last);
        // Overwrites whatever mark_new or mark_opened had stored: from here on the state at
        // leaving counts.
        entry.insert(HAS_NEW, next_unseen);
        if (waits_for.isEmpty())
            entry.remove(WAITS_FOR);
        else
            entry.insert(WAITS_FOR, waits_for);
        // A count is kept only with unseen lines and above zero. Otherwise the old one must go: a
        // 3 from an earlier visit would be shown with this visit's state. Unseen lines with a
        // count of 0 therefore read back as -1.
        if (next_unseen && waiting && *waiting > 0)
            entry.insert(NEW_COUNT, *waiting);
        else
            entry.remove(NEW_COUNT);
    });
}

void note_history(const QString& chat_name, const std::optional<LastMessage>& last) {
    update(chat_name, [&](QJsonObject& entry) { set_last(entry, last); });
}

void forget(const QString& chat_name) {
    if (chat_name.isEmpty())
        return;
    // With the whole entry gone, "new" is gone too, so mark_new works for this chat again.
    KVStore(FILE_NAME).remove(chat_name);
}

void forget_all() {
    // A write still under way could otherwise bring the file back after its removal.
    platform::save_files::wait_for_background_writes();
    QFile::remove(platform::paths::user_path(FILE_NAME));
}

bool is_previews_file(const QString& relative) {
    QByteArray bytes;
    QString error;
    if (platform::save_files::read(platform::paths::user_path(relative), &bytes, &error) !=
        platform::save_files::ReadResult::Ok)
        return false;
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // One member that is no object is enough to refuse the file. An object without members passes
    // and counts as a previews file.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.value().isObject())
            return false;
    return true;
}

bool move_legacy_file() {
    const QString legacy = platform::paths::user_path(LEGACY_FILE_NAME);
    const QFileInfo legacy_info(legacy);
    if (!legacy_info.isFile() || legacy_info.isSymLink() || !is_previews_file(LEGACY_FILE_NAME))
        return false;
    // Pending writes must be finished before the two files' times are compared, or the comparison
    // could pick the wrong one.
    platform::save_files::wait_for_background_writes();
    const QString target = platform::paths::user_path(FILE_NAME);
    // On equal times the file at the new name wins; only a strictly newer old file replaces it.
    const QFileInfo target_info(target);
    // Both there: an older build ran on this save after the move. The file
    // written last knows the chats as they stand.
    if (target_info.exists() && target_info.lastModified() >= legacy_info.lastModified()) {
        QFile::remove(legacy);
        platform::log::info(QStringLiteral("removed the older chat previews in ") + LEGACY_FILE_NAME);
        return true;
    }
    std::error_code failed;
    // Unlike QFile::rename, this replaces an existing target, which is needed when the old file is
    // the newer one. With the error code passed in, a failure is reported here instead of thrown,
    // and the old file stays.
    std::filesystem::rename(QFile::encodeName(legacy).toStdString(), QFile::encodeName(target).toStdString(), failed);
    if (failed) {
        platform::log::error(QStringLiteral("couldn't move the chat previews from ") + LEGACY_FILE_NAME +
                             QStringLiteral(" to ") + FILE_NAME + QStringLiteral(": ") +
                             QString::fromStdString(failed.message()));
        return false;
    }
    platform::log::info(QStringLiteral("moved the chat previews from ") + LEGACY_FILE_NAME + QStringLiteral(" to ") +
                        FILE_NAME);
    return true;
}

bool has_unseen_lines(const Summary* entry, bool saved, const MarkerLookup& registered) {
    if (!entry)
        return !saved;
    if (!entry->has_new)
        return false;
    // Splits at the first dot: "rachel.met.twice" waits for marker "met.twice" of chat "rachel".
    // An empty text, one without a dot or one starting with a dot names no chat, so the line
    // counts as ready to read.
    const qsizetype dot = entry->waits_for.indexOf(u'.');
    if (dot <= 0)
        return true;
    // Without a lookup, a line that waits counts as not ready.
    return registered && registered(entry->waits_for.left(dot), entry->waits_for.mid(dot + 1));
}

QHash<QString, Summary> shown_summaries(const QList<QJsonObject>& listed) {
    const QHash<QString, Summary> all = load_all();
    const QStringList saved_list = chat_files::saved_chats();
    const QSet<QString> saved(saved_list.cbegin(), saved_list.cend());
    // Each chat's markers read once, however many chats wait for it.
    QHash<QString, QSet<QString>> markers;
    const MarkerLookup registered = [&markers](const QString& chat_name, const QString& marker) {
        // Lowercased so that "Rachel" and "rachel" share one cached set and one file read.
        const QString chat = chat_name.toLower();
        auto found = markers.find(chat);
        if (found == markers.end()) {
            ChatData data;
            data.chat_name = chat;
            data.load_from_file();
            // An empty set is stored as well, so a chat without markers isn't read again for the
            // next chat that waits on it.
            found = markers.insert(
                chat, QSet<QString>(data.history_markers_state.keyBegin(), data.history_markers_state.keyEnd()));
        }
        return found->contains(marker);
    };
    QHash<QString, Summary> shown;
    for (const QJsonObject& character : listed) {
        const QString name = character.value(QStringLiteral("name")).toString();
        const auto found = all.constFind(name);
        const Summary* entry = found == all.constEnd() ? nullptr : &*found;
        Summary summary = entry ? *entry : Summary();
        // Only has_new is decided afresh. new_count stays as stored even when has_new turns false
        // here, so look at has_new first.
        summary.has_new = has_unseen_lines(entry, saved.contains(name), registered);
        shown.insert(name, summary);
    }
    return shown;
}

// Takes has_new as given, so it needs the result of shown_summaries: in load_all's, a line still
// waiting for another chat's marker would count too. A listed chat without a summary isn't
// counted.
int count_new(const QList<QJsonObject>& listed, const QHash<QString, Summary>& summaries) {
    int count = 0;
    for (const QJsonObject& entry : listed) {
        const auto found = summaries.constFind(entry.value(QStringLiteral("name")).toString());
        if (found != summaries.constEnd() && found->has_new)
            ++count;
    }
    return count;
}

PreviewKind preview_kind(const QString& line_text) {
    // Spaces around the line and letter case don't matter: " IMG: a" is a picture. The colon
    // belongs to each prefix, so "image" at the start of a sentence stays text, and the
    // "-no-unlock" forms need their own checks.
    const QString lower = line_text.trimmed().toLower();
    if (lower.startsWith(QLatin1String("img:")) || lower.startsWith(QLatin1String("img-no-unlock:")) ||
        lower.startsWith(QLatin1String("img-pixelated:")))
        return PreviewKind::PICTURE;
    if (lower.startsWith(QLatin1String("audio:")) || lower.startsWith(QLatin1String("audio-no-unlock:")))
        return PreviewKind::VOICE;
    if (lower.startsWith(QLatin1String("video:")) || lower.startsWith(QLatin1String("video-no-unlock:")))
        return PreviewKind::VIDEO;
    return PreviewKind::TEXT;
}

}  // namespace core::chat_activity
