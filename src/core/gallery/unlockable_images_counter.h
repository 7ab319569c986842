#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Finds every medium that a dialogue script can unlock and writes the catalogue
// unit the game compiles in. Runs on the developer's machine at build time; the
// game itself never scans scripts.
class UnlockableImagesCounter {
public:
    // Media path to character id, in the order the scan first met each path.
    class PathMap {
    public:
        // A path met again keeps its place but takes the new character.
        void set(const QString& path, const QString& character);
        const QList<std::pair<QString, QString>>& entries() const { return _entries; }
        qsizetype size() const { return _entries.size(); }
        QString value(const QString& path) const;

    private:
        QList<std::pair<QString, QString>> _entries;
        QHash<QString, qsizetype> _index;
    };

    struct Catalogue {
        int total = 0;
        QList<std::pair<QString, int>> per_char;
        PathMap path_to_char;
    };

    // `asset_root_dir` is a directory holding assets/dialogue/; `roster_ids` the
    // non-developer roster in roster order; `unit_path` where the unit goes.
    UnlockableImagesCounter(QString asset_root_dir, QStringList roster_ids, QString unit_path);

    // Scans, writes the unit and returns the total. A failed write is reported
    // on the error stream; last_write_failed() tells the build about it.
    int update_unlockable_media_count();
    bool last_write_failed() const { return _write_failed; }

    // The scan without writing anything (the writers' tool prints it).
    Catalogue scan() const;
    // The scripts the scan reads, in the order it reads them.
    QStringList script_files() const { return _read_dialogue_file_paths(); }

    static QString character_id_from_file_name(const QString& file_name);
    // The text of the catalogue unit, C++ source of our own.
    static QString unit_source(const Catalogue& catalogue);
    // The three constants as the writers' tool prints them.
    static QString describe(const Catalogue& catalogue);
    static QString cpp_string_literal(const QString& text);

private:
    QStringList _read_dialogue_file_paths() const;
    PathMap _get_unique_unlock_media_paths(const QStringList& file_paths) const;
    QList<std::pair<QString, int>> _count_items_per_character(const PathMap& paths) const;
    bool _save_counts_to_script(const Catalogue& catalogue, QString* error = nullptr) const;

    void _list_directory(const QString& dir_path, QStringList* files, QStringList* visited) const;

    QString _asset_root_dir;
    QStringList _roster_ids;
    QString _unit_path;
    bool _write_failed = false;
};
