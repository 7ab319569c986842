#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include "platform/dev_build.h"

namespace test {

// A fresh user data root for one test; the previous root comes back after.
class TempUserData {
public:
    TempUserData();
    // Made inside `parent`, to run on a file system of the test's choosing.
    explicit TempUserData(const QString& parent);
    ~TempUserData();
    TempUserData(const TempUserData&) = delete;
    TempUserData& operator=(const TempUserData&) = delete;

    QString root() const { return _dir.path(); }
    // `relative` below the root.
    QString path(const QString& relative) const;
    void write(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;
    bool exists(const QString& relative) const;

private:
    QTemporaryDir _dir;
    QString _previous;
};

// Runs the test as a developer or a release build and records every debug
// assertion instead of stopping.
class DevBuild {
public:
    explicit DevBuild(bool on);
    ~DevBuild();
    DevBuild(const DevBuild&) = delete;
    DevBuild& operator=(const DevBuild&) = delete;

    const QStringList& assertions() const { return _assertions; }

private:
    bool _previous;
    platform::DevAssertHandler _previous_handler;
    QStringList _assertions;
};

// A fresh asset root for one test, or an existing folder as the root; the
// previous root comes back after.
class TempAssetRoot {
public:
    enum Contents {
        Empty,
        // The packaged sprites copied in, so widgets find their icons.
        WithSprites,
    };
    explicit TempAssetRoot(Contents contents = Empty);
    // `dir` as it stands, e.g. the packaged content; nothing in it is removed after.
    explicit TempAssetRoot(const QString& dir);
    ~TempAssetRoot();
    TempAssetRoot(const TempAssetRoot&) = delete;
    TempAssetRoot& operator=(const TempAssetRoot&) = delete;

    QString root() const { return _root; }
    // `relative` below the root.
    QString path(const QString& relative) const;
    // Writes `relative` below the root, creating its folders, and gives its asset:// path.
    QString write(const QString& relative, const QByteArray& bytes = "x") const;

private:
    std::optional<QTemporaryDir> _dir;
    QString _root;
    QString _previous;
};

// Writes `bytes` to `path`, creating its folders.
void write_file(const QString& path, const QByteArray& bytes);
// The text of the file at `path`; empty when it cannot be read.
QString read_text(const QString& path);
// Expects `actual` to be the golden file's text; with ZEL_UPDATE_GOLDEN set
// it rewrites the golden instead, for a change that means to alter it.
void compare_with_golden(const QString& actual, const QString& golden_path);

// A file of tests/fixtures.
QString fixture(const QString& relative);
// A file under the build tree's test output folder (rendered widgets etc.).
QString output_path(const QString& relative);

}  // namespace test
