#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace core::save {

// Every change a restore or a backup makes to the disk, one call per system
// call that a crash could fall between. The restore is only as safe as what is
// left between two of these, so tests replace this object to count the steps
// and to fail, or stop dead, at each of them in turn. The defaults do the
// work on the real file system; paths are full paths.
class FileSteps {
public:
    // A file being written from its first byte.
    class Output {
    public:
        virtual ~Output() = default;
        virtual bool write(const char* data, qint64 size) = 0;
        // Forced to the disk and closed; false if either failed.
        virtual bool finish() = 0;
    };

    virtual ~FileSteps() = default;

    // Reads, which change nothing: whether something (a link too) stands at
    // `path`, whether it is a folder (links are not followed), and a folder's
    // entries, hidden ones too, in the order the system lists them.
    virtual bool exists(const QString& path);
    virtual bool is_dir(const QString& path);
    virtual QStringList list(const QString& dir);

    // One folder; true if it is there already.
    virtual bool make_dir(const QString& path);
    // A new file, replacing one already there; null when it cannot be made.
    virtual std::unique_ptr<Output> create(const QString& path);
    // Atomic, replacing a file (or an empty folder) at `to`.
    virtual bool rename(const QString& from, const QString& to);
    // A file or a link, never what it points to.
    virtual bool remove_file(const QString& path);
    // An empty folder.
    virtual bool remove_dir(const QString& path);
    // Forces a file's bytes, or a folder's entries, to the disk.
    virtual bool sync(const QString& path);

    // The system's own, shared by every caller that is not a test.
    static FileSteps& system();
};

// Composite steps, made of the ones above so that a kill can fall between any
// two of their parts.

// Every folder of `path` that is missing, outermost first.
bool make_path(FileSteps& steps, const QString& path);
// `path` and all below it, each folder after its entries, links as links.
// True when nothing is left there.
bool remove_tree(FileSteps& steps, const QString& path);
// `path` and every folder below it.
bool sync_tree(FileSteps& steps, const QString& path);

}  // namespace core::save
