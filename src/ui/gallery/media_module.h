#pragma once

#include "platform/media_module_api.h"

#include <QString>

class QWidget;

namespace platform {
class ModuleLoader;
}

// The media player and the video output come from a module of their own
// (libzel-media.so), loaded the first time a clip plays or a video output is
// made: Qt Multimedia and what it brings would otherwise load, and cost,
// before the game's first frame. A program finds the module in lib/zel-phone
// beside the folder it is in: bin in the installed layout, its own folder in
// a build tree. The module gets the game's log, timers and file check through
// a host this unit lends it.
namespace media_module {

// The game's module; tests may hand ModuleClipPlayer another.
platform::ModuleLoader& loader();

// Where the module is (logged once), or empty (with one ERROR logged) when it
// is nowhere. Looking costs a file check or two, not the module's loading.
QString location();

// The module behind `loader`, loaded now if it was not yet, or nullptr when it
// cannot be loaded (logged once as an ERROR; the callers then play nothing).
platform::media_api::Module* load(platform::ModuleLoader& loader);

// The widget a player shows its video in; a plain empty widget when the module
// cannot be loaded.
QWidget* make_video_output(QWidget* parent);

}  // namespace media_module
