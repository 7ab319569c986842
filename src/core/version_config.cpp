/*
 * Derives the game's version text from the git history and writes it out as a C++ source unit.
 * `read_revision` asks git, `version_string` forms the text, and `version_unit_source` wraps it in
 * code for `write_version_unit`.
 */
#include "core/version_config.h"

#include <QProcess>

#include <algorithm>

#include "core/gallery/unlockable_images_counter.h"
#include "platform/atomic_file.h"
#include "platform/log.h"

namespace version_config {

namespace {

std::optional<QString> git_output(const QString& source_dir, const QStringList& args) {
    QProcess git;
    git.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), source_dir} + args);
    // A git that cannot be started also ends here, as does one that runs longer than 30 seconds.
    if (!git.waitForFinished(30000) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}

}  // namespace

Revision read_revision(const QString& source_dir) {
    Revision revision;
    const auto count =
        git_output(source_dir, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")});
    const auto hash =
        git_output(source_dir, {QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("HEAD")});
    // Count and hash are set together or not at all, so `version_string` needs to test only the
    // count.
    if (!count || !hash || hash->isEmpty())
        return revision;
    bool ok = false;
    const int value = count->toInt(&ok);
    if (!ok)
        return revision;
    revision.commit_count = value;
    revision.short_hash = *hash;
    return revision;
}

QString version_string(const Revision& revision, int base_count) {
    if (!revision.commit_count)
        return QStringLiteral("0.29.0 [unknown]");
    // With a base of 1000, 1029 commits give patch 29; a count below the base gives 0, not a
    // negative number.
    const int patch = std::max(0, *revision.commit_count - base_count);
    return QStringLiteral("0.29.%1 [%2]").arg(QString::number(patch), revision.short_hash);
}

QString get_version(const Revision& revision, int base_count, UnlockableImagesCounter& counter) {
    const QString version = version_string(revision, base_count);
    // Besides returning the version, this call has the counter update its total, so it is not a
    // plain getter.
    const int total = counter.update_unlockable_media_count();
    platform::log::write(platform::log::Level::Dev, QStringLiteral("saved unlockable images count: %1").arg(total));
    return version;
}

QString version_unit_source(const QString& version) {
    return QStringLiteral(
               "#include \"core/version.h\"\n\n// This file is auto generated! any changes will get overwritten!\n\n"
               "const QString Version::VERSION = QString::fromUtf8(%1);\n")
        .arg(UnlockableImagesCounter::cpp_string_literal(version));
}

bool write_version_unit(const QString& path, const QString& version, QString* error) {
    return platform::write_file_if_changed(path, version_unit_source(version).toUtf8(), error);
}

}  // namespace version_config
