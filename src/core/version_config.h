#pragma once

#include <QString>

#include <optional>

class UnlockableImagesCounter;

// The build's version provider: turns the source revision into the version
// string and, in the same step, regenerates the unlockable-media catalogue, so
// a build always carries a fresh catalogue with its version.
namespace version_config {

// The repository's first commit is patch 0 (see ZEL_VERSION_BASE_COUNT in src/core/CMakeLists.txt).
inline constexpr int DEFAULT_BASE_COUNT = 1;

struct Revision {
    std::optional<int> commit_count;  // none outside a git checkout
    QString short_hash;
};

// Asks git about the checkout at `source_dir`; an empty Revision if it is not one.
Revision read_revision(const QString& source_dir);

// "0.29.<commit count - base> [<hash>]". A count below the base gives patch 0
// rather than a negative number, which no version comparison could order.
// Outside a checkout "0.29.0 [unknown]".
QString version_string(const Revision& revision, int base_count = DEFAULT_BASE_COUNT);

// The version query: forms the string, regenerates the catalogue, logs its
// total and returns the string (also when the catalogue could not be written).
QString get_version(const Revision& revision, int base_count, UnlockableImagesCounter& counter);

QString version_unit_source(const QString& version);
// Writes the version unit, leaving an unchanged file alone.
bool write_version_unit(const QString& path, const QString& version, QString* error = nullptr);

}  // namespace version_config
