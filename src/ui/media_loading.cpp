/*
 * Fetches pictures and clip locations by asset path, in two ways. The direct calls return the
 * result from the resource loader; the async ones start a task and connect the callback to its
 * completed signal, taking the image or the location out of the result.
 */
#include "ui/media_loading.h"

#include "core/async_loader.h"
#include "platform/resource_loader.h"

namespace ui::media_loading {

QImage load_picture(const QString& asset_path) {
    return platform::ResourceLoader::instance().load_now(asset_path).image();
}

void load_picture_async(const QString& asset_path, QObject* context, std::function<void(const QImage&)> done) {
    // The service keeps the task until its events are out; the connection ends
    // with `context`, so a closed screen hears nothing.
    const std::shared_ptr<LoadTask> task = AsyncLoader::instance().load_task(asset_path);
    // The callback lives in the connection, so whatever it captures is kept until the task or
    // `context` is destroyed.
    QObject::connect(task.get(), &LoadTask::completed, context,
                     [done = std::move(done)](const LoadResult& result) { done(result.resource.image()); });
}

QUrl media_location(const QString& asset_path) {
    return platform::ResourceLoader::instance().load_now(asset_path).media_location();
}

void load_clip_async(const QString& asset_path, QObject* context, std::function<void(const QUrl&)> done) {
    const std::shared_ptr<LoadTask> task = AsyncLoader::instance().load_task(asset_path);
    QObject::connect(task.get(), &LoadTask::completed, context,
                     [done = std::move(done)](const LoadResult& result) { done(result.resource.media_location()); });
}

}  // namespace ui::media_loading
