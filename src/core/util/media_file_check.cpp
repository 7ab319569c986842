/*
 * Compares the first bytes of a media file with what its suffix promises, without decoding
 * anything. `problem` reads the head and passes it to `problem_of_head`, which tests the
 * container's signature and then, for Ogg data, the frame size of a Theora stream. An empty result
 * means only that no reason against the file was found.
 */
#include "core/util/media_file_check.h"

#include <QFile>
#include <QFileInfo>

namespace core::media_file_check {

namespace {

bool is_mp3(const QByteArray& head) {
    // A tagged file starts with its tag, so the audio's sync bits are not at the front there.
    if (head.startsWith("ID3"))
        return true;
    // A bare MPEG audio frame: eleven set sync bits.
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
           (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
}

// The caller must have checked that the bytes exist; more than four would push the first ones out.
// 0x02 0x80 gives 640.
quint32 big_endian(const QByteArray& bytes, int at, int count) {
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The frame size a Theora stream declares in the first packet of its first
// Ogg page; empty when the stream is not Theora.
QString theora_frame_problem(const QByteArray& head) {
    if (head.size() < 27)
        return {};
    // The page header has 27 bytes, and its last one counts the entries of the table that follows.
    // With one entry the packet starts at 28, and the fields read below end at byte 48.
    const int packet = 27 + static_cast<unsigned char>(head[26]);
    if (head.size() < packet + 20 || head.mid(packet, 7) != QByteArray("\x80theora"))
        return {};
    // Frame width and height in 16-pixel macroblocks, then the picture's
    // width and height in pixels.
    const quint32 frame_w = big_endian(head, packet + 10, 2) * 16;
    const quint32 frame_h = big_endian(head, packet + 12, 2) * 16;
    const quint32 picture_w = big_endian(head, packet + 14, 3);
    const quint32 picture_h = big_endian(head, packet + 17, 3);
    // 512 macroblocks make 8192 pixels and pass, 513 make 8208 and fail. A 1920x1080 picture in a
    // 1920x1088 frame is fine, since the picture may be smaller than its frame.
    const auto bad = [](quint32 side) { return side == 0 || side > static_cast<quint32>(MAX_FRAME_SIDE); };
    if (bad(frame_w) || bad(frame_h) || picture_w > frame_w || picture_h > frame_h)
        return QStringLiteral("the video's frame size (%1x%2) cannot be decoded").arg(picture_w).arg(picture_h);
    return {};
}

}  // namespace

QString problem_of_head(const QByteArray& head, const QString& suffix) {
    if (head.isEmpty())
        return QStringLiteral("the file is empty");
    struct Kind {
        QStringList suffixes;
        const char* name;
        bool (*matches)(const QByteArray&);
    };
    static const Kind kinds[] = {
        {{QStringLiteral("ogv"), QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus")},
         "an Ogg",
         [](const QByteArray& h) { return h.startsWith("OggS"); }},
        {{QStringLiteral("mp3")}, "an MP3", is_mp3},
        {{QStringLiteral("wav")},
         "a WAV",
         [](const QByteArray& h) { return h.startsWith("RIFF") && h.mid(8, 4) == "WAVE"; }},
        {{QStringLiteral("flac")}, "a FLAC", [](const QByteArray& h) { return h.startsWith("fLaC"); }},
        {{QStringLiteral("webm"), QStringLiteral("mkv")},
         "a Matroska",
         [](const QByteArray& h) { return h.startsWith("\x1A\x45\xDF\xA3"); }},
        {{QStringLiteral("mp4"), QStringLiteral("m4a"), QStringLiteral("mov")},
         "an MP4",
         [](const QByteArray& h) { return h.mid(4, 4) == "ftyp"; }},
    };
    for (const Kind& kind : kinds) {
        if (kind.suffixes.contains(suffix) && !kind.matches(head))
            return QStringLiteral("not %1 file").arg(QLatin1String(kind.name));
    }
    // Reached under an unknown suffix too, so Ogg data is measured whatever the file is called.
    if (head.startsWith("OggS"))
        return theora_frame_problem(head);
    return {};
}

QString problem(const QString& local_file) {
    QFile file(local_file);
    // isFile comes first so that a directory or a named pipe is never opened; opening a pipe could
    // block.
    if (!QFileInfo(local_file).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file cannot be read");
    return problem_of_head(file.read(HEAD_BYTES), QFileInfo(local_file).suffix().toLower());
}

}  // namespace core::media_file_check
