#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// How widgets get their pictures and clips from the asset root. Loads that a
// widget asks for in the background hand their result back on the GUI thread,
// and only while the widget that asked (`context`) still exists.
namespace ui::media {

// Decodes the picture at a full asset path now; a null image when it cannot.
QImage load_picture(const QString& asset_path);

// Decodes the picture on a worker thread and calls `done` with it (null on
// failure) on the GUI thread, unless `context` has been destroyed by then.
void load_picture_async(const QString& asset_path, QObject* context, std::function<void(const QImage&)> done);

// A location a media player can open for a full asset path; empty when the
// path names no packaged file.
QUrl media_location(const QString& asset_path);

// The clip's location, checked off the GUI thread, handed to `done` like a
// picture (empty on failure).
void load_clip_async(const QString& asset_path, QObject* context, std::function<void(const QUrl&)> done);

}  // namespace ui::media
