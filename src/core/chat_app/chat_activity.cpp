#include "core/chat_app/chat_activity.h"

#include <functional>

#include "core/store/kv_store.h"

namespace core::chat_activity {
namespace {

const QString LAST_TEXT = QStringLiteral("last_text");
const QString LAST_SPEAKER = QStringLiteral("last_speaker");
const QString HAS_NEW = QStringLiteral("new");

void update(const QString& chat_name, const std::function<void(QJsonObject&)>& change) {
    if (chat_name.isEmpty())
        return;
    KVStore store(FILE_NAME);
    const QJsonValue stored = store.read(chat_name);
    QJsonObject entry = stored.isObject() ? stored.toObject() : QJsonObject();
    const QJsonObject before = entry;
    change(entry);
    if (entry != before || !stored.isObject())
        store.write(chat_name, entry);
}

}  // namespace

QHash<QString, Summary> load_all() {
    QHash<QString, Summary> summaries;
    KVStore store(FILE_NAME);
    const QJsonObject data = store.get_data();
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject entry = it.value().toObject();
        Summary summary;
        summary.last_text = entry.value(LAST_TEXT).toString();
        summary.last_speaker = entry.value(LAST_SPEAKER).toString();
        summary.has_new = entry.value(HAS_NEW).toBool(false);
        summaries.insert(it.key(), summary);
    }
    return summaries;
}

void mark_new(const QString& chat_name) {
    update(chat_name, [](QJsonObject& entry) { entry.insert(HAS_NEW, true); });
}

void mark_opened(const QString& chat_name) {
    update(chat_name, [](QJsonObject& entry) { entry.insert(HAS_NEW, false); });
}

void note_left(const QString& chat_name, const QString& last_text, const QString& last_speaker, bool next_unseen) {
    update(chat_name, [&](QJsonObject& entry) {
        entry.insert(LAST_TEXT, last_text);
        entry.insert(LAST_SPEAKER, last_speaker);
        entry.insert(HAS_NEW, next_unseen);
    });
}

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
