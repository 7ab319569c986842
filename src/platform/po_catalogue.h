#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {

// One live entry of a catalogue as the translators' tools see it: what it says
// and which lines of the file (counted from 0, split at line feeds) hold it, so
// a tool can rewrite one field and leave every other byte of the file alone.
// It is read by the same reader as the game's catalogue, so a tool never sees
// a different set of entries than the game does.
struct PoEntry {
    qsizetype first_line = 0;   // its first line, comments included
    qsizetype end_line = 0;     // one past its last line
    qsizetype flags_line = -1;  // its "#," line (the first one), if any
    // Its "#|" previous-text lines, if any: [previous_first, previous_end).
    qsizetype previous_first = -1;
    qsizetype previous_end = -1;
    // The msgstr line and its continuation lines; -1 for a plural entry.
    qsizetype str_first = -1;
    qsizetype str_end = -1;
    bool header = false;  // the first empty msgid without context, when it says something
    bool fuzzy = false;
    bool plural = false;
    bool has_context = false;
    // Its translation (the first form, for a plural entry) is not empty: what
    // msgfmt counts as translated, or as fuzzy when the entry is fuzzy.
    bool translated = false;
    bool has_previous_id = false;  // a "#| msgid" line
    QString context;
    QString id;
    QString str;  // the first form for a plural entry
    QString previous_id;
    QStringList comments;  // the extracted "#." comments
    QStringList flags;     // the "#," flags, in order
};

// The entries of one catalogue, for the tools; see PoEntry.
struct PoDocument {
    QList<PoEntry> entries;  // in file order, header included
    qsizetype obsolete = 0;  // "#~" entries (kept in the file, never shown)

    // Null, with `error` saying where and why, for any text the game's
    // reader refuses.
    static std::optional<PoDocument> parse(const QByteArray& text, QString* error = nullptr);
};

// The PO form of `keyword` and its text, as gettext's msgcat and msgmerge
// write it: escaped, split after each embedded line feed and wrapped at 79
// columns at the Unicode line-break opportunities, with an empty first string
// whenever the text takes more than one line. `line_prefix` goes in front of
// every line ("#| " for a previous text). The lines come joined by line feeds,
// without a final one.
QString po_field(const QString& keyword, const QString& text, const QString& line_prefix = {});

// `text` (a catalogue that PoDocument::parse accepted into `document`) with
// the translation of entry `index` replaced by `translation`, and, with
// `clear_fuzzy`, its fuzzy flag and previous-text lines removed. Every other
// byte stays as it was. Null for a plural entry.
std::optional<QByteArray> po_with_translation(const QByteArray& text, const PoDocument& document, qsizetype index,
                                              const QString& translation, bool clear_fuzzy);

// One gettext PO catalogue as the game uses it: a table from (context, message
// id) to the translation. Only what a player should see is kept: fuzzy
// entries, untranslated entries and obsolete ("#~") entries are left out, and a
// plural entry answers with its first form. The header's "Language" field is
// the catalogue's own locale (empty when the header or the field is missing).
class PoCatalogue {
public:
    // Reads a catalogue from disk. Null when the file cannot be read or is not a
    // well-formed UTF-8 PO file; `error` (if given) then says where and why.
    static std::shared_ptr<const PoCatalogue> load(const QString& path, QString* error = nullptr);
    static std::shared_ptr<const PoCatalogue> parse(const QByteArray& text, QString* error = nullptr);

    const QString& locale() const { return _locale; }
    // The path it was loaded from; empty for a parsed text.
    const QString& file_path() const { return _file_path; }
    // Number of translations it answers with.
    qsizetype size() const { return _messages.size(); }

    // The translation of `key` in `context`, or a null QString when the
    // catalogue has none.
    QString lookup(const QString& key, const QString& context = {}) const;
    // Every translation it answers with, in no particular order (for checks
    // over a whole catalogue, such as whether a font holds its characters).
    QStringList translations() const { return _messages.values(); }
    // A header field by name ("Language", "Plural-Forms"); empty if absent.
    QString header_field(const QString& name) const;

private:
    static QString message_key(const QString& key, const QString& context);
    friend class PoReader;

    QString _locale;
    QString _file_path;
    QHash<QString, QString> _header;
    QHash<QString, QString> _messages;
};

// `text` with entry `index` marked fuzzy and `previous` recorded as its
// previous text ("#| msgid"), the way msgmerge marks an entry whose source
// changed. Every other byte stays as it was.
QByteArray po_marked_fuzzy(const QByteArray& text, const PoDocument& document, qsizetype index,
                           const QString& previous);

}  // namespace platform
