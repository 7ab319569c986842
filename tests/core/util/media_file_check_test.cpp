/*
 * Checks the media probe that judges from a file's first bytes and its suffix whether the file may
 * be played, and answers with a problem text that is empty when it may. Two table tests hand byte
 * heads straight to problem_of_head: one pairs signatures with suffixes, the other has theora_head
 * build Ogg pages with chosen frame and picture sizes. The last test goes through problem, which
 * opens real paths in a temporary directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/util/media_file_check.h"

namespace {

TEST(MediaFileCheck, TheFirstBytesMustMatchTheSuffix) {
    // The length is passed because the bytes contain NULs; without it the array would end after
    // the fourth byte.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12);
    struct Case {
        const char* name;
        QByteArray head;
        const char* suffix;
        const char* problem;  // empty: may be played
    };
    // A row written as a plain literal is cut at its first NUL, so the Ogg rows hold just the four
    // bytes OggS, while rows that need bytes past a NUL pass a length of 12. The MP4 literal is
    // split because the f of ftyp would otherwise be read as another digit of the hex escape
    // before it. The two empty rows show that emptiness is reported whatever the suffix.
    const Case cases[] = {
        {"Ogg video", "OggS\x00\x02\x00\x00\x00\x00\x00\x00", "ogv", ""},
        {"Ogg audio", "OggS\x00\x02\x00\x00\x00\x00\x00\x00", "ogg", ""},
        {"a JPEG named .ogv", jpeg, "ogv", "not an Ogg file"},
        {"an MP3 with a tag", "ID3\x04\x00\x00\x00\x00\x00\x00\x00\x00", "mp3", ""},
        {"a bare MP3 frame", QByteArray("\xFF\xFB\x90\x64\x00\x00\x00\x00\x00\x00\x00\x00", 12), "mp3", ""},
        {"a JPEG named .mp3", jpeg, "mp3", "not an MP3 file"},
        {"an Ogg file named .mp3", "OggS\x00\x02\x00\x00\x00\x00\x00\x00", "mp3", "not an MP3 file"},
        {"a WAV", QByteArray("RIFF\x24\x00\x00\x00WAVE", 12), "wav", ""},
        {"RIFF but not WAVE", QByteArray("RIFF\x24\x00\x00\x00AVI ", 12), "wav", "not a WAV file"},
        {"WebM", "\x1A\x45\xDF\xA3\x01\x00\x00\x00\x00\x00\x00\x1F", "webm", ""},
        {"MP4",
         QByteArray("\x00\x00\x00\x18"
                    "ftypmp42",
                    12),
         "mp4", ""},
        {"text named .mp4", "hello world!", "mp4", "not an MP4 file"},
        {"an empty file", "", "ogv", "the file is empty"},
        {"an empty file of an unknown kind", "", "xyz", "the file is empty"},
        {"an unknown kind", "anything at all", "xyz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::media_file_check::problem_of_head(c.head, QString::fromLatin1(c.suffix)).toStdString(),
                  c.problem);
    }
}

// The start of an Ogg Theora file: the first page's header with one segment,
// then the identification packet's sizes.
QByteArray theora_head(int frame_w, int frame_h, int picture_w, int picture_h) {
    QByteArray head("OggS");
    // An Ogg page header keeps its segment count at offset 26, so 22 filler bytes follow the four
    // of the signature. With one size byte after the count, the packet starts at offset 28.
    head.append(22, '\0');
    head.append('\x01');  // one segment
    head.append('\x2A');  // of 42 bytes
    head.append("\x80theora\x03\x02\x01");
    // Appends the value big-endian: 80 in two bytes becomes 00 50.
    const auto put = [&head](quint32 value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            head.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // Frame sizes are stored as macroblocks of 16 pixels, rounded up: 720 becomes 45 and 8208
    // becomes 513. The picture sizes below stay in pixels.
    put(static_cast<quint32>((frame_w + 15) / 16), 2);
    put(static_cast<quint32>((frame_h + 15) / 16), 2);
    put(static_cast<quint32>(picture_w), 3);
    put(static_cast<quint32>(picture_h), 3);
    head.append(22, '\0');
    return head.left(core::media_file_check::HEAD_BYTES);
}

TEST(MediaFileCheck, ATheoraFrameMustBeDecodable) {
    struct Case {
        const char* name;
        QByteArray head;
        bool playable;
    };
    // A side of 8192 is 512 macroblocks and still passes, while 513 is refused. The page cut to 40
    // bytes ends between the frame width at offset 38 and the height at offset 40, so its huge
    // size cannot be read and no problem is reported.
    const Case cases[] = {
        {"720 x 1280", theora_head(720, 1280, 720, 1280), true},
        {"the largest side", theora_head(8192, 480, 8192, 480), true},
        {"one macroblock too wide", theora_head(8208, 480, 8200, 480), false},
        {"65536 x 65536", theora_head(65536, 65536, 65536, 65536), false},
        {"no macroblocks", theora_head(0, 480, 0, 480), false},
        {"a picture larger than its frame", theora_head(720, 1280, 800, 1280), false},
        {"Vorbis audio", QByteArray("OggS").append(22, '\0').append("\x01\x1E\x01vorbis").append(30, '\0'), true},
        {"a page cut short", theora_head(65536, 65536, 65536, 65536).left(40), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString problem = core::media_file_check::problem_of_head(c.head, QStringLiteral("ogv"));
        EXPECT_EQ(problem.isEmpty(), c.playable) << problem.toStdString();
    }
    EXPECT_EQ(core::media_file_check::problem_of_head(theora_head(65536, 65536, 65536, 65536), QStringLiteral("ogv")),
              QStringLiteral("the video's frame size (65536x65536) cannot be decoded"));
}

TEST(MediaFileCheck, ReadsTheFileItself) {
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("Clip.OGV"));
    QFile out(clip);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("OggS and the rest of the stream");
    // Closing flushes the buffered bytes, so the check below reads them from disk.
    out.close();
    EXPECT_EQ(core::media_file_check::problem(clip), QString());
    const QString empty = dir.filePath(QStringLiteral("empty.mp3"));
    // The temporary QFile creates the file and closes it again at the end of the statement,
    // leaving zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(core::media_file_check::problem(empty), QStringLiteral("the file is empty"));
    EXPECT_EQ(core::media_file_check::problem(dir.filePath(QStringLiteral("missing.ogg"))),
              QStringLiteral("the file cannot be read"));
    // A directory gives the same answer as a missing file.
    EXPECT_EQ(core::media_file_check::problem(dir.path()), QStringLiteral("the file cannot be read"));
}

}  // namespace
