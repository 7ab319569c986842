/*
 * Works on PO entries as raw text: it searches, flags and rewrites them, reads their fields, and
 * derives locales from file names and headers. extract_data_from_entry is the parser, and
 * clean_header_paths uses it to learn which source files are still referenced.
 * entry_set_translation leaves quoting and line breaks to format_string_for_po. The entry edits
 * return new text, while clean_header_paths also takes the header out of the caller's list.
 */
#include "core/locale/util_gettext.h"

#include "core/util/util_misc.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/translation_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace util_gettext {
namespace {

const QString FUZZY_FLAG = QStringLiteral("#, fuzzy");

// The text of a keyword line: from the quote right after the keyword and its
// blanks to the last quote on the line.
QString keyword_text(const QString& line, qsizetype keyword_length) {
    // For msgid "a" with a keyword length of 5, start moves to the quote at 6, the last quote is
    // at 8, and the one character between them is returned. Escapes stay as written.
    qsizetype start = keyword_length;
    while (start < line.size() && (line[start] == QLatin1Char(' ') || line[start] == QLatin1Char('\t')))
        ++start;
    if (start >= line.size() || line[start] != QLatin1Char('"'))
        return {};
    const qsizetype end = line.lastIndexOf(QLatin1Char('"'));
    // A lone quote is both first and last, so it gives empty text.
    return end > start ? line.mid(start + 1, end - start - 1) : QString();
}

QString quoted_text(const QString& line) {
    const qsizetype start = line.indexOf(QLatin1Char('"'));
    const qsizetype end = line.lastIndexOf(QLatin1Char('"'));
    return end > start ? line.mid(start + 1, end - start - 1) : QString();
}

QString read_language_header(const QString& readable_path, const QString& shown_path) {
    QFile file(readable_path);
    if (readable_path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        platform::log::error(QStringLiteral("Could not open PO file: ") + shown_path);
        return {};
    }
    QTextStream stream(&file);
    // The colon right after the word keeps the Language-Team line from matching.
    const QString marker = QStringLiteral("\"Language: ");
    QString line;
    while (stream.readLineInto(&line)) {
        if (!line.startsWith(marker))
            continue;
        // The file holds a backslash and an n as two characters before the closing quote, so three
        // are chopped: "Language: de\n" leaves de once trimmed.
        QString value = line.mid(line.indexOf(QLatin1Char(':')) + 1);
        if (value.endsWith(QLatin1String("\\n\"")))
            value.chop(3);
        else if (value.endsWith(QLatin1Char('"')))
            value.chop(1);
        return value.trimmed();
    }
    platform::log::error(QStringLiteral("Could not get locale from po file: ") + shown_path);
    return {};
}

}  // namespace

// The items a and b give the pattern msgid\s*"(a|b), which matches only right after the opening
// quote, so an item has to begin the msgid unless it carries its own wildcard. An empty list
// matches any entry with a quoted msgid.
bool entry_msgid_contains_string(const QString& entry, const QStringList& string_list) {
    // The items are patterns on purpose: callers pass alternatives and anchors.
    const QRegularExpression pattern(QStringLiteral("msgid\\s*\"(") + string_list.join(QLatin1Char('|')) +
                                     QLatin1Char(')'));
    return pattern.match(entry).hasMatch();
}

QString entry_set_fuzzy(const QString& entry, bool fuzzy) {
    QStringList kept;
    bool marked = false;
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
        const bool is_fuzzy_line = line.startsWith(FUZZY_FLAG);
        if (is_fuzzy_line)
            marked = true;
        if (!fuzzy && is_fuzzy_line)
            continue;
        // The flag goes in before the first line that is not a reference: a reference line
        // followed by a msgid line gets it between the two. Once marked is set, no second flag is
        // added.
        if (fuzzy && !marked && !line.startsWith(QLatin1String("#: "))) {
            kept.append(FUZZY_FLAG);
            marked = true;
        }
        kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

QString entry_set_translation(const QString& entry, const QString& translation) {
    const qsizetype at = entry.indexOf(QLatin1String("msgstr \""));
    if (at < 0)
        return entry;
    // Seven characters keep msgstr and its blank; the formatted text brings its own quotes.
    // Everything from the old opening quote on is replaced, so old continuation lines go too.
    return entry.left(at + 7) + format_string_for_po(translation);
}

QString clean_header_paths(QStringList& entries) {
    if (entries.isEmpty())
        return {};
    // The header has to be the first item. It is removed from the caller's list, so a second call
    // on the same list would treat a real entry as the header.
    const QString header = entries.takeFirst();
    const QString prefix = QLatin1String(platform::paths::ASSET_PREFIX);
    QSet<QString> used;
    for (const QString& entry : entries) {
        const QVariantMap data = extract_data_from_entry(entry);
        // References are stored without the asset prefix but header lines carry it, so it is added
        // here to make the two comparable.
        if (data.contains(QStringLiteral("path")))
            used.insert(prefix + data.value(QStringLiteral("path")).toString());
    }
    const QString source_line_start = QStringLiteral("# ") + prefix;
    QStringList kept;
    for (const QString& line : header.split(QLatin1Char('\n'))) {
        if (line.startsWith(source_line_start)) {
            QString path = line.trimmed();
            // Dropping the # and the blank leaves the prefixed path. A header line that names a
            // source is dropped when no entry refers to it; other header lines stay as they are.
            path = path.mid(1).trimmed();
            if (!used.contains(path))
                continue;
        }
        kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

// Without a runner the real msginit is started; a given runner receives the whole command as one
// string. Either way, exit code 0 means installed.
bool is_gettext_installed(const CommandRunner& run) {
    QStringList output;
    const int code =
        run ? run(QStringLiteral("msginit --version"), output)
            : util_misc::execute_command(QStringLiteral("msginit"), {QStringLiteral("--version")}, &output);
    if (code == 0) {
        platform::log::write(platform::log::Stream::Out, QStringLiteral("found gettext installation"));
        return true;
    }
    platform::log::write(
        platform::log::Stream::Out,
        QStringLiteral("gettext check returned exit code: %1 %2").arg(code).arg(output.join(QLatin1Char(' '))));
    return false;
}

QVariantMap extract_data_from_entry(const QString& entry) {
    // Remembers which field a bare quoted line continues: msgid "" followed by "ab" and "cd"
    // collects abcd. Quoted lines before the first msgid or msgstr are ignored.
    enum class Reading { None, Id, Str };
    Reading reading = Reading::None;
    QString msgid;
    QString msgstr;
    QStringList comments;
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("#. "))) {
            comments.append(line.mid(3));
        } else if (line.startsWith(QLatin1String("msgid "))) {
            reading = Reading::Id;
            msgid += keyword_text(line, 5);
        } else if (line.startsWith(QLatin1String("msgstr "))) {
            reading = Reading::Str;
            msgstr += keyword_text(line, 6);
        } else if (line.startsWith(QLatin1Char('"'))) {
            if (reading == Reading::Id)
                msgid += quoted_text(line);
            else if (reading == Reading::Str)
                msgstr += quoted_text(line);
        }
    }
    // msgid, msgstr and is_fuzzy are always set, while comment, msgctxt and path appear only when
    // they have text, so callers test for those keys. The texts keep their PO escapes.
    QVariantMap data;
    data.insert(QStringLiteral("msgid"), msgid);
    data.insert(QStringLiteral("msgstr"), msgstr);
    if (!comments.isEmpty())
        data.insert(QStringLiteral("comment"), comments.join(QLatin1Char('\n')));

    static const QRegularExpression context_pattern(QStringLiteral("msgctxt\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch context = context_pattern.match(entry);
    if (context.hasMatch() && !context.captured(1).isEmpty())
        data.insert(QStringLiteral("msgctxt"), context.captured(1));

    // Blanks only, so an empty reference line does not take the next line.
    static const QRegularExpression reference_pattern(QStringLiteral("#:[ \\t]*([^\\n]*)"));
    // Only the first reference line is read, and the rest of that line is taken whole as the path.
    const QRegularExpressionMatch reference = reference_pattern.match(entry);
    if (reference.hasMatch()) {
        const QString path = reference.captured(1);
        if (!path.trimmed().isEmpty())
            data.insert(QStringLiteral("path"), path);
    }

    static const QRegularExpression fuzzy_pattern(QStringLiteral("#,\\s*fuzzy"));
    data.insert(QStringLiteral("is_fuzzy"), fuzzy_pattern.match(entry).hasMatch());
    return data;
}

QString format_string_for_po(const QString& input_string) {
    if (input_string.isEmpty())
        return QStringLiteral("\"\"");
    // Takes in any backslashes before a quote, so a plain quote and an already escaped one both
    // end up with exactly one backslash.
    static const QRegularExpression quote_with_escapes(QStringLiteral("\\\\*\""));
    QString text = input_string;
    text.replace(quote_with_escapes, QStringLiteral("\\\""));
    // Real line feeds become the two-character escape first, so the split below treats both forms
    // alike.
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QStringList pieces = text.split(QLatin1String("\\n"));
    QString result;
    // Text of several lines opens with an empty string on the msgstr line: a and b on two lines
    // become "", then "a\n", then "b".
    if (pieces.size() > 1)
        result = QStringLiteral("\"\"\n");
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i == pieces.size() - 1;
        // Text that ends in a line feed leaves an empty last piece, which would only add a
        // needless "" line.
        if (last && pieces[i].isEmpty())
            continue;
        result += QLatin1Char('"') + pieces[i];
        result += last ? QStringLiteral("\"") : QStringLiteral("\\n\"\n");
    }
    return result;
}

QString get_pofile_locale(const QString& po_file_name) {
    // Accepts a bare language code only: game_de.po gives the name for de, while game_zh_Hans.po
    // does not match, logs an error and falls back to English.
    static const QRegularExpression pattern(QStringLiteral("_([a-z]{2,3})\\.po$"));
    const QRegularExpressionMatch match = pattern.match(po_file_name);
    if (match.hasMatch())
        return platform::TranslationServer::language_name(match.captured(1));
    platform::log::error(QStringLiteral("Could not extract language code from PO file name: ") + po_file_name);
    return QStringLiteral("English");
}

QString get_locale_from_po(const QString& file_name) {
    // A bare file name is looked up among the localization assets. The asset path, not the
    // resolved one, is what a log line shows.
    const QString path = platform::paths::is_asset_path(file_name)
                             ? file_name
                             : platform::paths::asset(QStringLiteral("assets/localization/") + file_name);
    return read_language_header(platform::paths::resolve_asset(path), path);
}

QString get_locale_from_po_file(const QString& file_path) {
    return read_language_header(file_path, file_path);
}

QString get_locale_from_filename(const QString& po_file_name) {
    // After the language come an optional script, country and variant, in that order, told apart
    // by their capitals: game_zh_Hans_TW.po gives zh_Hans_TW. A name that does not fit gives empty
    // text and logs nothing.
    static const QRegularExpression pattern(
        QStringLiteral("_([a-z]{2,3}(?:_[A-Z][a-z]{3})?(?:_[A-Z]{2})?(?:_[A-Z0-9_]+)?)\\.po$"));
    const QRegularExpressionMatch match = pattern.match(po_file_name);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString get_compact_locale_name(const QString& locale_code) {
    const QStringList parts = locale_code.split(QLatin1Char('_'));
    // Only the language part is translated into a name; the others follow as codes, so zh_Hans_TW
    // ends in (Hans) (TW).
    QString name = platform::TranslationServer::language_name(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i)
        name += QStringLiteral(" (") + parts[i] + QLatin1Char(')');
    return name;
}

QString get_full_locale_name(const QString& locale_code) {
    return platform::TranslationServer::locale_name(locale_code);
}

QStringList get_project_locales() {
    return get_project_locales(platform::TranslationServer::instance());
}

QStringList get_project_locales(const platform::TranslationServer& server) {
    QStringList locales = server.loaded_locales();
    // English is listed even when the server has no catalogue loaded for it; the next step removes
    // the duplicate when it has. Sorting makes the order independent of loading.
    locales.append(QStringLiteral("en"));
    locales.removeDuplicates();
    locales.sort();
    return locales;
}

}  // namespace util_gettext
