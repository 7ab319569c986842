/*
 * Cleans chat names of their leading markers and turns what is left into spaced, capitalised
 * words. The functions build on one another: trimming comes first and lowers the case, and
 * display_capitalize then does the splitting. A name that came through the trimming therefore
 * splits only at underscores and digits, since no case change is left in it.
 */
#include "core/chat_app/util_dialogue.h"

#include <QStringList>

#include "platform/log.h"

namespace util_dialogue {
namespace {

// Needs i to be at least 1. In "ABCd" the break falls before the C, as the last capital belongs to
// the word after it. A single small letter at the end stays with its digit: "room6x" becomes "Room
// 6x".
bool breaks_before(const QString& text, qsizetype i) {
    const QChar previous = text.at(i - 1);
    const QChar current = text.at(i);
    const bool has_next = i + 1 < text.size();
    const QChar next = has_next ? text.at(i + 1) : QChar();
    if (previous.isLower() && current.isUpper())
        return true;
    if ((previous.isUpper() || previous.isDigit()) && current.isUpper() && has_next && next.isLower())
        return true;
    if (previous.isDigit() && current.isLower() && has_next && next.isLower())
        return true;
    return previous.isLetter() && current.isDigit();
}

const QString ROSEDROP_PREFIX = QStringLiteral("rosedrop-");

}  // namespace

QString display_capitalize(const QString& text) {
    QString split;
    split.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && breaks_before(text, i))
            split.append(QLatin1Char('_'));
        split.append(text.at(i));
    }
    const QString spaced = split.toLower().replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    // Leaving out empty parts matters for the loop below: a doubled underscore would otherwise
    // give an empty word, which has no first character to read.
    QStringList words = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        word.replace(0, 1, word.at(0).toUpper());
    return words.join(QLatin1Char(' '));
}

QString chat_trim_affixes(const QString& chat_name) {
    QString name = chat_name.toLower();
    // The order counts: "dev_group_x" loses both prefixes, but "group_dev_x" loses only "group_".
    if (name.startsWith(QLatin1String("dev_")))
        name.remove(0, 4);
    if (name.startsWith(QLatin1String("group_")))
        name.remove(0, 6);
    return name;
}

QString chat_to_character_name(const QString& chat_name) {
    return display_capitalize(chat_trim_affixes(chat_name));
}

QString chat_trim_rosedrop_prefix(const QString& chat_name) {
    return QString(chat_name).remove(ROSEDROP_PREFIX, Qt::CaseSensitive);
}

bool is_rosedrop_chat(const QString& chat_name) {
    return chat_trim_affixes(chat_name).startsWith(ROSEDROP_PREFIX);
}

QString rosedrop_chat_to_char_name(const QString& chat_name) {
    if (!is_rosedrop_chat(chat_name)) {
        platform::log::error(
            QStringLiteral("given chat name in rosedrop_chat_name_to_char_name MUST have the rosedrop prefix!"));
        return {};
    }
    // The affixes go first because that step also lowers the case, and the prefix is removed
    // case-sensitively.
    return display_capitalize(chat_trim_rosedrop_prefix(chat_trim_affixes(chat_name)));
}

bool line_id_valid(const QString& line_id, const dialogue::ScriptPtr& script) {
    if (line_id == dialogue::NULL_LINE_ID)
        return true;
    return script && script->has_line(line_id);
}

}  // namespace util_dialogue
