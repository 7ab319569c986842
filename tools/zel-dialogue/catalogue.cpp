/*
 * Scans a story folder's scripts for the media they unlock, prints the result, and on request
 * stores it as the file the game reads. The arguments settle the folder first, then the folder's
 * roster gives the scan its character names. One scan result feeds both the printed report and the
 * written file, so the two agree.
 */
#include <QDir>
#include <QFileInfo>

#include "core/chat_app/chat_app_constants.h"
#include "core/gallery/unlockable_images_counter.h"
#include "core/gallery/unlockable_media.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "zel-dialogue/dialogue_tool.h"

namespace dialogue_tool {

int catalogue(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString asset_root;
    bool write = false;
    // When an option is repeated the last one counts, and a bare argument is refused, since the
    // folder is given by option alone.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--write") {
            write = true;
        } else if (args[i] == u"--asset-root") {
            if (i + 1 >= args.size()) {
                err << "zel-dialogue catalogue: --asset-root needs a directory\n";
                return EXIT_USAGE;
            }
            asset_root = args[++i];
        } else {
            err << "zel-dialogue catalogue: unexpected argument " << args[i] << '\n';
            return EXIT_USAGE;
        }
    }
    if (asset_root.isEmpty())
        asset_root = platform::paths::asset_root();
    if (!QFileInfo(asset_root + QStringLiteral("/assets/dialogue")).isDir()) {
        err << "zel-dialogue catalogue: no assets/dialogue folder under " << asset_root << '\n';
        return EXIT_USAGE;
    }
    // A story folder with its own roster is scanned with those names; one without falls back to
    // the default roster.
    UnlockableImagesCounter counter(
        asset_root,
        core::roster::names((QFileInfo::exists(QDir(asset_root).filePath(core::roster::RELATIVE_PATH))
                                 ? ChatAppConstants::roster_file(asset_root)
                                 : ChatAppConstants::roster_file())
                                .characters),
        {});
    // Declared outside the block because the result is needed after the log capture has ended with
    // it.
    UnlockableImagesCounter::Catalogue result;
    {
        // Folders the scan could not open are worth telling the writer, on
        // the tool's own error stream.
        platform::log::Capture capture;
        result = counter.scan();
        for (const QString& line : capture.texts())
            err << line << '\n';
    }
    out << UnlockableImagesCounter::describe(result);
    if (!write)
        return 0;
    // What the game reads at start, with the digest that tells it the file
    // was made from these very scripts.
    const QString file = QDir(asset_root).filePath(core::unlockable_media::RELATIVE_PATH);
    QString problem;
    // Makes the parent folder for a story that has no catalogue yet; mkpath succeeds without doing
    // anything when it is there.
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!platform::write_file_atomic(
            file, core::unlockable_media::file_text(result, core::unlockable_media::digest(asset_root)), &problem)) {
        err << "zel-dialogue catalogue: cannot write " << file << ": " << problem << '\n';
        return EXIT_USAGE;
    }
    out << "wrote " << file << '\n';
    return 0;
}

}  // namespace dialogue_tool
