#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// How a line or response without an [id=...] gets its id. Saved chats store
// these ids, so every constant below is part of the save format: changing one
// changes every generated id and sends every saved chat back to its start.
// tests/dialogue/line_ids_test.cpp pins the result as literal text.
namespace dialogue::line_ids {

// 64-bit FNV-1a over the UTF-16 code units of each field.
constexpr quint64 HASH_OFFSET_BASIS = 1469598103934665603ULL;
constexpr quint64 HASH_PRIME = 1099511628211ULL;
// Mixed in after every field, so that ("ab", "c") and ("a", "bc") differ.
constexpr char16_t FIELD_END = 0x1f;
// How many low hex digits of the hash the id keeps (48 bits).
constexpr int HEX_DIGITS = 12;
// The bits of the hash that make the id's base.
constexpr quint64 BASE_MASK = (quint64(1) << (4 * HEX_DIGITS)) - 1;

// The field that keeps a line and a response of the same words apart.
constexpr char16_t LINE_KIND = u'l';
constexpr char16_t RESPONSE_KIND = u'r';

// Stands for the section without a name (the lines before the first header).
constexpr char16_t UNNAMED_SECTION = u'_';
// Between the section and the hash: "cafe.3f9a2c1b0d4e".
constexpr char16_t SECTION_END = u'.';
// Before the count of a repeat: the second identical line is "cafe.3f9a2c1b0d4e~2".
constexpr char16_t REPEAT = u'~';
// After the first response's id, for a group of responses that follows no line.
constexpr char16_t BARE_GROUP = u'?';

quint64 hash(QStringView section, char16_t kind, QStringView speaker, QStringView key);

// "section.hash" without the repeat count.
QString base_id(const QString& section, quint64 hash);

// The length of base_id(section, ...).
inline qsizetype base_size(QStringView section) {
    return (section.isEmpty() ? 1 : section.size()) + 1 + HEX_DIGITS;
}
// Writes base_id(section, hash) to `out`, base_size(section) characters.
void write_base(char16_t* out, QStringView section, quint64 hash);
// Writes the repeat mark and `count` in decimal to `out`: the characters a
// repeat adds to the base, at most REPEAT_SIZE of them. Returns how many.
constexpr qsizetype REPEAT_SIZE = 11;
qsizetype write_repeat(char16_t* out, int count);

}  // namespace dialogue::line_ids
