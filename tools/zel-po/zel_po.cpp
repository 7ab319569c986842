/*
 * Carries out the commands that count, check and edit PO catalogues. run() reads the options
 * before the command word, settles the asset root and hands the remaining words to one command
 * function, which splits them with split_arguments(). Commands that work on entries load each file
 * with load_catalogue() and use the parsed entries beside the raw bytes they were read from. Those
 * that edit build the new text in memory and give it to save() only when it is complete. Each
 * command's return value is the exit code of the program.
 */
#include "zel_po.h"

#include "core/locale/util_gettext.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <optional>

namespace zel_po {
namespace {

// Both codes are also spelled out at the end of help_text(), so the two places have to change
// together.
constexpr int FAILED = 1;
constexpr int USAGE = 2;

// Returns the exit code so that a caller can report and leave in one statement.
int usage_error(const QString& message) {
    platform::log::write(platform::log::Stream::Err,
                         QStringLiteral("zel-po: ") + message + QStringLiteral(" (see zel-po --help)"));
    return USAGE;
}

// For a command line that was well formed but whose work could not be done, hence no pointer to
// the help.
int failure(const QString& message) {
    platform::log::write(platform::log::Stream::Err, QStringLiteral("zel-po: ") + message);
    return FAILED;
}

// The options of one command after the command word: flags, valued options
// and the remaining positional arguments.
struct Arguments {
    QStringList positional;
    // One value per option name: when an option is given twice, the later value replaces the
    // earlier one.
    QMap<QString, QString> values;
    QStringList flags;
};

// VALUED and FLAGS hold option names without their dashes. Options may stand before, between or
// after the positional arguments. ERROR is set only when nothing is returned.
std::optional<Arguments> split_arguments(const QStringList& arguments, const QStringList& valued,
                                         const QStringList& flags, QString& error) {
    Arguments result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Everything after a bare "--" is positional, which lets a message id or a translation
        // begin with two dashes.
        if (argument == QLatin1String("--")) {
            result.positional += arguments.mid(i + 1);
            break;
        }
        // A word with a single dash counts as positional here, so a translation such as "-5" needs
        // no special care.
        if (!argument.startsWith(QLatin1String("--")) || argument.size() == 2) {
            result.positional.append(argument);
            continue;
        }
        QString name = argument.mid(2);
        QString value;
        // Only the first equals sign divides name and value: --context=a=b gives the name
        // "context" and the value "a=b".
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool inline_value = equals >= 0;
        if (inline_value) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        }
        if (valued.contains(name)) {
            if (!inline_value) {
                if (i + 1 >= arguments.size()) {
                    error = QStringLiteral("--%1 needs a value").arg(name);
                    return std::nullopt;
                }
                // The next word is taken whatever it looks like, even if it starts with dashes,
                // and the loop then skips it.
                value = arguments[++i];
            }
            result.values.insert(name, value);
        } else if (flags.contains(name) && !inline_value) {
            result.flags.append(name);
        } else {
            // A flag written with a value, such as --keep-fuzzy=1, ends up here too, since flags
            // take none.
            error = QStringLiteral("unknown option --%1").arg(name);
            return std::nullopt;
        }
    }
    return result;
}

// An id or context as the catalogue writes it, for messages.
QString po_escaped(const QString& text) {
    QString result;
    for (const QChar c : text) {
        // One pass over the characters means that a backslash added for a quote or a line break is
        // not escaped a second time.
        switch (c.unicode()) {
            case '\\':
                result += QStringLiteral("\\\\");
                break;
            case '"':
                result += QStringLiteral("\\\"");
                break;
            case '\n':
                result += QStringLiteral("\\n");
                break;
            case '\t':
                result += QStringLiteral("\\t");
                break;
            default:
                result += c;
        }
    }
    return result;
}

// One catalogue as a command works on it: its bytes and the entries the
// game's reader finds in them.
struct Catalogue {
    QString path;
    // The line numbers in the document count lines of exactly these bytes, so the two must stay a
    // pair; commands edit a copy.
    QByteArray text;
    platform::PoDocument document;
};

// Loads a catalogue for a command, or says in one line why it cannot. The
// game's reader decides what the entries are, so the tools never see other
// entries than the game (nor pass a file the game would refuse).
std::optional<Catalogue> load_catalogue(const QString& path, QString& error) {
    const QFileInfo info(path);
    Catalogue catalogue;
    catalogue.path = path;
    // isFile() refuses a folder before any reading is tried. On failure ERROR holds the whole
    // message, file name included, ready for failure().
    if (!info.isFile() || !info.isReadable() || !platform::read_file(path, &catalogue.text)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    QString why;
    auto document = platform::PoDocument::parse(catalogue.text, &why);
    if (!document) {
        error = path + QStringLiteral(": ") + why;
        return std::nullopt;
    }
    catalogue.document = std::move(*document);
    return catalogue;
}

// Reports a failed write itself, so callers return FAILED without a message of their own.
bool save(const QString& path, const QByteArray& text) {
    QString why;
    if (platform::write_file_atomic(path, text, &why))
        return true;
    platform::log::write(platform::log::Stream::Err, QStringLiteral("zel-po: cannot write %1: %2").arg(path, why));
    return false;
}

// The entries a translator works on: all but the header.
QList<const platform::PoEntry*> messages(const platform::PoDocument& document) {
    // The pointers lead into document.entries, so the document has to outlive the list and its
    // entries must not be changed meanwhile.
    QList<const platform::PoEntry*> result;
    for (const platform::PoEntry& entry : document.entries) {
        if (!entry.header)
            result.append(&entry);
    }
    return result;
}

// Where a line's English stands. A line of a script is looked up by its key
// ("alice_chapter_1._.d33e2f19814c"), and its words are in the extracted
// comment, speaker first; every other entry's msgid is the English itself.
bool is_keyed(const platform::PoEntry& entry) {
    // The pattern wants a dot with something on both sides and no blanks, so "Hello." and "Wait.
    // What?" are not keys. The comment is required as well, because without one there would be no
    // English to show, and the id is then taken as the text itself.
    static const QRegularExpression key(QStringLiteral(R"(^\S+\.\S+$)"));
    return !entry.comments.isEmpty() && key.match(entry.id).hasMatch();
}

// Keeps the speaker in the comment, so for command_flag_changed() a line that passes to another
// speaker counts as changed.
QString source_text(const platform::PoEntry& entry) {
    return is_keyed(entry) ? entry.comments.join(QLatin1Char('\n')) : entry.id;
}

// The English a player reads: a keyed line's comment without its speaker.
QString shown_source_text(const platform::PoEntry& entry) {
    if (!is_keyed(entry))
        return entry.id;
    QStringList texts;
    // The expression is anchored to the start of the comment, so only the first prefix goes:
    // "Alice: Meet at 5: sharp" becomes "Meet at 5: sharp".
    static const QRegularExpression speaker(QStringLiteral(R"(^[^:\n]{1,40}: )"));
    for (const QString& comment : entry.comments)
        texts.append(QString(comment).remove(speaker));
    return texts.join(QLatin1Char('\n'));
}

// Prints one line per file as it goes; the first file that cannot be loaded ends the command,
// after the lines of the files before it.
int command_fuzzy(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {}, {}, error);
    if (!args)
        return usage_error(error);
    if (args->positional.isEmpty())
        return usage_error(QStringLiteral("fuzzy needs at least one FILE"));
    for (const QString& path : args->positional) {
        const auto catalogue = load_catalogue(path, error);
        if (!catalogue)
            return failure(error);
        const auto entries = messages(catalogue->document);
        // Goes by the flag alone, whereas count() first sets aside entries without a translation,
        // so the two numbers can differ for the same file.
        const auto fuzzy = std::count_if(entries.begin(), entries.end(), [](const auto* e) { return e->fuzzy; });
        platform::log::write(platform::log::Stream::Out,
                             QStringLiteral("%1: %2 fuzzy of %3 entries").arg(path).arg(fuzzy).arg(entries.size()));
    }
    return 0;
}

// Finds the one entry meant, has the new text made from the old bytes and the entry's index, and
// saves it. No match, several matches or an entry with plural forms all end the command before
// anything is written.
int command_set_translation(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {QStringLiteral("context")}, {QStringLiteral("keep-fuzzy")}, error);
    if (!args)
        return usage_error(error);
    if (args->positional.size() != 3)
        return usage_error(QStringLiteral("set-translation needs FILE MSGID TRANSLATION"));
    const QString& path = args->positional[0];
    const QString& msgid = args->positional[1];
    // Kept apart from the value because an empty context is a real choice: --context= takes only
    // entries whose context is empty, while leaving the option out takes entries of any context.
    const bool by_context = args->values.contains(QStringLiteral("context"));
    const QString context = args->values.value(QStringLiteral("context"));
    const auto catalogue = load_catalogue(path, error);
    if (!catalogue)
        return failure(error);

    QList<qsizetype> matches;
    const QList<platform::PoEntry>& entries = catalogue->document.entries;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The header's own id is empty, so skipping it keeps an empty MSGID from overwriting the
        // header.
        if (entries[i].header || entries[i].id != msgid)
            continue;
        if (by_context && entries[i].context != context)
            continue;
        matches.append(i);
    }
    if (matches.isEmpty())
        return failure(QStringLiteral("no entry with msgid \"%1\"%2 in %3")
                           .arg(po_escaped(msgid),
                                by_context ? QStringLiteral(" and msgctxt \"%1\"").arg(po_escaped(context)) : QString(),
                                path));
    // The same id may stand in several contexts, for example "Open" once for a menu and once for a
    // door. The command then asks for --context instead of picking one.
    if (matches.size() > 1)
        return failure(QStringLiteral("%1 entries with msgid \"%2\" in %3; choose one with --context")
                           .arg(matches.size())
                           .arg(po_escaped(msgid), path));

    // The last argument tells whether to clear the fuzzy flag, which happens unless --keep-fuzzy
    // was given.
    const auto written =
        platform::po_with_translation(catalogue->text, catalogue->document, matches.first(), args->positional[2],
                                      !args->flags.contains(QStringLiteral("keep-fuzzy")));
    if (!written)
        return failure(
            QStringLiteral("the entry \"%1\" in %2 has plural forms; edit it by hand").arg(po_escaped(msgid), path));
    if (!save(path, *written))
        return FAILED;
    platform::log::write(platform::log::Stream::Out,
                         QStringLiteral("%1: translation of \"%2\" set").arg(path, po_escaped(msgid)));
    return 0;
}

// Lets clean_header_paths() decide on decoded text which header lines stay, then makes the same
// cuts in the raw lines of the file. Files are handled one after another, so those before a
// failing one have already been written.
int command_clean_header(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {}, {}, error);
    if (!args)
        return usage_error(error);
    if (args->positional.isEmpty())
        return usage_error(QStringLiteral("clean-header needs at least one FILE"));
    for (const QString& path : args->positional) {
        const auto catalogue = load_catalogue(path, error);
        if (!catalogue)
            return failure(error);
        // Splitting at line feeds and joining with them again gives back the same bytes, including
        // carriage returns and a missing last line break.
        const QList<QByteArray> lines = catalogue->text.split('\n');
        const auto block = [&](const platform::PoEntry& entry) {
            return QString::fromUtf8(lines.mid(entry.first_line, entry.end_line - entry.first_line).join('\n'));
        };
        const platform::PoEntry* header = nullptr;
        // The first place is held for the header, wherever the reader lists it; the blocks of the
        // other entries follow.
        QStringList blocks{QString()};
        for (const platform::PoEntry& entry : catalogue->document.entries) {
            if (entry.header)
                header = &entry;
            else
                blocks.append(block(entry));
        }
        qsizetype removed = 0;
        if (header) {
            blocks.first() = block(*header);
            const QStringList before = blocks.first().split(QLatin1Char('\n'));
            const QStringList kept = util_gettext::clean_header_paths(blocks).split(QLatin1Char('\n'));
            // The cleaned header is the old one less some lines; drop the same
            // lines from the file and leave every other byte alone.
            QList<QByteArray> result = lines.mid(0, header->first_line);
            // Walks both lists together, with k at the next kept line. With before = A, B, C and
            // kept = A, C: A matches, B differs from C and is counted as removed, then C matches.
            // Once kept is used up, the remaining old lines count as removed.
            qsizetype k = 0;
            for (qsizetype i = 0; i < before.size(); ++i) {
                if (k < kept.size() && kept[k] == before[i]) {
                    // Takes the raw line and not the decoded one, so the bytes of a kept line do
                    // not pass through a conversion.
                    result.append(lines[header->first_line + i]);
                    ++k;
                } else {
                    ++removed;
                }
            }
            result += lines.mid(header->end_line);
            // With nothing to remove the file is not written at all. A catalogue without a header
            // also reports 0.
            if (removed > 0 && !save(path, result.join('\n')))
                return FAILED;
        }
        platform::log::write(platform::log::Stream::Out,
                             QStringLiteral("%1: %2 unused source-file lines removed").arg(path).arg(removed));
    }
    return 0;
}

// The packaged catalogues (every .po under assets/localization_export, as
// the game finds them), in a fixed order.
QStringList packaged_catalogues() {
    // A missing or empty folder gives an empty list, which stats and check report as a failure
    // instead of an empty result.
    const QString dir =
        platform::paths::resolve_asset(platform::paths::asset(QStringLiteral("assets/localization_export")));
    QStringList paths;
    QDirIterator it(dir, {QStringLiteral("*.po")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    return paths;
}

// The files a command reads: those named, or every packaged catalogue.
QStringList files_or_packaged(const QStringList& named) {
    return named.isEmpty() ? packaged_catalogues() : named;
}

// Tries the header's Language field, then the locale in the file name, then the bare file name, so
// there is a name to group by even without a header. stats adds up files under it and check looks
// for the glossary file of that name.
QString language_of(const Catalogue& catalogue) {
    for (const platform::PoEntry& entry : catalogue.document.entries) {
        if (!entry.header)
            continue;
        // The field must start a line, so "X-Language:" does not match. Only blanks and tabs are
        // skipped after the colon; skipping line breaks too would make an empty field return the
        // next header line.
        static const QRegularExpression language(QStringLiteral(R"((?:^|\n)Language:[ \t]*([^\n]*))"));
        const QString code = language.match(entry.str).captured(1).trimmed();
        if (!code.isEmpty())
            return code;
    }
    const QString from_name = util_gettext::get_locale_from_filename(QFileInfo(catalogue.path).fileName());
    return from_name.isEmpty() ? QFileInfo(catalogue.path).completeBaseName() : from_name;
}

// The sums for one language over all its files. translated, untranslated and fuzzy exclude each
// other and add up to the total; changed is a part of fuzzy, and obsolete stands outside the
// total. With 7 translated, 1 untranslated and 2 fuzzy, one of them changed, the total is 10.
struct Counts {
    QStringList files;
    int translated = 0;
    int untranslated = 0;
    int fuzzy = 0;
    int changed = 0;  // fuzzy because the English changed since it was translated
    int obsolete = 0;
};

void count(const Catalogue& catalogue, Counts& counts) {
    counts.files.append(catalogue.path);
    counts.obsolete += static_cast<int>(catalogue.document.obsolete);
    for (const platform::PoEntry* entry : messages(catalogue.document)) {
        // This test comes first, so a fuzzy entry that has no translation counts as untranslated.
        if (!entry->translated) {
            ++counts.untranslated;
        } else if (entry->fuzzy) {
            ++counts.fuzzy;
            if (entry->has_previous_id)
                ++counts.changed;
        } else {
            ++counts.translated;
        }
    }
}

// Loads and counts every file before printing, so a catalogue that cannot be loaded leaves no
// partial table or broken JSON on the output.
int command_stats(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {QStringLiteral("format")}, {}, error);
    if (!args)
        return usage_error(error);
    const QString format = args->values.value(QStringLiteral("format"), QStringLiteral("text"));
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        return usage_error(QStringLiteral("--format is text or json, not %1").arg(format));
    const QStringList paths = files_or_packaged(args->positional);
    if (paths.isEmpty())
        return failure(QStringLiteral("no catalogues under %1").arg(platform::paths::asset_root()));
    // The map keeps the languages sorted, which fixes the order of the rows. Asking for a new
    // language creates its counts at zero, and further files of that language add to them.
    QMap<QString, Counts> by_language;
    for (const QString& path : paths) {
        const auto catalogue = load_catalogue(path, error);
        if (!catalogue)
            return failure(error);
        count(*catalogue, by_language[language_of(*catalogue)]);
    }
    if (format == QLatin1String("json")) {
        QJsonArray languages;
        for (auto it = by_language.cbegin(); it != by_language.cend(); ++it) {
            const Counts& c = it.value();
            languages.append(QJsonObject{
                {QStringLiteral("language"), it.key()},
                {QStringLiteral("files"), QJsonArray::fromStringList(c.files)},
                {QStringLiteral("translated"), c.translated},
                {QStringLiteral("untranslated"), c.untranslated},
                {QStringLiteral("fuzzy"), c.fuzzy},
                {QStringLiteral("changed"), c.changed},
                {QStringLiteral("obsolete"), c.obsolete},
                {QStringLiteral("total"), c.translated + c.untranslated + c.fuzzy},
            });
        }
        platform::log::write(platform::log::Stream::Out,
                             QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("languages"), languages}})
                                                   .toJson(QJsonDocument::Indented)
                                                   .trimmed()));
        return 0;
    }
    // Lays out one table row: 8 columns for the language and 2 + 12 for each number, so six
    // numbers give 8 + 6 * 14 = 92 columns. Longer text is not cut and pushes the rest to the
    // right.
    const auto row = [](const QString& language, const QStringList& numbers) {
        QString line = language.leftJustified(8);
        for (const QString& n : numbers)
            line += QLatin1String("  ") + n.rightJustified(12);
        return line;
    };
    platform::log::write(platform::log::Stream::Out,
                         row(QStringLiteral("language"),
                             {QStringLiteral("translated"), QStringLiteral("untranslated"), QStringLiteral("fuzzy"),
                              QStringLiteral("changed"), QStringLiteral("obsolete"), QStringLiteral("total")}));
    for (auto it = by_language.cbegin(); it != by_language.cend(); ++it) {
        const Counts& c = it.value();
        platform::log::write(
            platform::log::Stream::Out,
            row(it.key(), {QString::number(c.translated), QString::number(c.untranslated), QString::number(c.fuzzy),
                           QString::number(c.changed), QString::number(c.obsolete),
                           QString::number(c.translated + c.untranslated + c.fuzzy)}));
    }
    return 0;
}

// The placeholders of a text that the game fills in: Qt's %1 to %9, printf's
// %d, %s, %.2f..., and {name}. A "%%" is a written percent sign, and a
// percent sign before a blank ("50 %") is prose.
QSet<QString> placeholders(const QString& text) {
    // "%%" comes first so that it is used up as a pair: in "%%d" the second sign would otherwise
    // start a "%d". printf's blank flag is left out of the flag characters, or "50 % discount"
    // would be read as "% d".
    static const QRegularExpression pattern(QStringLiteral(
        R"(%%|%[1-9]|%[-+#0]*[0-9]*(?:\.[0-9]+)?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGcsp]|\{[A-Za-z_][A-Za-z0-9_]*\})"));
    // A set, so neither order nor repetition matters: "%1 of %2" and "%2: %1, %1" hold the same
    // placeholders. They are compared as written, so "%.2f" and "%f" are different.
    QSet<QString> found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QString match = it.next().captured();
        if (match != QLatin1String("%%"))
            found.insert(match);
    }
    return found;
}

// A QSet has no fixed order; sorting keeps the messages the same from run to run.
QString sorted_list(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(QStringLiteral(", "));
}

// A glossary: the English names and terms of the story with the one
// translation a language gives each (in the forms its grammar needs).
struct Term {
    QString english;
    QStringList translations;    // its forms, any of which will do
    QRegularExpression pattern;  // the English as a whole word

    // Looks for a form anywhere in the text and ignores case, so the form "Schule" is also found
    // in "Schulen" or "Grundschule".
    bool found_in(const QString& text) const {
        return std::any_of(translations.begin(), translations.end(),
                           [&](const QString& form) { return text.contains(form, Qt::CaseInsensitive); });
    }
};

// A language without a glossary file gets an empty list and so no warnings. Nothing is returned
// only when the file exists but cannot be loaded, with the reason in ERROR.
std::optional<QList<Term>> load_glossary(const QString& dir, const QString& language, QString& error) {
    const QString path = QDir(dir).filePath(language + QStringLiteral(".po"));
    if (!QFileInfo::exists(path))
        return QList<Term>{};
    const auto glossary = load_catalogue(path, error);
    if (!glossary)
        return std::nullopt;
    QList<Term> terms;
    for (const platform::PoEntry* entry : messages(glossary->document)) {
        // A term whose translation is missing or still in doubt is not demanded of the catalogues.
        if (!entry->translated || entry->fuzzy)
            continue;
        // The translation lists its forms between bars: "Haus|Hauses" gives two. The English is
        // escaped, so a dot in it means a dot, and it is matched with case and as a whole word:
        // the name "Will" is not found in "will" or "Willow".
        terms.append({entry->id, entry->str.split(QLatin1Char('|'), Qt::SkipEmptyParts),
                      QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(entry->id) +
                                         QStringLiteral("\\b"))});
    }
    return terms;
}

// Compares the placeholders of each shown translation with those of its English and, given a
// glossary, looks for the agreed terms. Findings go to the output stream and the check goes on;
// only a file that cannot be loaded stops it.
int command_check(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {QStringLiteral("glossary")}, {}, error);
    if (!args)
        return usage_error(error);
    const QString glossary_dir = args->values.value(QStringLiteral("glossary"));
    // An option given with an empty value fails here too, so further down an empty folder name can
    // only mean that no glossary was asked for.
    if (args->values.contains(QStringLiteral("glossary")) && !QFileInfo(glossary_dir).isDir())
        return failure(QStringLiteral("no glossary folder %1").arg(glossary_dir));
    const QStringList paths = files_or_packaged(args->positional);
    if (paths.isEmpty())
        return failure(QStringLiteral("no catalogues under %1").arg(platform::paths::asset_root()));
    int errors = 0;
    int warnings = 0;
    for (const QString& path : paths) {
        const auto catalogue = load_catalogue(path, error);
        if (!catalogue)
            return failure(error);
        QList<Term> terms;
        if (!glossary_dir.isEmpty()) {
            // The glossary depends on the language, so it is loaded for each catalogue rather than
            // once for the run.
            const auto loaded = load_glossary(glossary_dir, language_of(*catalogue), error);
            if (!loaded)
                return failure(error);
            terms = *loaded;
        }
        for (const platform::PoEntry* entry : messages(catalogue->document)) {
            // Only what the game shows: an untranslated or fuzzy entry shows
            // the English.
            if (!entry->translated || entry->fuzzy)
                continue;
            // The reader counts lines from 0 and people from 1. A negative str_first gives no line
            // for the translation, so the message points to the start of the entry.
            const qsizetype line = (entry->str_first >= 0 ? entry->str_first : entry->first_line) + 1;
            const QString where = QStringLiteral("%1:%2: ").arg(path).arg(line);
            // The speaker is taken off because the translation does not repeat it; otherwise the
            // name in front of a line could be demanded as a glossary term.
            const QString english = shown_source_text(*entry);
            const QSet<QString> wanted = placeholders(english);
            const QSet<QString> given = placeholders(entry->str);
            // Counts one error per entry even if both kinds of problem occur: for the English "%1"
            // and the translation "%2" the message says that it lacks %1 and has %2.
            if (wanted != given) {
                ++errors;
                QStringList problems;
                if (const QSet<QString> lacks = wanted - given; !lacks.isEmpty())
                    problems.append(QStringLiteral("lacks %1").arg(sorted_list(lacks)));
                if (const QSet<QString> extra = given - wanted; !extra.isEmpty())
                    problems.append(QStringLiteral("has %1, which the English has not").arg(sorted_list(extra)));
                platform::log::write(platform::log::Stream::Out,
                                     where + QStringLiteral("error: the translation of \"%1\" %2")
                                                 .arg(po_escaped(entry->id), problems.join(QStringLiteral(" and "))));
            }
            for (const Term& term : terms) {
                // One of the forms is enough. A term missing from the translation may be a fair
                // choice of words, so it is only a warning and does not change the exit code.
                if (term.pattern.match(english).hasMatch() && !term.found_in(entry->str)) {
                    ++warnings;
                    platform::log::write(
                        platform::log::Stream::Out,
                        where + QStringLiteral("warning: the translation of \"%1\" does not say \"%2\" for \"%3\"")
                                    .arg(po_escaped(entry->id), term.translations.join(QStringLiteral("\" or \"")),
                                         term.english));
                }
            }
        }
    }
    platform::log::write(
        platform::log::Stream::Out,
        QStringLiteral("%1 catalogues checked: %2 errors, %3 warnings").arg(paths.size()).arg(errors).arg(warnings));
    return errors > 0 ? FAILED : 0;
}

// Pairs the entries of both files by context and id and marks those whose English differs. An
// entry whose id is its English has the same text on both sides whenever it is paired, so the
// differences show in keyed lines, whose words stand in the comment.
int command_flag_changed(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {}, {}, error);
    if (!args)
        return usage_error(error);
    if (args->positional.size() != 2)
        return usage_error(QStringLiteral("flag-changed needs BEFORE FILE"));
    const auto before = load_catalogue(args->positional[0], error);
    if (!before)
        return failure(error);
    const auto after = load_catalogue(args->positional[1], error);
    if (!after)
        return failure(error);
    QHash<QString, QString> old_english;
    for (const platform::PoEntry* entry : messages(before->document)) {
        // Joins context and id with the character gettext itself uses between them. An entry
        // without a context gets that character as its context, which keeps it apart from one
        // whose context is empty. The key built in the loop below must have the same form, or
        // nothing would be found.
        const QString key = (entry->has_context ? entry->context : QStringLiteral("\x04")) + QChar(4) + entry->id;
        old_english.insert(key, source_text(*entry));
    }
    QByteArray text = after->text;
    int marked = 0;
    // From the end, so that the lines of the entries still to mark stay
    // where the reader found them.
    const QList<platform::PoEntry>& entries = after->document.entries;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const platform::PoEntry& entry = entries[i];
        // An entry that is already fuzzy is left alone and keeps the previous English it may carry
        // from an earlier change.
        if (entry.header || entry.fuzzy || !entry.translated)
            continue;
        const QString key = (entry.has_context ? entry.context : QStringLiteral("\x04")) + QChar(4) + entry.id;
        const auto old = old_english.constFind(key);
        // An entry that BEFORE does not have is new rather than changed, so its translation stays
        // as it is.
        if (old == old_english.cend() || *old == source_text(entry))
            continue;
        // Each round edits the text of the round before, while the document still describes the
        // text as it was loaded.
        text = platform::po_marked_fuzzy(text, after->document, i, *old);
        ++marked;
    }
    if (marked > 0 && !save(after->path, text))
        return FAILED;
    platform::log::write(
        platform::log::Stream::Out,
        QStringLiteral("%1: %2 entries whose English changed marked fuzzy").arg(after->path).arg(marked));
    return 0;
}

// Prints the locale alone on the output stream, so that a script can capture it; errors go to the
// error stream.
int command_locale(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {}, {QStringLiteral("from-name")}, error);
    if (!args)
        return usage_error(error);
    if (args->positional.size() != 1)
        return usage_error(QStringLiteral("locale needs one FILE"));
    const QString& file = args->positional.first();
    if (args->flags.contains(QStringLiteral("from-name"))) {
        const QString code = util_gettext::get_locale_from_filename(QFileInfo(file).fileName());
        if (code.isEmpty())
            return failure(QStringLiteral("no locale code at the end of the file name %1").arg(file));
        platform::log::write(platform::log::Stream::Out, code);
        return 0;
    }
    // Packaged catalogues are named by asset path or by their name under the
    // packaged folder; anything else that exists is a file on disk.
    const bool on_disk = !platform::paths::is_asset_path(file) && QFileInfo(file).isFile();
    // A file on disk wins: a relative name that exists in the current folder is read there and not
    // looked up among the packaged catalogues.
    const QString code = on_disk ? util_gettext::get_locale_from_po_file(file) : util_gettext::get_locale_from_po(file);
    if (code.isEmpty())
        return FAILED;  // the reason is already on the error stream
    platform::log::write(platform::log::Stream::Out, code);
    return 0;
}

// The answer is the exit code: 0 when the gettext tools are installed, 1 when they are not.
int command_check_gettext(const QStringList& arguments) {
    if (!arguments.isEmpty())
        return usage_error(QStringLiteral("check-gettext takes no arguments"));
    return util_gettext::is_gettext_installed() ? 0 : FAILED;
}

}  // namespace

// Has to be kept in step with the option names the commands accept. The text must end with a line
// break, because run() cuts off its last character before printing.
QString help_text() {
    return QStringLiteral(
        "Usage: zel-po [--asset-root DIR] COMMAND ...\n"
        "The translators' tool for the game's PO catalogues.\n"
        "\n"
        "Commands:\n"
        "  stats [--format=text|json] [FILE...]\n"
        "                           per language: entries translated, untranslated, fuzzy,\n"
        "                           changed (fuzzy because the English changed since the\n"
        "                           translation, with the old English kept as \"#| msgid\")\n"
        "                           and obsolete (#~); without FILE, every packaged catalogue\n"
        "  check [--glossary DIR] [FILE...]\n"
        "                           error when a translation lacks a placeholder of the\n"
        "                           English (%1..%9, %d, %s, %.2f, {name}) or has one the\n"
        "                           English has not; with DIR, warn when the English holds a\n"
        "                           term of DIR/LANG.po and the translation lacks its\n"
        "                           translation; without FILE, every packaged catalogue\n"
        "  fuzzy FILE...            print how many entries of each catalogue are fuzzy\n"
        "  set-translation FILE MSGID TRANSLATION [--context CTX] [--keep-fuzzy]\n"
        "                           put TRANSLATION into the entry whose message id is MSGID\n"
        "                           (and whose context is CTX) and clear its fuzzy flag and\n"
        "                           previous English; no other byte of FILE changes\n"
        "  flag-changed BEFORE FILE mark fuzzy every translated entry of FILE whose English\n"
        "                           differs from the same entry in BEFORE, keeping BEFORE's\n"
        "                           English as its \"#| msgid\" (update-pot.sh --merge runs it)\n"
        "  clean-header FILE...     drop the header's \"# asset://...\" source-file lines\n"
        "                           that no entry refers to any more\n"
        "  locale FILE [--from-name]\n"
        "                           print the catalogue's locale from its Language header;\n"
        "                           FILE is a file, a full asset path or a name under\n"
        "                           assets/localization/; --from-name reads the code at the\n"
        "                           end of the file name instead (game_pt_BR.po -> pt_BR)\n"
        "  check-gettext            tell whether the gettext tools are installed\n"
        "\n"
        "Options:\n"
        "  --asset-root DIR         packaged content (default: ZEL_ASSET_ROOT or the installed content)\n"
        "  -h, --help               show this text\n"
        "\n"
        "A script line's English is the \"#.\" comment above its key; any other entry's\n"
        "English is its msgid. Commands that write a catalogue change only the entries\n"
        "they name and write them wrapped as msgmerge does, so the two never rewrap each\n"
        "other's lines. Exit codes: 0 done, 1 failed (or check found errors), 2 wrong\n"
        "command line.\n");
}

// Reads options up to the first word without a dash, which is the command; options after it belong
// to that command. ARGUMENTS must not contain the program name.
int run(const QStringList& arguments) {
    QStringList rest = arguments;
    QString asset_root;
    while (!rest.isEmpty() && rest.first().startsWith(QLatin1String("-"))) {
        const QString option = rest.takeFirst();
        if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
            platform::log::write(platform::log::Stream::Out, help_text().chopped(1));
            return 0;
        }
        if (option == QLatin1String("--asset-root")) {
            if (rest.isEmpty())
                return usage_error(QStringLiteral("--asset-root needs a value"));
            asset_root = rest.takeFirst();
        } else if (option.startsWith(QLatin1String("--asset-root="))) {
            // 13 is the length of "--asset-root=".
            asset_root = option.mid(13);
        } else {
            return usage_error(QStringLiteral("unknown option %1").arg(option));
        }
    }
    if (rest.isEmpty())
        return usage_error(QStringLiteral("no command given"));
    // The option goes before the environment variable, and an empty option value falls back to it.
    // If both are empty, the asset root is left as platform::paths has it.
    if (asset_root.isEmpty())
        asset_root = qEnvironmentVariable("ZEL_ASSET_ROOT");
    // Has to happen before the command runs, since the packaged catalogues are looked up under
    // this root.
    if (!asset_root.isEmpty())
        platform::paths::set_asset_root(asset_root);

    const QString command = rest.takeFirst();
    // A request for help anywhere after the command word wins, so no file is read or written, even
    // if the other arguments are wrong.
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
        platform::log::write(platform::log::Stream::Out, help_text().chopped(1));
        return 0;
    }
    if (command == QLatin1String("fuzzy"))
        return command_fuzzy(rest);
    if (command == QLatin1String("set-translation"))
        return command_set_translation(rest);
    if (command == QLatin1String("clean-header"))
        return command_clean_header(rest);
    if (command == QLatin1String("locale"))
        return command_locale(rest);
    if (command == QLatin1String("stats"))
        return command_stats(rest);
    if (command == QLatin1String("check"))
        return command_check(rest);
    if (command == QLatin1String("flag-changed"))
        return command_flag_changed(rest);
    if (command == QLatin1String("check-gettext"))
        return command_check_gettext(rest);
    return usage_error(QStringLiteral("unknown command %1").arg(command));
}

}  // namespace zel_po
