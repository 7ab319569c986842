#include "ui/media_loading.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace ui::media {
namespace {

template <typename Result>
void run_in_background(QObject* context, std::function<Result()> work, std::function<void(const Result&)> done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        Result result = work();
        // The guard is only read on the GUI thread: the application object
        // outlives every widget, so the call is queued there and checks then
        // whether the widget that asked is still around.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result = std::move(result)]() {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

QImage load_picture(const QString& asset_path) {
    const QString location = platform::paths::resolve_asset(asset_path);
    if (location.isEmpty())
        return {};
    QImageReader reader(location);
    reader.setAutoTransform(true);
    return reader.read();
}

void load_picture_async(const QString& asset_path, QObject* context, std::function<void(const QImage&)> done) {
    run_in_background<QImage>(context, [asset_path] { return load_picture(asset_path); }, std::move(done));
}

QUrl media_location(const QString& asset_path) {
    const QString location = platform::paths::resolve_asset(asset_path);
    if (location.isEmpty() || !QFileInfo(location).isFile())
        return {};
    return QUrl::fromLocalFile(location);
}

void load_clip_async(const QString& asset_path, QObject* context, std::function<void(const QUrl&)> done) {
    run_in_background<QUrl>(context, [asset_path] { return media_location(asset_path); }, std::move(done));
}

}  // namespace ui::media
