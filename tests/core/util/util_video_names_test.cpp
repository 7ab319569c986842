/*
 * Checks how the thumbnail and the separate audio track belonging to a video are found by name
 * among the packaged assets. Every test gets its own temporary asset root, adds files to it and
 * compares the asset path that comes back, where an empty string means nothing was found.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/util/util_video_names.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace {

class VideoNames : public ::testing::Test {
protected:
    void add(const QString& relative) { _assets.write(relative); }

    // The test framework builds a new fixture for each test, so files added in one are not seen by
    // the next.
    test::TempAssetRoot _assets;
};

TEST_F(VideoNames, ThumbnailCandidatesInOrder) {
    const QString video = QStringLiteral("asset://assets/video/Cathryn01.ogv");
    EXPECT_EQ(util_video_names::get_thumb_path(video), QString());
    // Files are added from the least to the most preferred, and each must take over from those
    // already there: jpg wins over png, and png over webp.
    add(QStringLiteral("assets/video/Cathryn01_thumb.webp"));
    EXPECT_EQ(util_video_names::get_thumb_path(video), QStringLiteral("asset://assets/video/Cathryn01_thumb.webp"));
    add(QStringLiteral("assets/video/Cathryn01_thumb.png"));
    EXPECT_EQ(util_video_names::get_thumb_path(video), QStringLiteral("asset://assets/video/Cathryn01_thumb.png"));
    add(QStringLiteral("assets/video/Cathryn01_thumb.jpg"));
    EXPECT_EQ(util_video_names::get_thumb_path(video), QStringLiteral("asset://assets/video/Cathryn01_thumb.jpg"));
}

TEST_F(VideoNames, AudioTrackCandidatesInOrder) {
    const QString video = QStringLiteral("asset://assets/video/Cathryn01.ogv");
    // The same scheme gives mp3 before wav before ogg.
    add(QStringLiteral("assets/video/Cathryn01_audio.ogg"));
    EXPECT_EQ(util_video_names::get_audio_path(video), QStringLiteral("asset://assets/video/Cathryn01_audio.ogg"));
    add(QStringLiteral("assets/video/Cathryn01_audio.wav"));
    EXPECT_EQ(util_video_names::get_audio_path(video), QStringLiteral("asset://assets/video/Cathryn01_audio.wav"));
    add(QStringLiteral("assets/video/Cathryn01_audio.mp3"));
    EXPECT_EQ(util_video_names::get_audio_path(video), QStringLiteral("asset://assets/video/Cathryn01_audio.mp3"));
    // A thumbnail is not an audio track, and the other way round.
    EXPECT_EQ(util_video_names::get_thumb_path(video), QString());
}

TEST_F(VideoNames, OnlyAFinalOgvIsRemoved) {
    // The suffix is added to the name left after dropping a closing .ogv. Neither name here ends
    // that way, so clip.mp4 keeps its ending and leads to clip.mp4_thumb.jpg.
    add(QStringLiteral("assets/video/clip.mp4_thumb.jpg"));
    add(QStringLiteral("assets/video/clip.ogv.bak_thumb.jpg"));
    EXPECT_EQ(util_video_names::get_thumb_path(QStringLiteral("asset://assets/video/clip.mp4")),
              QStringLiteral("asset://assets/video/clip.mp4_thumb.jpg"));
    EXPECT_EQ(util_video_names::get_thumb_path(QStringLiteral("asset://assets/video/clip.ogv.bak")),
              QStringLiteral("asset://assets/video/clip.ogv.bak_thumb.jpg"));
}

TEST_F(VideoNames, NothingOutsideThePackagedContent) {
    // A directory of the right name is no file, and a path that climbs out of
    // the asset root or is not an asset path finds nothing.
    QDir().mkpath(_assets.path(QStringLiteral("assets/video/dir_thumb.jpg")));
    EXPECT_EQ(util_video_names::get_thumb_path(QStringLiteral("asset://assets/video/dir.ogv")), QString());
    QTemporaryDir outside;
    // The thumbnail really exists outside, so an empty answer shows that the path was refused and
    // not merely that the file was absent.
    QFile(outside.filePath(QStringLiteral("x_thumb.jpg"))).open(QIODevice::WriteOnly);
    const QString climbing =
        QStringLiteral("asset://") + QDir(_assets.root()).relativeFilePath(outside.filePath("x.ogv"));
    EXPECT_EQ(util_video_names::get_thumb_path(climbing), QString());
    add(QStringLiteral("plain_thumb.jpg"));
    // The thumbnail lies inside the root this time, but the video is named by a file system path
    // without the asset prefix.
    EXPECT_EQ(util_video_names::get_thumb_path(_assets.path(QStringLiteral("plain.ogv"))), QString());
}

}  // namespace
