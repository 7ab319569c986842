#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/resource.h"
#include "platform/resource_loader.h"
#include "platform/task.h"

// The game's background loading service: hands loads to the platform's
// resource loader, runs at most `_threads` of them at once, queues the rest in
// order of request, and polls the platform from the game loop with a 1 ms
// one-shot timer that only runs while something is outstanding. Every result
// and event comes on the game loop, never from inside `load_task`, so a caller
// may connect to a task after it was handed back.

enum class LoadStates { LOADING, SUCCESS, FAILED };

struct LoadResult {
    platform::Resource resource;
    bool success = false;
    std::optional<QString> error_info;
};

class LoadTask : public QObject {
    Q_OBJECT

public:
    explicit LoadTask(const QString& path, QSize size = {}) : path(path), size(size) {}

    const QString path;
    const QSize size;  // decode pictures to fit this size (none: full size)
    LoadStates status = LoadStates::LOADING;
    std::optional<LoadResult> result;

signals:
    void completed(const LoadResult& result);
    void success(const platform::Resource& resource);
    void failed(const QString& error_info);
};

class AsyncLoader : public QObject {
    Q_OBJECT

public:
    // What the service needs of the platform's background loader. The
    // platform's own also reads dialogue scripts.
    struct Backend {
        std::function<void(const QString& path, QSize size)> request;
        std::function<platform::LoadStatus(const QString& path, QSize size)> status;
        std::function<platform::Resource(const QString& path, QSize size)> take;
    };
    static Backend platform_backend();

    static constexpr int POLL_INTERVAL_MS = 1;

    explicit AsyncLoader(Backend backend = platform_backend(), QObject* parent = nullptr);

    // The service of the run.
    static AsyncLoader& instance();
    // Fixes `_threads` from the number of processor cores (0: this machine's).
    void start(int cores = 0);

    std::shared_ptr<LoadTask> load_task(const QString& path, QSize size = {});
    platform::Task<LoadResult> load_result(QString path, QSize size = {});
    // The resource, or none when the load failed.
    platform::Task<platform::Resource> load(QString path, QSize size = {});

    int threads() const { return _threads; }
    int queued() const { return static_cast<int>(_queue.size()); }
    int running() const;
    bool polling() const { return _poll_timer.isActive(); }

private:
    void start_next_queued();
    void poll();

    Backend _backend;
    std::vector<std::shared_ptr<LoadTask>> _queue;
    std::vector<std::shared_ptr<LoadTask>> _current_loaders;
    int _threads = 1;
    QTimer _poll_timer;
};
