#pragma once

#include <QImage>
#include <QUrl>

#include <any>
#include <memory>

// One loaded packaged resource, or none. Copies are cheap and share the data,
// so two bubbles showing one picture hold one decoded image.
namespace platform {

class Resource {
public:
    enum class Kind { None, Image, Media, Object };

    Resource() = default;
    static Resource from_image(QImage image);
    // Audio and video: where the media player finds it.
    static Resource from_media(QUrl location);
    // Anything parsed on a worker thread, e.g. a dialogue script.
    template <typename T>
    static Resource from_object(std::shared_ptr<const T> object) {
        Resource r;
        r._kind = object ? Kind::Object : Kind::None;
        r._value = std::move(object);
        return r;
    }

    Kind kind() const { return _kind; }
    bool is_null() const { return _kind == Kind::None; }
    explicit operator bool() const { return !is_null(); }

    // A null image unless this is a picture.
    QImage image() const;
    // An empty URL unless this is audio or video.
    QUrl media_location() const;
    // Null unless this holds an object of type T.
    template <typename T>
    std::shared_ptr<const T> object() const {
        if (const auto* p = std::any_cast<std::shared_ptr<const T>>(&_value))
            return *p;
        return nullptr;
    }

private:
    Kind _kind = Kind::None;
    std::any _value;
};

}  // namespace platform
