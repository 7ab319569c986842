// The two ways into the media module; media_module.cpp in the game looks
// them up by these names.
#include "media/qt_clip_player.h"

#include <QVideoWidget>

extern "C" {

Q_DECL_EXPORT ClipPlayer* zel_media_make_clip_player(QObject* parent) {
    return new QtClipPlayer(parent);
}

Q_DECL_EXPORT QWidget* zel_media_make_video_output(QWidget* parent) {
    return new QVideoWidget(parent);
}
}
