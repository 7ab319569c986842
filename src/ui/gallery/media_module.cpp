#include "ui/gallery/media_module.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QWidget>

namespace media_module {
namespace {

const QString FILE_NAME = QStringLiteral("libzel-media.so");

using MakePlayer = ClipPlayer* (*)(QObject*);
using MakeVideoOutput = QWidget* (*)(QWidget*);

struct Entry {
    MakePlayer make_player = nullptr;
    MakeVideoOutput make_video_output = nullptr;
};

// Only beside the program: a build tree keeps its programs one folder below
// its top, as bin is below the prefix, and a copy of the module's folder
// there. An installed game whose module is missing must say so, not take up
// whatever build tree it was made in.
QString folder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                           QStringLiteral(ZEL_MEDIA_MODULE_FROM_BIN));
}

const Entry& entry() {
    static const Entry loaded = [] {
        Entry found;
        const QString path = location();
        if (path.isEmpty())
            return found;
        // Every symbol now: one the game does not provide fails here, with a
        // message, instead of ending the game at the first call that needs it.
        QLibrary library(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        found.make_player = reinterpret_cast<MakePlayer>(library.resolve("zel_media_make_clip_player"));
        found.make_video_output = reinterpret_cast<MakeVideoOutput>(library.resolve("zel_media_make_video_output"));
        if (!found.make_player || !found.make_video_output) {
            platform::log::err(QStringLiteral("ERROR: could not load the media module %1 (%2); clips and voice "
                                              "messages will not play")
                                   .arg(path, library.errorString()));
            return Entry{};
        }
        return found;
    }();
    return loaded;
}

}  // namespace

QString location() {
    static const QString found = [] {
        const QString path = folder() + QStringLiteral("/") + FILE_NAME;
        if (QFileInfo::exists(path)) {
            platform::log::out(QStringLiteral("INFO: media module at ") + path);
            return path;
        }
        platform::log::err(QStringLiteral("ERROR: the media module %1 is missing; clips and voice messages will not "
                                          "play")
                               .arg(path));
        return QString();
    }();
    return found;
}

ClipPlayer* make_clip_player(QObject* parent) {
    const Entry& module = entry();
    return module.make_player ? module.make_player(parent) : nullptr;
}

QWidget* make_video_output(QWidget* parent) {
    const Entry& module = entry();
    return module.make_video_output ? module.make_video_output(parent) : new QWidget(parent);
}

}  // namespace media_module
