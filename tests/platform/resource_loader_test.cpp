#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QThread>

#include "platform/paths.h"
#include "platform/resource_loader.h"
#include "support/test_support.h"

using platform::LoadStatus;
using platform::Resource;
using platform::ResourceLoader;

namespace {

// An asset root of its own with a few small files.
class ResourceLoaderTest : public ::testing::Test {
protected:
    // The picture is twice as wide as high, so a lost proportion shows in the sizes. broken.jpg
    // has a known ending but no picture in it, and notes.xyz has an ending no decoder is
    // registered for.
    ResourceLoaderTest() {
        QDir(_assets.root()).mkpath(QStringLiteral("assets/images"));
        QDir(_assets.root()).mkpath(QStringLiteral("assets/audio"));
        QImage wide(400, 200, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        wide.save(_assets.path(QStringLiteral("assets/images/wide.jpg")), "JPEG");
        write("assets/images/broken.jpg", "not a picture at all");
        write("assets/audio/voice.ogg", "OggS");
        write("assets/notes.xyz", "?");
    }
    // Runs before _assets is destroyed, so no worker is still reading from the folder when it
    // goes.
    ~ResourceLoaderTest() override { ResourceLoader::instance().wait_for_workers(); }

    void write(const char* relative, const QByteArray& bytes) { _assets.write(QString::fromLatin1(relative), bytes); }

    // Requests and waits until the platform has an answer.
    static LoadStatus settle(const QString& path, QSize size = {}) {
        auto& loader = ResourceLoader::instance();
        // The same size has to be given to request, status and, later in the caller, take. The
        // answer stays with the loader until it is taken.
        loader.request(path, size);
        loader.wait_for_workers();
        return loader.status(path, size);
    }

    test::TempAssetRoot _assets;
};

TEST_F(ResourceLoaderTest, StatusOfEachKindOfRequest) {
    auto& loader = ResourceLoader::instance();
    EXPECT_EQ(loader.status(QStringLiteral("asset://assets/images/wide.jpg")), LoadStatus::InvalidRequest)
        << "never requested";

    const struct {
        const char* path;
        LoadStatus status;
        Resource::Kind kind;
    } cases[] = {
        {"asset://assets/images/wide.jpg", LoadStatus::Loaded, Resource::Kind::Image},
        {"asset://assets/audio/voice.ogg", LoadStatus::Loaded, Resource::Kind::Media},
        {"asset://assets/images/broken.jpg", LoadStatus::Failed, Resource::Kind::None},
        {"asset://assets/images/missing.jpg", LoadStatus::InvalidRequest, Resource::Kind::None},
        {"asset://assets/notes.xyz", LoadStatus::InvalidRequest, Resource::Kind::None},
        {"asset://../outside.jpg", LoadStatus::InvalidRequest, Resource::Kind::None},
        {"/etc/passwd", LoadStatus::InvalidRequest, Resource::Kind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(settle(path), c.status);
        // Taken for failed and refused requests too, which give a resource of kind None.
        const Resource resource = loader.take(path);
        EXPECT_EQ(resource.kind(), c.kind);
        EXPECT_EQ(loader.status(path), LoadStatus::InvalidRequest) << "answered requests are forgotten";
    }
    EXPECT_EQ(loader.held_pictures(), 0);
}

TEST_F(ResourceLoaderTest, PicturesDecodeToTheAskedSizeKeepingProportions) {
    auto& loader = ResourceLoader::instance();
    const QString path = QStringLiteral("asset://assets/images/wide.jpg");
    // The asked size is a box to fit into: 400 x 200 in 100 x 100 is limited by the width and
    // becomes 100 x 50. A default QSize asks for the full size, and a box larger than the picture
    // does not enlarge it.
    const struct {
        QSize asked;
        QSize decoded;
    } cases[] = {{{}, {400, 200}}, {{100, 100}, {100, 50}}, {{1000, 1000}, {400, 200}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.width());
        ASSERT_EQ(settle(path, c.asked), LoadStatus::Loaded);
        EXPECT_EQ(loader.take(path, c.asked).image().size(), c.decoded);
        // The settled answer has been taken by now, so this checks that the direct way gives the
        // same size as the worker.
        EXPECT_EQ(loader.load_now(path, c.asked).image().size(), c.decoded);
    }
    const QUrl voice = loader.load_now(QStringLiteral("asset://assets/audio/voice.ogg")).media_location();
    EXPECT_TRUE(voice.isLocalFile());
    EXPECT_TRUE(QFile::exists(voice.toLocalFile()));
}

// Looks for the GIF plugin among the libraries mapped into this process. None of the pictures here
// is a GIF, so finding it means that Qt went through its plugins. Where the maps cannot be read,
// the answer is false.
bool image_plugins_loaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("imageformats/libqgif");
}

// A picture is read as the kind its name says: asked to guess, Qt loads every
// image plugin there is (the SVG one with Qt Svg), which cost a chat's first
// frame for its profile picture. One whose name lies is still read.
TEST(ResourceLoaderPictures, AreReadAsTheirNameSaysAndGuessedAtOnlyWhenItLies) {
    // Loaded plugins stay in the process, so after an earlier picture test the check below could
    // prove nothing.
    if (image_plugins_loaded())
        GTEST_SKIP() << "an earlier test of this process loaded the image plugins";
    // An 8 x 6 red PNG, written as bytes: Qt's own writer would load the plugins.
    const QByteArray png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x08\x00\x00\x00\x06\x08\x02"
        "\x00\x00\x00\x71\x67\x48\xac\x00\x00\x00\x11\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\x80\x15\x31\x0c"
        "\xa4\x04\x00\x33\x28\x2f\xd1\x37\xcc\x85\xae\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        74);
    test::TempAssetRoot assets;
    assets.write(QStringLiteral("assets/images/small.png"), png);
    assets.write(QStringLiteral("assets/images/lying.jpg"), png);
    auto& loader = ResourceLoader::instance();
    EXPECT_EQ(loader.load_now(QStringLiteral("asset://assets/images/small.png")).image().size(), QSize(8, 6));
    EXPECT_EQ(loader.load_now(QStringLiteral("asset://assets/images/small.png"), {4, 4}).image().size(), QSize(4, 3));
    // Has to stand before lying.jpg is read: its PNG bytes do not fit its name, so Qt must guess,
    // which may load the plugins.
    EXPECT_FALSE(image_plugins_loaded());
    EXPECT_EQ(loader.load_now(QStringLiteral("asset://assets/images/lying.jpg")).image().size(), QSize(8, 6));
}

TEST_F(ResourceLoaderTest, TwoRequestsOfOnePathShareOneAnswer) {
    auto& loader = ResourceLoader::instance();
    // Tests that ran earlier in this process may have left a higher peak.
    loader.reset_peak();
    for (const char* p : {"asset://assets/images/wide.jpg", "asset://assets/images/broken.jpg"}) {
        SCOPED_TRACE(p);
        const QString path = QString::fromLatin1(p);
        loader.request(path);
        loader.request(path);
        loader.wait_for_workers();
        const LoadStatus status = loader.status(path);
        // Uses up one of the two requests; the answer must stay for the other, whether it is a
        // picture or a failure.
        const Resource first = loader.take(path);
        EXPECT_EQ(loader.status(path), status) << "the second request still has its answer";
        const Resource second = loader.take(path);
        EXPECT_EQ(first.kind(), second.kind());
        if (first.kind() == Resource::Kind::Image) {
            // Copies of a QImage share their cache key until one is changed, while decoding twice
            // would give two keys.
            EXPECT_EQ(first.image().cacheKey(), second.image().cacheKey()) << "decoded once";
        }
        EXPECT_EQ(loader.status(path), LoadStatus::InvalidRequest);
    }
    EXPECT_EQ(loader.held_pictures(), 0);
    // Two requests for wide.jpg hold a single picture, and broken.jpg adds none.
    EXPECT_EQ(loader.peak_held_pictures(), 1);
}

// Carries the thread check out of the decoder along with the text, so the test can look at it
// after the worker is done.
struct Parsed {
    QByteArray text;
    bool on_worker = false;
};

TEST_F(ResourceLoaderTest, RegisteredKindsAreParsedOnAWorker) {
    auto& loader = ResourceLoader::instance();
    write("assets/dialogue/intro.testscript", "hello");
    QThread* gui = QThread::currentThread();
    // The ending is registered without its dot. The decoder gets the file's path on disk as its
    // second argument and signals failure with an empty Resource. The test does not unregister it,
    // so it captures the thread pointer by value and refers to no local variable.
    loader.register_decoder({QStringLiteral("testscript")}, [gui](const QString&, const QString& file, QSize) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return Resource();
        return Resource::from_object(
            std::make_shared<const Parsed>(Parsed{f.readAll(), QThread::currentThread() != gui}));
    });
    const QString path = QStringLiteral("asset://assets/dialogue/intro.testscript");
    ASSERT_EQ(settle(path), LoadStatus::Loaded);
    const auto parsed = loader.take(path).object<Parsed>();
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->text, "hello");
    EXPECT_TRUE(parsed->on_worker);
    EXPECT_EQ(loader.load_now(path).object<QImage>(), nullptr) << "wrong type asked: none";
}

}  // namespace
