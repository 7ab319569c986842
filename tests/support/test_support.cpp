/*
 * Swaps process-wide settings for the length of a scope: the constructors remember the user data
 * root, the asset root or the build mode and install the test's own, and the destructors put the
 * remembered value back. Because the settings are global, nested guards of one kind must end in
 * the reverse order of their creation. The free functions read and write files, compare text with
 * goldens and locate fixtures and outputs.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace test {

TempUserData::TempUserData() : _previous(platform::paths::user_data_root()) {
    platform::paths::set_user_data_root(_dir.path());
}

// QTemporaryDir replaces the XXXXXX with random characters, so several guards can share one
// parent.
TempUserData::TempUserData(const QString& parent)
    : _dir(parent + QStringLiteral("/zel-user-XXXXXX")), _previous(platform::paths::user_data_root()) {
    platform::paths::set_user_data_root(_dir.path());
}

TempUserData::~TempUserData() {
    // Members are destroyed after this body, so the root already points elsewhere when _dir
    // removes the folder.
    platform::paths::set_user_data_root(_previous);
}

QString TempUserData::path(const QString& relative) const {
    return _dir.filePath(relative);
}

void TempUserData::write(const QString& relative, const QByteArray& bytes) const {
    platform::write_file_atomic(path(relative), bytes);
}

QByteArray TempUserData::read(const QString& relative) const {
    QFile file(path(relative));
    // A missing file reads the same as an empty one; exists() tells them apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TempUserData::exists(const QString& relative) const {
    return QFile::exists(path(relative));
}

DevBuild::DevBuild(bool on) : _previous(platform::is_dev_build()) {
    platform::set_dev_build(on);
    // The handler captures `this`, so it must not stay installed beyond the object's life; the
    // destructor puts the earlier one back before _assertions goes.
    _previous_handler = platform::set_dev_assert_handler([this](const QString& text) { _assertions.append(text); });
}

DevBuild::~DevBuild() {
    platform::set_dev_assert_handler(std::move(_previous_handler));
    platform::set_dev_build(_previous);
}

TempAssetRoot::TempAssetRoot(Contents contents) : _previous(platform::paths::asset_root()) {
    // Engaged only in this constructor. The one that takes a folder leaves _dir empty, which is
    // why that folder survives the guard.
    _dir.emplace();
    _root = _dir->path();
    if (contents == WithSprites) {
        // Copies from the root that was active before, and only the files directly in the sprites
        // folder, not those in subfolders.
        const QDir sprites(_previous + QStringLiteral("/assets/sprites"));
        QDir().mkpath(path(QStringLiteral("assets/sprites")));
        for (const QString& name : sprites.entryList(QDir::Files))
            QFile::copy(sprites.filePath(name), path(QStringLiteral("assets/sprites/") + name));
    }
    // A few scripts of a test play against the game's own roster.
    const QString roster = QStringLiteral("/assets/config/roster.json");
    QDir().mkpath(_root + QStringLiteral("/assets/config"));
    // When the earlier root has no roster the copy fails quietly and the new root goes without
    // one.
    QFile::copy(_previous + roster, _root + roster);
    platform::paths::set_asset_root(_root);
}

TempAssetRoot::TempAssetRoot(const QString& dir) : _root(dir), _previous(platform::paths::asset_root()) {
    platform::paths::set_asset_root(_root);
}

TempAssetRoot::~TempAssetRoot() {
    platform::paths::set_asset_root(_previous);
}

QString TempAssetRoot::path(const QString& relative) const {
    return QDir(_root).filePath(relative);
}

QString TempAssetRoot::write(const QString& relative, const QByteArray& bytes) const {
    write_file(path(relative), bytes);
    return platform::paths::asset(relative);
}

void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QString read_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void compare_with_golden(const QString& actual, const QString& golden_path) {
    QFile golden(golden_path);
    // Being set is enough, whatever the value: ZEL_UPDATE_GOLDEN=0 rewrites the golden too.
    if (qEnvironmentVariableIsSet("ZEL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(actual.toUtf8());
        return;
    }
    // A failed ASSERT leaves only this function; the calling test carries on after it.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "no golden " << golden_path.toStdString();
    EXPECT_EQ(QString::fromUtf8(golden.readAll()).toStdString(), actual.toStdString());
}

QString fixture(const QString& relative) {
    return QStringLiteral(ZEL_TEST_FIXTURES_DIR "/") + relative;
}

QString output_path(const QString& relative) {
    const QString path = QStringLiteral(ZEL_TEST_OUTPUT_DIR "/") + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

}  // namespace test
