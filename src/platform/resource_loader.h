#pragma once

#include <QHash>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

#include "platform/resource.h"

// Loads packaged resources by full asset path, at once or on worker threads.
// A background load is requested, then polled with `status` from the game
// loop, then its resource is taken. Pictures come as QImage (decoded straight
// to a smaller size when one is asked for), audio and video as the location the
// media player opens, other kinds through a decoder registered for their
// suffix (dialogue scripts are parsed on the worker that way).
//
// Loads of one path (and size) share one decode: every request of it is
// answered with the same resource or the same failure, and the entry goes once
// each request has taken its answer.
namespace platform {

enum class LoadStatus { InProgress, Loaded, Failed, InvalidRequest };

class ResourceLoader {
public:
    // Runs on a worker thread: `file` is the resolved location of `path`.
    // Gives the resource, or a null one when the file can't be decoded.
    using Decoder = std::function<Resource(const QString& path, const QString& file, QSize size)>;

    static ResourceLoader& instance();

    // Call on the GUI thread before loads of these suffixes are requested.
    void register_decoder(const QStringList& suffixes, Decoder decoder);
    bool can_load(const QString& path) const;

    // Starts a background load. A path that names nothing loadable (not an
    // asset path, outside the root, a missing file, an unknown kind) answers
    // InvalidRequest; one that exists but does not decode answers Failed.
    void request(const QString& path, QSize size = {});
    // InvalidRequest as well for a path that was never requested.
    LoadStatus status(const QString& path, QSize size = {}) const;
    // The resource of a finished load (null after a failure), which answers one
    // request; null while the load is still in progress.
    Resource take(const QString& path, QSize size = {});

    // Loads on the calling thread.
    Resource load_now(const QString& path, QSize size = {});

    // Decoded pictures the loader holds for requests that have not taken them,
    // and the most it held at once since the last reset.
    int held_pictures() const;
    int peak_held_pictures() const;
    void reset_peak();

    // Waits for every background load to end (shutdown, tests).
    void wait_for_workers();

private:
    ResourceLoader();
    struct Entry {
        LoadStatus status = LoadStatus::InProgress;
        Resource resource;
        int requests = 0;
    };
    Decoder decoder_for(const QString& path) const;
    void finish(const QString& key, Resource resource);
    void release_locked(QHash<QString, Entry>::iterator it);

    QThreadPool _pool;
    QHash<QString, Decoder> _decoders;  // suffix in lower case -> decoder
    mutable QMutex _mutex;
    QHash<QString, Entry> _entries;  // by path and size
    int _held_pictures = 0;
    int _peak_held_pictures = 0;
};

}  // namespace platform
