#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include "platform/dev_build.h"

namespace test {

// A fresh user data root for one test; the previous root comes back after.
class TempUserData {
public:
    TempUserData();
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

// Points the asset root at `dir` for the life of the object.
class AssetRoot {
public:
    explicit AssetRoot(const QString& dir);
    ~AssetRoot();
    AssetRoot(const AssetRoot&) = delete;
    AssetRoot& operator=(const AssetRoot&) = delete;

private:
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
