#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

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

}  // namespace platform
