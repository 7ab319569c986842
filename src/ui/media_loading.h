#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// How widgets get their pictures and clips from the asset root: at once
// through the platform's resource loader, or in the background through
// AsyncLoader, whose result reaches the widget that asked (`context`) on the
// GUI thread, and only while that widget still exists.
namespace ui::media_loading {

// Decodes the picture at a full asset path now; a null image when it cannot.
QImage load_picture(const QString& asset_path);

// Loads the picture in the background and calls `done` with it (null on
// failure), unless `context` has been destroyed by then; never from inside
// this call.
void load_picture_async(const QString& asset_path, QObject* context, std::function<void(const QImage&)> done);

// A location a media player can open for a full asset path; empty when the
// path names no packaged file.
QUrl media_location(const QString& asset_path);

// The clip's location from a background load, handed to `done` like a
// picture (empty on failure).
void load_clip_async(const QString& asset_path, QObject* context, std::function<void(const QUrl&)> done);

}  // namespace ui::media_loading
