/*
 * Turns load requests into LoadTask objects and takes each through the backend's request, status
 * and take. load_task queues a task and starts the oldest one if a slot is free; poll settles
 * finished tasks, emits their signals and refills the slots. _queue holds tasks not yet requested,
 * _current_loaders those handed to the backend. The coroutines load_result and load wait on a
 * task's completed signal.
 */
#include "core/async_loader.h"

#include <QThread>

#include <algorithm>

#include "core/dialogue_resources.h"
#include "platform/waits.h"

using platform::LoadStatus;

AsyncLoader::Backend AsyncLoader::platform_backend() {
    core::dialogue_resources::register_with_loader();
    // The lambdas outlive this call. Capturing the reference binds them to the loader object
    // itself, which therefore has to outlive every copy of the backend.
    auto& loader = platform::ResourceLoader::instance();
    return {
        [&loader](const QString& path, QSize size) { loader.request(path, size); },
        [&loader](const QString& path, QSize size) { return loader.status(path, size); },
        [&loader](const QString& path, QSize size) { return loader.take(path, size); },
    };
}

AsyncLoader::AsyncLoader(Backend backend, QObject* parent) : QObject(parent), _backend(std::move(backend)) {
    // One shot at a time: poll arms the timer again itself, and only while work is left.
    _poll_timer.setSingleShot(true);
    _poll_timer.setTimerType(Qt::PreciseTimer);
    _poll_timer.setInterval(POLL_INTERVAL_MS);
    connect(&_poll_timer, &QTimer::timeout, this, &AsyncLoader::poll);
}

AsyncLoader& AsyncLoader::instance() {
    static AsyncLoader* loader = new AsyncLoader;  // lives for the whole run
    return *loader;
}

void AsyncLoader::start(int cores) {
    if (cores <= 0)
        cores = QThread::idealThreadCount();
    // Leaves two cores free but keeps at least one load going: 8 cores give 6, and 2 cores give 1.
    // A later call changes the bound for new starts and stops nothing already running.
    _threads = std::max(cores - 2, 1);
}

// Counts by status, not by the list's size, because finished tasks stay in _current_loaders until
// the end of a poll pass and must not hold a slot meanwhile.
int AsyncLoader::running() const {
    return static_cast<int>(std::count_if(_current_loaders.begin(), _current_loaders.end(),
                                          [](const auto& task) { return task->status == LoadStates::LOADING; }));
}

std::shared_ptr<LoadTask> AsyncLoader::load_task(const QString& path, QSize size) {
    auto task = std::make_shared<LoadTask>(path, size);
    // Joins the queue even when a slot is free, so an older waiting task goes first.
    _queue.push_back(task);
    if (running() < _threads) {
        start_next_queued();
        if (!_poll_timer.isActive() && running() > 0)
            _poll_timer.start();
    }
    return task;
}

void AsyncLoader::start_next_queued() {
    // A handler of a finished task may have started one already; the bound holds.
    if (_queue.empty() || running() >= _threads)
        return;
    auto task = _queue.front();
    _queue.erase(_queue.begin());
    _backend.request(task->path, task->size);
    _current_loaders.push_back(std::move(task));
}

void AsyncLoader::poll() {
    if (_current_loaders.empty())
        return;

    // By index: tasks started during the pass join its end and are looked at too.
    for (size_t i = 0; i < _current_loaders.size(); ++i) {
        // A copy, not a reference: a handler may call load_task, which can grow the vector and
        // move its elements. It also keeps the task alive while its signals are emitted.
        const std::shared_ptr<LoadTask> task = _current_loaders[i];
        if (task->status != LoadStates::LOADING)
            continue;
        const LoadStatus status = _backend.status(task->path, task->size);
        if (status == LoadStatus::InProgress)
            continue;
        if (status == LoadStatus::Loaded) {
            LoadResult result;
            result.resource = _backend.take(task->path, task->size);
            result.success = true;
            // Result and status are set before the signals, so handlers see the finished task, and
            // running() has already given up its slot if a handler asks for another load.
            task->result = result;
            task->status = LoadStates::SUCCESS;
            emit task->success(result.resource);
            emit task->completed(result);
        } else {
            // Tell the platform the failure was seen, so it can forget the path.
            _backend.take(task->path, task->size);
            const QString error_info = QStringLiteral("Failed to load resource at path: %1 ").arg(task->path) +
                                       (status == LoadStatus::InvalidRequest ? QStringLiteral("INVALID RESOURCE!")
                                                                             : QStringLiteral("LOAD FAILED!"));
            LoadResult result;
            result.error_info = error_info;
            task->result = result;
            task->status = LoadStates::FAILED;
            emit task->failed(error_info);
            // Sent for both outcomes and last, which is why load_result can wait for this signal
            // alone.
            emit task->completed(result);
        }
        // One task ended, so at most one takes its place.
        start_next_queued();
    }

    // Done after the loop, since erasing during it would shift the indices.
    _current_loaders.erase(std::remove_if(_current_loaders.begin(), _current_loaders.end(),
                                          [](const auto& task) { return task->status != LoadStates::LOADING; }),
                           _current_loaders.end());

    if (!_current_loaders.empty() || !_queue.empty())
        _poll_timer.start();
}

platform::Task<LoadResult> AsyncLoader::load_result(QString path, QSize size) {
    // The local pointer keeps the task alive while the coroutine is suspended, even after poll has
    // dropped it. A task ends only in poll, so its signal can't come before the wait below is set
    // up.
    const std::shared_ptr<LoadTask> task = load_task(path, size);
    auto result = co_await platform::signal(task.get(), &LoadTask::completed);
    // A wait that ends without a result gives a default LoadResult: success is false and there is
    // no error text.
    co_return result ? *result : LoadResult{};
}

platform::Task<platform::Resource> AsyncLoader::load(QString path, QSize size) {
    const LoadResult result = co_await load_result(std::move(path), size);
    co_return result.resource;
}
