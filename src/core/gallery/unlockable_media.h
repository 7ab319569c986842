#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

#include "core/gallery/unlockable_images_counter.h"

// The catalogue of every medium a dialogue script can unlock, as content: a
// JSON file in the asset root that `zel-dialogue catalogue --write` (and the
// build, for the packaged content) writes from a scan of the scripts, and
// that the game reads at start. The game never scans the scripts itself; it
// only checks that the file was made from the scripts and roster it runs,
// through a digest of both that the file carries. A story folder whose
// catalogue is missing, damaged or older than its scripts is not trusted:
// the gallery then deletes nothing on its account.
namespace core::unlockable_media {

inline constexpr auto RELATIVE_PATH = "assets/config/unlockable_media.json";

struct Catalogue {
    // False when the file is missing, unreadable or stale; `problem` says
    // which, and what to run.
    bool trusted = false;
    QString problem;
    int total = 0;
    QList<std::pair<QString, int>> per_char;
    QList<std::pair<QString, QString>> path_to_char;
};

// SHA-256 over the scripts the scan reads (path below the root and text)
// and the roster file, in hex.
QString digest(const QString& asset_root_dir);

// The file's text for a scan of `asset_root_dir`: one entry a line, so that
// a new picture shows as one line in a diff.
QByteArray file_text(const UnlockableImagesCounter::Catalogue& scan, const QString& digest);
// The catalogue of `asset_root_dir` from a fresh scan, as file_text.
QByteArray scan_text(const QString& asset_root_dir);

// The catalogue file of `asset_root_dir`, checked against its scripts.
Catalogue read(const QString& asset_root_dir);
// The catalogue of the current asset root, read once. The gallery's start
// logs its problem.
const Catalogue& current();

}  // namespace core::unlockable_media
