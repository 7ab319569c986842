/*
 * Reads a roster's JSON into characters and a list of problems. read loads the file and hands its
 * bytes to parse, which first turns away a text that is no JSON array and then checks the rows one
 * by one: an error drops the row, a warning keeps it. The row checks use name_problem,
 * file_problem and the chapter check, while row_lines supplies the line numbers for the reports.
 * names and speaker_picture work on the finished list of characters.
 */
#include "core/chat_app/roster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "core/chat_app/chapter_check.h"
#include "core/chat_app/util_dialogue.h"
#include "platform/paths.h"

namespace core::roster {

namespace {

const QStringList REQUIRED = {QStringLiteral("name"), QStringLiteral("state"), QStringLiteral("dialogue"),
                              QStringLiteral("image")};
// The order matters: parse fills a CreatorCard from these by position, 0 to 3.
const QStringList CREATOR_FIELDS = {QStringLiteral("rd_discovery_banner"), QStringLiteral("rd_discovery_description"),
                                    QStringLiteral("rd_creator_banner"), QStringLiteral("rd_creator_description")};
const QStringList STATES = {QStringLiteral("unlocked"), QStringLiteral("locked"), QStringLiteral("dev")};

// The line each top-level row starts on: QJsonDocument keeps no positions,
// and a writer fixes a row by its line.
QList<int> row_lines(const QByteArray& text) {
    QList<int> lines;
    int line = 1, depth = 0;
    bool in_string = false, escaped = false, expect_row = false;
    for (const char c : text) {
        if (c == '\n')
            ++line;
        // Brackets and commas within a string are plain text. The escaped flag covers the one
        // character after a backslash, so an escaped quote does not end the string.
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        // The test for the closing bracket keeps an empty array from yielding a row.
        if (depth == 1 && expect_row && c != ']') {
            lines.append(line);
            expect_row = false;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // True only for the outermost bracket. A row that opens at depth 1 sets it to false,
            // and it stays so until the comma after that row.
            expect_row = depth == 0;
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expect_row = true;
        }
    }
    return lines;
}

bool inside(const QString& path, const QString& root) {
    // The added slash keeps a sibling such as /data/assets2 from counting as inside /data/assets.
    return path == root || path.startsWith(root + u'/');
}

// Why the full asset path `path` names no file of the root, empty if it does.
QString file_problem(const QString& path, const QString& root) {
    const QString relative = platform::paths::asset_relative(path);
    if (relative.isEmpty())
        return QStringLiteral("%1 is not a full asset path (asset://...)").arg(path);
    const QString clean_root = QDir::cleanPath(QDir(root).absolutePath());
    // cleanPath folds any ".." parts first, so the comparison below sees the place the path really
    // names.
    const QString file = QDir::cleanPath(clean_root + u'/' + relative);
    if (!inside(file, clean_root) || file == clean_root)
        return QStringLiteral("%1 lies outside the asset root").arg(path);
    const QFileInfo info(file);
    if (!info.isFile())
        return QStringLiteral("there is no file %1 under the asset root").arg(path);
    // The check above compares text only and would pass a link inside the root that leads out of
    // it. Canonical paths resolve links, on the root's side as well, since the root may itself be
    // reached through one. This has to follow the isFile test, because the canonical path of a
    // missing file is empty.
    if (!inside(info.canonicalFilePath(), QFileInfo(clean_root).canonicalFilePath()))
        return QStringLiteral("%1 lies outside the asset root").arg(path);
    return {};
}

}  // namespace

QString Problem::log_line() const {
    QString where = file;
    if (row > 0)
        where += QStringLiteral(" row %1").arg(row);
    if (line > 0)
        where += QStringLiteral(" (line %1)").arg(line);
    return (level == Level::Error ? QStringLiteral("ERROR: roster ") : QStringLiteral("WARNING: roster ")) + where +
           QStringLiteral(": ") + reason;
}

QString name_problem(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name != name.toLower())
        return QStringLiteral("the name %1 is not in lower case (the save names chats in lower case)").arg(name);
    // The ranges are spelled out to admit ASCII letters only: an accented lower-case letter passes
    // the test above but is stopped here.
    for (const QChar c : name) {
        const bool allowed =
            (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'\'';
        if (!allowed)
            return QStringLiteral("the name %1 holds '%2'; a chat name is made of a-z, 0-9, _ - and '")
                .arg(name, QString(c));
    }
    // A name made of nothing but prefixes passes the character test, yet would give a contact with
    // an empty label.
    const QString shown = util_dialogue::is_rosedrop_chat(name)
                              ? util_dialogue::chat_trim_rosedrop_prefix(util_dialogue::chat_trim_affixes(name))
                              : util_dialogue::chat_trim_affixes(name);
    if (util_dialogue::chat_to_character_name(shown).isEmpty())
        return QStringLiteral("the name %1 leaves no name to show once its prefixes are taken off").arg(name);
    return {};
}

Roster parse(const QByteArray& text, const QString& file, const QString& asset_root_dir) {
    Roster roster;
    // Used only before `readable` is set, so the roster it returns is unreadable, with this one
    // problem and no characters.
    auto whole_file = [&](const QString& reason) {
        roster.problems.append({Problem::Level::Error, file, 0, 0, QStringLiteral("roster-unreadable"), reason});
        return roster;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        int line = 1;
        for (qsizetype i = 0; i < error.offset && i < text.size(); ++i)
            line += text[i] == '\n';
        return whole_file(QStringLiteral("not JSON (%1 at line %2)").arg(error.errorString()).arg(line));
    }
    if (!document.isArray())
        return whole_file(QStringLiteral("not a list of rows ([ {...}, ... ])"));
    // Provisional: it is set back to false at the end if no row survives.
    roster.readable = true;

    const QJsonArray rows = document.array();
    const QList<int> lines = row_lines(text);
    QSet<QString> names;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const int line = i < lines.size() ? lines[i] : 0;
        // Once an error sets this it stays set for the row, and later warnings do not clear it.
        // The checks can therefore go on and report several problems of one row before it is
        // dropped.
        bool skip = false;
        auto report = [&](Problem::Level level, const char* code, const QString& reason) {
            roster.problems.append({level, file, number, line, QString::fromLatin1(code), reason});
            skip = skip || level == Problem::Level::Error;
        };
        const auto error_here = [&](const char* code, const QString& reason) {
            report(Problem::Level::Error, code, reason + QStringLiteral("; the row is left out"));
        };
        if (!rows[i].isObject()) {
            error_here("roster-row", QStringLiteral("a row is an object of text fields"));
            continue;
        }
        const QJsonObject row = rows[i].toObject();
        for (const QString& key : REQUIRED) {
            if (!row.value(key).isString())
                error_here("roster-field", row.contains(key) ? QStringLiteral("the field %1 is not text").arg(key)
                                                             : QStringLiteral("the field %1 is missing").arg(key));
        }
        // The checks below read the required fields as text, so a row that lacks one stops here.
        if (skip)
            continue;
        for (const QString& key : row.keys()) {
            if (!REQUIRED.contains(key) && !CREATOR_FIELDS.contains(key))
                report(Problem::Level::Warning, "roster-field",
                       QStringLiteral("unknown field %1 is ignored (known: %2, %3)")
                           .arg(key, REQUIRED.join(u", "), CREATOR_FIELDS.join(u", ")));
        }
        Character c;
        c.name = row.value(QStringLiteral("name")).toString();
        c.state = row.value(QStringLiteral("state")).toString();
        c.dialogue = row.value(QStringLiteral("dialogue")).toString();
        c.image = row.value(QStringLiteral("image")).toString();
        if (const QString problem = name_problem(c.name); !problem.isEmpty())
            error_here("roster-name", problem);
        else if (names.contains(c.name))
            error_here("roster-duplicate", QStringLiteral("the name %1 is already a row above").arg(c.name));
        if (!STATES.contains(c.state))
            error_here("roster-state",
                       QStringLiteral("the state %1 is none of %2").arg(c.state, STATES.join(QStringLiteral(", "))));
        // A script that is not there yet still leaves a contact to list; the
        // conversation says what is missing when it is opened.
        if (QString problem = chapter_check::problem(c.dialogue, asset_root_dir); problem.startsWith("there is no"))
            report(Problem::Level::Warning, "roster-dialogue", problem);
        else if (!problem.isEmpty())
            error_here("roster-dialogue", problem);
        if (const QString problem = file_problem(c.image, asset_root_dir); !problem.isEmpty())
            report(Problem::Level::Warning, "roster-image", problem + QStringLiteral("; the chat shows no picture"));

        int card_fields = 0;
        // Counts the fields that hold text, so one of another type counts as missing: three texts
        // and a number give 3 and an error, while four numbers give 0 and the row passes as one
        // without a card.
        for (const QString& key : CREATOR_FIELDS)
            card_fields += row.value(key).isString();
        if (card_fields == CREATOR_FIELDS.size()) {
            c.creator = CreatorCard{row.value(CREATOR_FIELDS[0]).toString(), row.value(CREATOR_FIELDS[1]).toString(),
                                    row.value(CREATOR_FIELDS[2]).toString(), row.value(CREATOR_FIELDS[3]).toString()};
            for (const QString& banner : {c.creator->discovery_banner, c.creator->creator_banner})
                if (const QString problem = file_problem(banner, asset_root_dir); !problem.isEmpty())
                    report(Problem::Level::Warning, "roster-image",
                           problem + QStringLiteral("; the creator app shows no banner"));
        } else if (card_fields > 0) {
            error_here("roster-field", QStringLiteral("a creator row has all four fields %1, or none")
                                           .arg(CREATOR_FIELDS.join(QStringLiteral(", "))));
        } else if (util_dialogue::is_rosedrop_chat(c.name)) {
            report(Problem::Level::Warning, "roster-field",
                   QStringLiteral("the creator %1 has no card (%2): the creator app shows it blank")
                       .arg(c.name, CREATOR_FIELDS.join(QStringLiteral(", "))));
        }
        if (skip)
            continue;
        // Only kept rows enter the set, so a later row may use the name of one that was left out.
        names.insert(c.name);
        roster.characters.append(std::move(c));
    }
    // Nobody to talk to is an empty phone, not a story.
    if (roster.characters.isEmpty()) {
        // An empty array ends here too. Problems already reported for single rows stay in the list
        // ahead of this one.
        roster.readable = false;
        roster.problems.append({Problem::Level::Error, file, 0, 0, QStringLiteral("roster-unreadable"),
                                QStringLiteral("no row of the roster can run")});
    }
    return roster;
}

Roster read(const QString& asset_root_dir) {
    const QString path = QDir(asset_root_dir).filePath(QLatin1String(RELATIVE_PATH));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A default roster has `readable` false, which is what tells the caller that there is
        // nothing to run.
        Roster roster;
        roster.problems.append({Problem::Level::Error, path, 0, 0, QStringLiteral("roster-unreadable"),
                                file.exists() ? QStringLiteral("cannot be read (%1)").arg(file.errorString())
                                              : QStringLiteral("there is no roster file")});
        return roster;
    }
    return parse(file.readAll(), path, asset_root_dir);
}

QStringList names(const QList<Character>& characters, bool include_dev_chars) {
    QStringList out;
    for (const Character& character : characters) {
        if (include_dev_chars || !character.name.startsWith(QLatin1String("dev_")))
            out.append(character.name);
    }
    return out;
}

QString speaker_picture(const QList<Character>& characters, const QString& speaker) {
    // Lower-cased before capitalizing, as the row names are below, so both sides go through the
    // same steps whatever case the script uses.
    const QString wanted = util_dialogue::display_capitalize(speaker.trimmed().toLower());
    if (wanted.isEmpty())
        return {};
    for (const Character& character : characters) {
        const QString chat = character.name.toLower();
        // Has to come before the trimming, which takes the group_ prefix off and would let a group
        // match as a speaker. Other rows with a dev_ prefix stay in the search.
        if (chat.startsWith(QLatin1String("group_")) || chat.startsWith(QLatin1String("dev_group_")))
            continue;
        const QString shown = util_dialogue::display_capitalize(
            util_dialogue::chat_trim_rosedrop_prefix(util_dialogue::chat_trim_affixes(chat)));
        // The first match ends the search even if its image is empty; a later row of the same
        // shown name is not tried.
        if (shown.compare(wanted, Qt::CaseInsensitive) == 0)
            return character.image;
    }
    return {};
}

}  // namespace core::roster
