#include "platform/resource_loader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QSet>

#include "platform/paths.h"

namespace platform {

namespace {

QString key_of(const QString& path, QSize size) {
    if (!size.isValid())
        return path;
    return path + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
}

QString suffix_of(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

// Larger pictures are refused before decoding: no screen shows that many
// pixels, and a damaged or hostile file must not cost gigabytes.
constexpr qint64 MAX_PICTURE_PIXELS = 100'000'000;

Resource decode_picture_as(const QString& file, QSize size, const QByteArray& format) {
    QImageReader reader(file, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
    reader.setAutoTransform(true);
    const QSize stated = reader.size();
    if (stated.isValid() && qint64(stated.width()) * stated.height() > MAX_PICTURE_PIXELS)
        return {};
    if (size.isValid()) {
        // Fit inside the asked size, keeping the proportions; never enlarge.
        const QSize full = stated;
        if (full.isValid() && (full.width() > size.width() || full.height() > size.height()))
            reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return Resource::from_image(reader.read());
}

// Read as the kind its name says first: asked to guess, the reader loads every
// image plugin there is (the SVG one with Qt Svg) to hear whether one of them
// claims the file, which cost a chat's first frame for its profile picture.
// Only a file whose name does not tell, or lies, is guessed at.
Resource decode_picture(const QString&, const QString& file, QSize size) {
    const QString suffix = suffix_of(file);
    if (suffix == u"png" || suffix == u"jpg" || suffix == u"jpeg") {
        Resource named = decode_picture_as(file, size, suffix.toLatin1());
        if (!named.is_null())
            return named;
    }
    return decode_picture_as(file, size, {});
}

// Qt answers which pictures it reads by loading every image plugin there is
// (the SVG one brings Qt Svg along), so the kinds the game ships are known
// without asking, and Qt is asked only about another kind, when one is first
// looked up: a chat's profile picture must not load them all before the
// chat's first frame.
bool is_picture_suffix(const QString& suffix) {
    if (suffix == u"png" || suffix == u"jpg" || suffix == u"jpeg")
        return true;
    static const QSet<QString> suffixes = [] {
        QSet<QString> all;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            all.insert(QString::fromLatin1(format).toLower());
        return all;
    }();
    return suffixes.contains(suffix);
}

Resource locate_media(const QString&, const QString& file, QSize) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        return {};
    return Resource::from_media(QUrl::fromLocalFile(info.absoluteFilePath()));
}

}  // namespace

ResourceLoader& ResourceLoader::instance() {
    static ResourceLoader* loader = new ResourceLoader;  // lives for the whole run
    return *loader;
}

ResourceLoader::ResourceLoader() {
    register_decoder({QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("wav"),
                      QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("m4a"), QStringLiteral("ogv"),
                      QStringLiteral("webm"), QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("mov")},
                     locate_media);
}

void ResourceLoader::register_decoder(const QStringList& suffixes, Decoder decoder) {
    QMutexLocker lock(&_mutex);
    for (const QString& suffix : suffixes)
        _decoders.insert(suffix.toLower(), decoder);
}

ResourceLoader::Decoder ResourceLoader::decoder_for(const QString& path) const {
    const QString suffix = suffix_of(path);
    {
        QMutexLocker lock(&_mutex);
        const auto registered = _decoders.constFind(suffix);
        if (registered != _decoders.constEnd())
            return registered.value();
    }
    return is_picture_suffix(suffix) ? Decoder(decode_picture) : Decoder();
}

bool ResourceLoader::can_load(const QString& path) const {
    const QString file = paths::resolve_asset(path);
    return !file.isEmpty() && QFileInfo(file).isFile() && decoder_for(path);
}

void ResourceLoader::request(const QString& path, QSize size) {
    const QString key = key_of(path, size);
    {
        QMutexLocker lock(&_mutex);
        const auto it = _entries.find(key);
        if (it != _entries.end()) {
            ++it->requests;  // one decode answers every request of the path
            return;
        }
    }
    const QString file = paths::resolve_asset(path);
    const Decoder decoder = decoder_for(path);
    const bool valid = !file.isEmpty() && QFileInfo(file).isFile() && decoder;

    QMutexLocker lock(&_mutex);
    Entry& entry = _entries[key];
    entry.requests = 1;
    entry.status = valid ? LoadStatus::InProgress : LoadStatus::InvalidRequest;
    if (!valid)
        return;
    lock.unlock();
    _pool.start([this, key, path, file, size, decoder] { finish(key, decoder(path, file, size)); });
}

void ResourceLoader::finish(const QString& key, Resource resource) {
    QMutexLocker lock(&_mutex);
    const auto it = _entries.find(key);
    if (it == _entries.end())
        return;
    it->status = resource ? LoadStatus::Loaded : LoadStatus::Failed;
    if (resource.kind() == Resource::Kind::Image) {
        ++_held_pictures;
        _peak_held_pictures = std::max(_peak_held_pictures, _held_pictures);
    }
    it->resource = std::move(resource);
}

LoadStatus ResourceLoader::status(const QString& path, QSize size) const {
    QMutexLocker lock(&_mutex);
    const auto it = _entries.constFind(key_of(path, size));
    return it == _entries.constEnd() ? LoadStatus::InvalidRequest : it->status;
}

Resource ResourceLoader::take(const QString& path, QSize size) {
    QMutexLocker lock(&_mutex);
    const auto it = _entries.find(key_of(path, size));
    if (it == _entries.end() || it->status == LoadStatus::InProgress)
        return {};
    Resource resource = it->resource;
    release_locked(it);
    return resource;
}

void ResourceLoader::release_locked(QHash<QString, Entry>::iterator it) {
    if (--it->requests > 0)
        return;
    if (it->resource.kind() == Resource::Kind::Image)
        --_held_pictures;
    _entries.erase(it);
}

Resource ResourceLoader::load_now(const QString& path, QSize size) {
    const QString file = paths::resolve_asset(path);
    const Decoder decoder = decoder_for(path);
    if (file.isEmpty() || !decoder || !QFileInfo(file).isFile())
        return {};
    return decoder(path, file, size);
}

int ResourceLoader::held_pictures() const {
    QMutexLocker lock(&_mutex);
    return _held_pictures;
}

int ResourceLoader::peak_held_pictures() const {
    QMutexLocker lock(&_mutex);
    return _peak_held_pictures;
}

void ResourceLoader::reset_peak() {
    QMutexLocker lock(&_mutex);
    _peak_held_pictures = _held_pictures;
}

void ResourceLoader::wait_for_workers() {
    _pool.waitForDone();
}

}  // namespace platform
