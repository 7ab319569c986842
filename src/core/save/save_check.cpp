/*
 * Finds files of the save that could not be read as what they should be and words the reason, an
 * empty reason meaning that nothing was found. find_damaged gathers paths relative to the user
 * data root and runs damage_reason on each. There the path picks a shape, and the shape picks the
 * test: the key-value store, the JSON reader with a look at the top level, or, for a path that
 * matches no known name, nothing beyond opening the file. damaged_copies stands apart and goes by
 * file names alone.
 */
#include "core/save/save_check.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

#include "core/save/save_layout.h"
#include "core/store/kv_store.h"
#include "platform/json.h"
#include "platform/paths.h"

namespace core::save_check {

namespace layout = core::save_layout;

namespace {

enum class Shape { Object, ArrayOfObjects, Unknown };

// Key-value files are judged by the store that reads them, so the check and
// the game never disagree about a text one parser takes and another refuses.
bool is_creator_profile(const QString& relative) {
    // The folder is matched on the whole path and the prefix on its last part, so a profile in a
    // subfolder counts too.
    return relative.startsWith(layout::ROSEDROP_DIR) &&
           QFileInfo(relative).fileName().startsWith(layout::CREATOR_PROFILE_PREFIX);
}

bool is_key_value_file(const QString& relative) {
    return relative == layout::SAVE_INFO || relative == layout::PREVIEWS || is_creator_profile(relative);
}

Shape shape_of(const QString& relative) {
    const QString name = QFileInfo(relative).fileName();
    // The persistent data file is an object as well but not among the key-value files, so the JSON
    // reader judges it.
    if (relative == layout::SAVE_INFO || relative == layout::persistent_data_file() || relative == layout::PREVIEWS)
        return Shape::Object;
    if (relative == layout::contacts_list_file() || relative == layout::unlocked_photos_file())
        return Shape::ArrayOfObjects;
    if (relative.startsWith(layout::MESSENGER_DIR) && name.startsWith(layout::CHAT_PREFIX))
        return Shape::Object;
    if (is_creator_profile(relative))
        return Shape::Object;
    return Shape::Unknown;
}

}  // namespace

QString damage_reason(const QString& relative) {
    const QString path = platform::paths::user_path(relative);
    const QFileInfo info(path);
    // exists() follows links, so a link to nothing looks missing; asking isSymLink too lets it
    // reach the link test below. A file that is really absent is no damage.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isSymLink())
        return QStringLiteral("is a link, not a file");
    if (!info.isFile())
        return QStringLiteral("is not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: ") + file.errorString();
    const Shape shape = shape_of(relative);
    if (shape == Shape::Unknown)
        return {};
    if (is_key_value_file(relative)) {
        // The store is given the path and not this handle, so the handle is released first.
        file.close();
        return KVStore(relative).load_failed() ? QStringLiteral("is not a readable key-value file") : QString();
    }
    const QByteArray text = file.readAll();
    // The loaders' own reader judges, so that the check and the game never
    // disagree about a file.
    QString message;
    qsizetype offset = 0;
    const std::optional<platform::json::Document> parsed = platform::json::Document::parse(text, &message, &offset);
    if (!parsed)
        return QStringLiteral("is not valid JSON (%1 at byte %2)").arg(message).arg(offset);
    const QJsonValue document = parsed->root().to_qt();
    if (shape == Shape::Object) {
        if (!document.isObject())
            return QStringLiteral("holds a list where an object belongs");
        const QJsonObject object = document.toObject();
        // A chat without a history passes; one whose history is, say, an object is reported.
        if (relative.contains(QLatin1String("/chat_")) && object.contains(QLatin1String("history")) &&
            !object.value(QLatin1String("history")).isArray())
            return QStringLiteral("has a history that is not a list");
        return {};
    }
    if (!document.isArray())
        return QStringLiteral("holds an object where a list belongs");
    const QJsonArray array = document.toArray();
    // Stops at the first bad entry, counted from zero: [{}, 5] reports entry 1.
    for (qsizetype i = 0; i < array.size(); ++i)
        if (!array.at(i).isObject())
            return QStringLiteral("has an entry %1 that is not an object").arg(i);
    return {};
}

QList<Finding> find_damaged() {
    QStringList files;
    if (QFileInfo::exists(platform::paths::user_path(layout::SAVE_INFO)))
        files.append(layout::SAVE_INFO);
    const QString tree = platform::paths::user_path(layout::SAVE_TREE);
    const QDir root(platform::paths::user_data_root());
    // System brings in links that point to nothing, which Files alone leaves out, so that
    // damage_reason can report them. Hidden names are not listed.
    QDirIterator it(tree, QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    // The iterator promises no order; sorting gives the findings a stable one.
    std::sort(files.begin(), files.end());
    QList<Finding> findings;
    for (const QString& file : files) {
        const QString reason = damage_reason(file);
        if (!reason.isEmpty())
            findings.append({file, reason});
    }
    return findings;
}

QStringList damaged_copies() {
    // The name must end in a dot, eight digits, a hyphen, four to six digits and an optional
    // counter: a.json.12345678-1234-2 matches, a.json.12345678-123 does not.
    static const QRegularExpression stamped(QStringLiteral("^.+\\.\\d{8}-\\d{4,6}(-\\d+)?$"));
    QStringList copies;
    const QDir dir(platform::paths::user_path(layout::DAMAGED_DIR));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (stamped.match(name).hasMatch())
            copies.append(name);
    return copies;
}

}  // namespace core::save_check
