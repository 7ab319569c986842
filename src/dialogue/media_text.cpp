/*
 * Splits a media text into kind and path, using one table of prefixes that also serves the way
 * back from a kind to its prefix.
 */
#include "dialogue/media_text.h"

#include <array>

namespace dialogue {

namespace {

struct Prefix {
    QStringView text;
    MediaKind kind;
};

// No prefix is the start of another ("img:" is no prefix of
// "img-no-unlock:"), so the order does not decide anything.
constexpr std::array<Prefix, 7> PREFIXES{{
    {u"img:", MediaKind::IMAGE},
    {u"img-no-unlock:", MediaKind::IMAGE_NO_UNLOCK},
    {u"img-pixelated:", MediaKind::IMAGE_PIXELATED},
    {u"audio:", MediaKind::AUDIO},
    {u"audio-no-unlock:", MediaKind::AUDIO_NO_UNLOCK},
    {u"video:", MediaKind::VIDEO},
    {u"video-no-unlock:", MediaKind::VIDEO_NO_UNLOCK},
}};

}  // namespace

std::optional<int> MediaText::unlock_type() const {
    switch (kind) {
        case MediaKind::IMAGE:
            return 0;
        case MediaKind::AUDIO:
            return 1;
        case MediaKind::VIDEO:
            return 2;
        // Pixelated pictures land here too, along with the no-unlock kinds and plain words.
        default:
            return std::nullopt;
    }
}

MediaText media_text(QStringView text) {
    for (const Prefix& prefix : PREFIXES) {
        if (!text.startsWith(prefix.text, Qt::CaseInsensitive))
            continue;
        MediaText found;
        found.kind = prefix.kind;
        found.prefix_size = prefix.text.size();
        // This second test is case-sensitive: "IMG:a.png" matched above but gives false here.
        found.written_in_lower_case = text.startsWith(prefix.text);
        QStringView path = text.mid(prefix.text.size()).trimmed();
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        // Trimming came first, so spaces inside the quotes stay in the path.
        if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
            path = path.mid(1, path.size() - 2);
        found.path = path.toString();
        return found;
    }
    return {};
}

QStringView media_prefix(MediaKind kind) {
    for (const Prefix& prefix : PREFIXES)
        if (prefix.kind == kind)
            return prefix.text;
    return {};
}

}  // namespace dialogue
