#pragma once

#include <QString>

class ClipPlayer;
class QObject;
class QWidget;

// The media player and the video output come from a module of their own
// (libzel-media.so), loaded the first time a clip player or a video output is
// made: Qt Multimedia and what it brings would otherwise load, and cost,
// before the game's first frame. A program finds the module in lib/zel-phone
// beside the folder it is in: bin in the installed layout, its own folder in
// a build tree.
namespace media_module {

// Where the module is (logged once), or empty (with one ERROR logged) when it
// is nowhere. Looking costs a file check or two, not the module's loading.
QString location();

// A player on the module, or nullptr when it cannot be loaded (logged once
// as an ERROR; the callers then play nothing).
ClipPlayer* make_clip_player(QObject* parent);

// The widget a player shows its video in; a plain empty widget when the module
// cannot be loaded.
QWidget* make_video_output(QWidget* parent);

}  // namespace media_module
