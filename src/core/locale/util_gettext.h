#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace platform {
class TranslationServer;
}

// Text-level helpers for the tools that maintain the game's PO catalogues.
// They work on the raw text of one entry (as POFile holds it) with a few
// regular expressions; they are no PO parser and keep escapes as written.
namespace util_gettext {

// True when the entry has a msgid line (or a previous-msgid comment) whose
// text begins with one of `string_list`; the items are regular expressions.
bool entry_msgid_contains_string(const QString& entry, const QStringList& string_list);

// Adds "#, fuzzy" before the first line that is not a reference, unless a
// fuzzy flag line comes before it; or removes every line that begins with
// "#, fuzzy", other flags on that line included.
QString entry_set_fuzzy(const QString& entry, bool fuzzy = true);

// Replaces the translation and whatever follows it. An entry without a
// `msgstr "` (a plural entry) comes back unchanged.
QString entry_set_translation(const QString& entry, const QString& translation);

// `entries` starts with the header, which is taken off the list. Answers the
// header without its "# asset://..." source-file lines that no entry refers to.
QString clean_header_paths(QStringList& entries);

// Runs a command line and appends its output; answers the exit code. Tests
// pass their own; by default util_misc::execute_command runs the program.
using CommandRunner = std::function<int(const QString& command, QStringList& output)>;
bool is_gettext_installed(const CommandRunner& run = {});

// Keys: msgid, msgstr, is_fuzzy always; comment, msgctxt, path when present.
QVariantMap extract_data_from_entry(const QString& entry);

// The PO string form of a text: quotes escaped once, one quoted line per line
// of text after an empty first line when there is more than one.
QString format_string_for_po(const QString& input_string);

// The language name of a "_xx.po" file name; "English" (and an error) if none.
QString get_pofile_locale(const QString& po_file_name);
// The "Language" header of a packaged catalogue: a full asset path, or a
// name under assets/localization/. Empty (and an error) if there is none.
QString get_locale_from_po(const QString& file_name);
// The same for a catalogue on disk, outside the asset root.
QString get_locale_from_po_file(const QString& file_path);
// The locale code at the end of a file name ("game_pt_BR.po" -> "pt_BR").
QString get_locale_from_filename(const QString& po_file_name);

// "Portuguese (BR)" for pt_BR; "Portuguese (Brazil)" for the full name.
QString get_compact_locale_name(const QString& locale_code);
QString get_full_locale_name(const QString& locale_code);

// The own locales of the catalogues loaded in `server` (the process-wide one
// by default) and "en", each once, sorted.
QStringList get_project_locales();
QStringList get_project_locales(const platform::TranslationServer& server);

}  // namespace util_gettext
