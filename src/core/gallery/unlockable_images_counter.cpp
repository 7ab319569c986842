/*
 * Builds the catalogue of media the dialogue scripts can unlock and writes it out as a C++ source
 * unit. A scan lists the script files in a fixed order, parses each one and collects its paths
 * with their character in one shared PathMap, then counts the paths per roster id. The map keeps
 * the order in which paths were first met, so the same scripts give the same text. The update runs
 * the scan, turns the result into source and writes it, remembering whether the write failed.
 */
#include "core/gallery/unlockable_images_counter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "dialogue/media_text.h"
#include "dialogue/parser.h"
#include "platform/atomic_file.h"
#include "platform/log.h"

namespace {

// Needs its final slash: the listing puts file names straight behind it.
const QString DIALOGUE_DIR = QStringLiteral("assets/dialogue/");
const QString GENERATED_NOTE = QStringLiteral("This file is auto generated! any changes will get overwritten!");

// The media a script's lines unlock, read as the game reads the script, so
// that every picture a chat can put into the gallery is in the catalogue the
// gallery checks its records against, and nothing else is.
void add_unlocking_media(const dialogue::DialogueScript& script, const QString& character,
                         UnlockableImagesCounter::PathMap& paths) {
    for (const dialogue::Node& node : script.nodes()) {
        if (node.kind != dialogue::Node::Kind::Line)
            continue;
        const dialogue::MediaText media = dialogue::media_text(node.text.view());
        // A line in the conversation needs no mark of its own; having media with an unlock type is
        // enough.
        if (media.unlock_type())
            paths.set(media.path, character);
    }
    // The past unlocks only what its writer marked [unlock].
    for (const dialogue::BacklogLine& line : script.backlog()) {
        const dialogue::MediaText media = dialogue::media_text(line.text);
        if (line.unlock && media.unlock_type())
            paths.set(media.path, character);
    }
}

// A script with errors shows no lines in the game, but once it is repaired its
// media unlock again: until then they stay in the catalogue, or every start
// would delete the player's pictures of that chat from the gallery. Its lines
// are read one by one as "speaker: text [tags]".
void add_unlocking_media_of_broken_script(const QString& source, const QString& character,
                                          UnlockableImagesCounter::PathMap& paths) {
    // Matches one or more bracket groups at the very end, so "photo [a] [b]" becomes "photo",
    // while a bracket in the middle of the text stays.
    static const QRegularExpression trailing_tags(QStringLiteral(R"((\s*\[[^\]]*\])+\s*$)"));
    for (const QStringView raw : QStringView(source).split(u'\n')) {
        const QStringView line = raw.trimmed();
        if (line.startsWith(u'#'))
            continue;
        // The first colon ends the speaker; later ones belong to the text. Lines without a colon
        // hold no spoken text and are passed over.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        QString text = line.mid(colon + 1).trimmed().toString();
        // The tags are dropped unread, so no [unlock] mark is asked for here. That can only add
        // paths to the catalogue, which errs towards keeping the player's pictures.
        text.remove(trailing_tags);
        const dialogue::MediaText media = dialogue::media_text(text);
        if (media.unlock_type())
            paths.set(media.path, character);
    }
}

}  // namespace

// A path met again keeps its place but takes the later character: after p for luna, q for finn and
// p for finn, the entries are p with finn, then q with finn.
void UnlockableImagesCounter::PathMap::set(const QString& path, const QString& character) {
    const auto found = _index.constFind(path);
    if (found != _index.constEnd()) {
        _entries[*found].second = character;
        return;
    }
    // The size before the append is the position the new entry is about to get, so the two lines
    // must keep this order.
    _index.insert(path, _entries.size());
    _entries.append({path, character});
}

QString UnlockableImagesCounter::PathMap::value(const QString& path) const {
    const auto found = _index.constFind(path);
    // An unknown path gives a null text instead of an error.
    return found == _index.constEnd() ? QString() : _entries.at(*found).second;
}

UnlockableImagesCounter::UnlockableImagesCounter(QString asset_root_dir, QStringList roster_ids, QString unit_path)
    : _asset_root_dir(std::move(asset_root_dir)),
      _roster_ids(std::move(roster_ids)),
      _unit_path(std::move(unit_path)) {}

int UnlockableImagesCounter::update_unlockable_media_count() {
    const Catalogue catalogue = scan();
    QString error;
    // The total is returned even when the write fails, so the outcome of the latest run is kept in
    // this flag.
    _write_failed = !_save_counts_to_script(catalogue, &error);
    if (_write_failed)
        platform::log::write(platform::log::Stream::Err,
                             QStringLiteral("Failed to save version as script. Error: ") + error);
    return catalogue.total;
}

UnlockableImagesCounter::Catalogue UnlockableImagesCounter::scan() const {
    Catalogue catalogue;
    catalogue.path_to_char = _get_unique_unlock_media_paths(_read_dialogue_file_paths());
    // Counts paths of characters outside the roster too, so it can be larger than the sum of the
    // counts per character.
    catalogue.total = static_cast<int>(catalogue.path_to_char.size());
    catalogue.per_char = _count_items_per_character(catalogue.path_to_char);
    return catalogue;
}

QStringList UnlockableImagesCounter::_read_dialogue_file_paths() const {
    QString top = _asset_root_dir;
    if (!top.endsWith(u'/'))
        top += u'/';
    QStringList files;
    QStringList visited;
    // One visited list serves the whole recursion, so a folder is recognised however deep it turns
    // up again.
    _list_directory(top + DIALOGUE_DIR, &files, &visited);
    // Plain code-unit order, never the locale's, so every machine builds the
    // same catalogue.
    std::sort(files.begin(), files.end());
    return files;
}

// The path must end in a slash, as names are appended to it directly. A folder that cannot be read
// is logged and left out, and the scan goes on with the others.
void UnlockableImagesCounter::_list_directory(const QString& dir_path, QStringList* files, QStringList* visited) const {
    const QFileInfo dir_info(dir_path);
    QDir dir(dir_path);
    if (!dir_info.isDir() || !dir_info.isReadable() || !dir.isReadable()) {
        platform::log::error_to_stdout(QStringLiteral("An error occurred when trying to access the path: ") + dir_path);
        return;
    }
    // A symlinked directory pointing back up would otherwise recurse forever.
    const QString canonical = dir_info.canonicalFilePath();
    if (visited->contains(canonical))
        return;
    visited->append(canonical);

    // Regular files and folders only: a pipe named like a script would block
    // the build forever.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (entry.isDir()) {
            // Folders are entered whatever their name; the "dev_" test below applies to file names
            // only.
            _list_directory(dir_path + name + u'/', files, visited);
        } else if (name.endsWith(QStringLiteral(".dialogue")) && !name.startsWith(QStringLiteral("dev_"))) {
            files->append(dir_path + name);
        }
    }
}

// The id is the part before the first underscore or dot: "luna_2.dialogue" and "luna.dialogue"
// both give "luna". The two names tested first have ids that this rule cannot produce;
// "rachel_bull_1.dialogue" would come out as "rachel".
QString UnlockableImagesCounter::character_id_from_file_name(const QString& file_name) {
    if (file_name.startsWith(QStringLiteral("polly_group_chat")))
        return QStringLiteral("group_polly's_lamp_chat");
    if (file_name.startsWith(QStringLiteral("rachel_bull")))
        return QStringLiteral("rachel's_bull");
    return file_name.section(u'_', 0, 0).section(u'.', 0, 0);
}

UnlockableImagesCounter::PathMap UnlockableImagesCounter::_get_unique_unlock_media_paths(
    const QStringList& file_paths) const {
    // One map for all files, so a path used in several scripts is counted once, for the character
    // of the last file in sorted order. If finn_1.dialogue and luna_1.dialogue in one folder
    // unlock the same picture, it goes to luna.
    PathMap paths;
    for (const QString& file_path : file_paths) {
        const QString character = character_id_from_file_name(file_path.section(u'/', -1));
        QFile file(file_path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const dialogue::ScriptPtr script = dialogue::parse_script_utf8(bytes, file_path);
        // A script with errors is read from its raw bytes instead, since the parsed form has no
        // lines to offer.
        if (script->has_errors()) {
            platform::log::warning_to_stdout(file_path +
                                             QStringLiteral(" has errors; its media are counted line by line"));
            add_unlocking_media_of_broken_script(QString::fromUtf8(bytes), character, paths);
        } else {
            add_unlocking_media(*script, character, paths);
        }
    }
    return paths;
}

QList<std::pair<QString, int>> UnlockableImagesCounter::_count_items_per_character(const PathMap& paths) const {
    QList<std::pair<QString, int>> counts;
    QHash<QString, qsizetype> index;
    for (const QString& id : _roster_ids) {
        // A repeated id is taken once. Ids are entered before any counting, so the list follows
        // the roster and a character without media keeps a 0.
        if (index.contains(id))
            continue;
        index.insert(id, counts.size());
        counts.append({id, 0});
    }
    for (const auto& [path, character] : paths.entries()) {
        const auto found = index.constFind(character);
        // Characters outside the roster get no count here, though their paths stay in the
        // catalogue.
        if (found != index.constEnd())
            ++counts[*found].second;
    }
    return counts;
}

QString UnlockableImagesCounter::cpp_string_literal(const QString& text) {
    // Plain ASCII stays readable; everything else goes out as octal UTF-8
    // bytes, which (unlike \x) can never swallow the character after them.
    QString out = QStringLiteral("\"");
    for (const char byte : text.toUtf8()) {
        // Where char is signed, a byte from 0x80 up would be negative and come out wrong as an
        // octal number.
        const auto code = static_cast<unsigned char>(byte);
        if (code == '"' || code == '\\') {
            out += u'\\';
            out += QLatin1Char(byte);
        } else if (code >= 0x20 && code < 0x7f) {
            out += QLatin1Char(byte);
        } else {
            // Always three digits: an octal escape reads up to three, so a tab written as \11
            // before a "1" would become \111. Padded it is \011, and an é goes out as \303\251.
            out += QStringLiteral("\\%1").arg(code, 3, 8, QLatin1Char('0'));
        }
    }
    out += u'"';
    return out;
}

// The text depends on the catalogue alone, with no time or machine path in it, so an unchanged
// catalogue gives the same bytes and the write can be skipped.
QString UnlockableImagesCounter::unit_source(const Catalogue& catalogue) {
    QString per_char;
    for (const auto& [id, count] : catalogue.per_char) {
        if (!per_char.isEmpty())
            per_char += u',';
        per_char += u'{' + cpp_string_literal(id) + u',' + QString::number(count) + u'}';
    }
    QString path_to_char;
    for (const auto& [path, character] : catalogue.path_to_char.entries()) {
        if (!path_to_char.isEmpty())
            path_to_char += QStringLiteral(", ");
        path_to_char += u'{' + cpp_string_literal(path) + QStringLiteral(", ") + cpp_string_literal(character) + u'}';
    }
    QString text;
    text += QStringLiteral("#include \"core/gallery/unlockable_images_constant.h\"\n");
    text += u'\n';
    text += QStringLiteral("// ") + GENERATED_NOTE + u'\n';
    text += u'\n';
    text += QStringLiteral("const int UnlockableImagesConstant::UNLOCKABLE_TOTAL = %1;\n").arg(catalogue.total);
    // The lists are joined with + and not through arg, so a percent sign in a path is not taken
    // for a place marker.
    text += QStringLiteral("const QList<std::pair<QString, int>> UnlockableImagesConstant::UNLOCKABLE_PER_CHAR = {") +
            per_char + QStringLiteral("};\n");
    text += QStringLiteral("const QList<std::pair<QString, QString>> UnlockableImagesConstant::PATH_TO_CHAR = {") +
            path_to_char + QStringLiteral("};\n");
    return text;
}

QString UnlockableImagesCounter::describe(const Catalogue& catalogue) {
    QStringList per_char;
    for (const auto& [id, count] : catalogue.per_char)
        per_char << QStringLiteral("\"%1\": %2").arg(id, QString::number(count));
    QStringList path_to_char;
    for (const auto& [path, character] : catalogue.path_to_char.entries())
        path_to_char << QStringLiteral("\"%1\": \"%2\"").arg(path, character);
    // The total fills %1 first. The two lists then go in with one call that fills %2 and %3
    // together, so text in a path that looks like a marker stays as it is.
    return QStringLiteral("UNLOCKABLE_TOTAL = %1\nUNLOCKABLE_PER_CHAR = {%2}\nPATH_TO_CHAR = {%3}\n")
        .arg(catalogue.total)
        .arg(per_char.join(QStringLiteral(", ")), path_to_char.join(QStringLiteral(", ")));
}

bool UnlockableImagesCounter::_save_counts_to_script(const Catalogue& catalogue, QString* error) const {
    // A script edit that moved no media recompiles nothing.
    return platform::write_file_if_changed(_unit_path, unit_source(catalogue).toUtf8(), error);
}
