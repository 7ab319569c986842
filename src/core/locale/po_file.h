#pragma once

#include <QString>
#include <QStringList>

// A catalogue as the translators' tools edit it: the header block and the raw
// text of every further block, kept exactly as written so a save changes only
// what a tool changed. Blocks are separated by two line feeds in a row; a
// catalogue with CRLF line ends therefore reads as one header and no entries.
// Obsolete entries ("#~ msgid") are dropped on load, so saving leaves them out.
class POFile {
public:
    QString header;
    QStringList entries;
    QString file_path;

    // Appends the file's entries to those already held and replaces the
    // header. `path` may be a full asset path or a filesystem path. An
    // unreadable file reads as empty text.
    void load_file(const QString& path);
    // Writes the header and the entries to `file_path`; does nothing when
    // there are no entries. A failed write is logged and leaves the old file.
    void save_file() const;
    int get_fuzzy_count() const;
};
