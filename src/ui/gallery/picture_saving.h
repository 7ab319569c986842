#pragma once

#include <QString>

// Keeps a copy of a packaged picture in the downloads folder, as a JPEG under
// the picture's own file name (made unique when that name is taken). The
// gallery's tile menu and the media viewer's save button both use it, so
// both log the same lines:
//  - "INFO: saved picture to <file>" when it is written;
//  - "ERROR: couldn't save the picture: the downloads folder <folder> doesn't
//    exist or can't be written", or "ERROR: couldn't save the picture to
//    <file>" when the write fails (nothing half-written is left behind);
//  - "Failed to load texture" when the picture itself cannot be read.
namespace picture_saving {

enum class Result { SAVED, FAILED, NO_PICTURE };

Result save_to_downloads(const QString& picture_path);

}  // namespace picture_saving
