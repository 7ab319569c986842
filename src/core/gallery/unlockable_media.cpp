/*
 * Turns a scan of the dialogue scripts into the catalogue's JSON text, and loads that text back
 * with a check of its freshness. When writing, scan_text runs the counter, takes the digest of the
 * same root and hands both to file_text. When reading, read parses the stored file, then computes
 * the digest again and compares it with the stored one, so a change to what digest hashes makes
 * existing catalogues stale. current keeps one result for each asset root behind a mutex.
 */
#include "core/gallery/unlockable_media.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <map>
#include <memory>

#include "core/chat_app/roster.h"
#include "platform/paths.h"

namespace core::unlockable_media {

namespace {

// QJsonDocument takes an array or an object at its top level, not a bare string, so the text is
// escaped inside a one-element array and the brackets are cut off: ["a"] becomes "a".
QByteArray json_string(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QStringList roster_names(const QString& asset_root_dir) {
    return roster::names(roster::read(asset_root_dir).characters);
}

QString command_for(const QString& asset_root_dir) {
    return QStringLiteral("zel-dialogue catalogue --write --asset-root ") + asset_root_dir;
}

}  // namespace

QString digest(const QString& asset_root_dir) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Absolute, so the paths hashed are the same from wherever the root is named.
    const QDir root(QDir::cleanPath(QDir(asset_root_dir).absolutePath()));
    // Only the list of scripts is wanted here, so the roster and the unit path stay empty.
    const UnlockableImagesCounter counter(root.path(), {}, {});
    QStringList files = counter.script_files();
    files.append(root.filePath(QLatin1String(roster::RELATIVE_PATH)));
    for (const QString& path : files) {
        QFile file(path);
        // The path is hashed along with the text, so renaming or moving a script changes the
        // digest even when no text changed. A file that does not open still adds its path and two
        // line feeds.
        hash.addData(root.relativeFilePath(path).toUtf8());
        hash.addData(QByteArrayView("\n", 1));
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
        hash.addData(QByteArrayView("\n", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray file_text(const UnlockableImagesCounter::Catalogue& scan, const QString& digest) {
    QByteArray text = "{\n  \"scripts_digest\": " + json_string(digest) +
                      ",\n  \"total\": " + QByteArray::number(scan.total) + ",\n  \"per_char\": [";
    // The comma goes before each entry except the first, since JSON allows none after the last.
    for (qsizetype i = 0; i < scan.per_char.size(); ++i)
        text += (i ? ",\n    [" : "\n    [") + json_string(scan.per_char[i].first) + ", " +
                QByteArray::number(scan.per_char[i].second) + "]";
    text += scan.per_char.isEmpty() ? "],\n  \"path_to_char\": [" : "\n  ],\n  \"path_to_char\": [";
    const auto& paths = scan.path_to_char.entries();
    for (qsizetype i = 0; i < paths.size(); ++i)
        text += (i ? ",\n    [" : "\n    [") + json_string(paths[i].first) + ", " + json_string(paths[i].second) + "]";
    text += paths.isEmpty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

QByteArray scan_text(const QString& asset_root_dir) {
    const UnlockableImagesCounter counter(asset_root_dir, roster_names(asset_root_dir), {});
    return file_text(counter.scan(), digest(asset_root_dir));
}

Catalogue read(const QString& asset_root_dir) {
    Catalogue catalogue;
    const QString path = QDir(asset_root_dir).filePath(QLatin1String(RELATIVE_PATH));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        catalogue.problem =
            QStringLiteral("there is no unlockable-media catalogue %1; run: %2").arg(path, command_for(asset_root_dir));
        return catalogue;
    }
    QJsonParseError error;
    // Text that does not parse gives an empty object here, so the lookups below yield empty arrays
    // until the check of the error returns.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll(), &error).object();
    const QJsonArray per_char = object.value(QStringLiteral("per_char")).toArray();
    const QJsonArray paths = object.value(QStringLiteral("path_to_char")).toArray();
    // Only the total must be there as a number. A missing list reads as an empty one, and a
    // malformed pair as empty text or 0.
    if (error.error != QJsonParseError::NoError || !object.value(QStringLiteral("total")).isDouble()) {
        catalogue.problem = QStringLiteral("the unlockable-media catalogue %1 cannot be read; run: %2")
                                .arg(path, command_for(asset_root_dir));
        return catalogue;
    }
    catalogue.total = object.value(QStringLiteral("total")).toInt();
    for (const QJsonValue& entry : per_char)
        catalogue.per_char.append({entry.toArray().at(0).toString(), entry.toArray().at(1).toInt()});
    for (const QJsonValue& entry : paths)
        catalogue.path_to_char.append({entry.toArray().at(0).toString(), entry.toArray().at(1).toString()});
    // A stale catalogue keeps the total and lists filled in above while trusted stays false, so a
    // caller has to test trusted before acting on them.
    if (object.value(QStringLiteral("scripts_digest")).toString() != digest(asset_root_dir)) {
        catalogue.problem =
            QStringLiteral("the unlockable-media catalogue %1 is older than the scripts or the roster; run: %2")
                .arg(path, command_for(asset_root_dir));
        return catalogue;
    }
    catalogue.trusted = true;
    return catalogue;
}

const Catalogue& current() {
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<Catalogue>> by_root;
    const QString root = platform::paths::asset_root();
    QMutexLocker lock(&mutex);
    auto it = by_root.find(root);
    if (it == by_root.end()) {
        // The file is read with the lock held, so a second thread waits instead of reading it
        // again. A failed read is kept as well, so a repaired file is not noticed until the next
        // start. Entries are not erased and map nodes do not move, which keeps returned references
        // valid when another root is added.
        it = by_root.emplace(root, std::make_unique<Catalogue>(read(root))).first;
    }
    return *it->second;
}

}  // namespace core::unlockable_media
