#include <QDir>
#include <QFileInfo>

#include "core/chat_app/chat_app_constants.h"
#include "core/gallery/unlockable_images_counter.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "zel-dialogue/dialogue_tool.h"

namespace dialogue_tool {

int catalogue(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString asset_root;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--asset-root") {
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
    UnlockableImagesCounter counter(
        asset_root,
        core::roster::names((QFileInfo::exists(QDir(asset_root).filePath(core::roster::RELATIVE_PATH))
                                 ? ChatAppConstants::roster_file(asset_root)
                                 : ChatAppConstants::roster_file())
                                .characters),
        {});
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
    return 0;
}

}  // namespace dialogue_tool
