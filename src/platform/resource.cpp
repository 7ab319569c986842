/*
 * Sets a resource's kind and value together, and reads the value back by its stored type.
 */
#include "platform/resource.h"

namespace platform {

Resource Resource::from_image(QImage image) {
    Resource r;
    // A failed decode gives a null image, which stays Kind::None and so ends as LoadStatus::Failed
    // in the loader.
    if (!image.isNull()) {
        r._kind = Kind::Image;
        r._value = std::move(image);
    }
    return r;
}

Resource Resource::from_media(QUrl location) {
    Resource r;
    if (location.isValid()) {
        r._kind = Kind::Media;
        r._value = std::move(location);
    }
    return r;
}

QImage Resource::image() const {
    if (const auto* p = std::any_cast<QImage>(&_value))
        return *p;
    return {};
}

QUrl Resource::media_location() const {
    // Given a pointer, any_cast returns null for another type instead of throwing.
    if (const auto* p = std::any_cast<QUrl>(&_value))
        return *p;
    return {};
}

}  // namespace platform
