#include "ui/gallery/media_module.h"

#include "platform/module_loader.h"

#include <QWidget>

namespace media_module {
namespace {

using MakePlayer = ClipPlayer* (*)(QObject*);
using MakeVideoOutput = QWidget* (*)(QWidget*);

platform::ModuleLoader& module() {
    static platform::ModuleLoader loader(QStringLiteral("media"), QStringLiteral("libzel-media.so"),
                                         {"zel_media_make_clip_player", "zel_media_make_video_output"},
                                         QStringLiteral("clips and voice messages will not play"));
    return loader;
}

}  // namespace

QString location() {
    return module().location();
}

ClipPlayer* make_clip_player(QObject* parent) {
    const QList<QFunctionPointer>& entries = module().entries();
    return entries.isEmpty() ? nullptr : reinterpret_cast<MakePlayer>(entries[0])(parent);
}

QWidget* make_video_output(QWidget* parent) {
    const QList<QFunctionPointer>& entries = module().entries();
    return entries.isEmpty() ? new QWidget(parent) : reinterpret_cast<MakeVideoOutput>(entries[1])(parent);
}

}  // namespace media_module
