#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

namespace dialogue {

// The most responses one choice shows; a longer group is cut to this many.
inline constexpr int MAX_RESPONSES = 6;
// The id before a script's first line.
inline const QString NULL_LINE_ID;
// Where every path that leaves the script ends up. No line or response has it,
// and it is not valid for has_line, so a choice that leads here is stale.
inline const QString END_LINE_ID = QStringLiteral("$end");

// A line said by this speaker is no message but a time skip of the story
// ("The next day"): the chat shows it as a divider between the messages before
// and after it. Only this spelling counts; lint points at near misses.
inline const QString TIME_SKIP_SPEAKER = QStringLiteral("time-skip");

// One player option, its text already translated.
struct ResponseRecord {
    QString id;
    QString next_id;
    QString text;
    QString character;  // empty when the response is not shown as a message
    QString translation_key;
};

// One line to show, its text already translated. A record with an empty text
// only carries responses: it offers a choice again without a second message.
struct LineRecord {
    QString id;
    QString next_id;
    QString text;
    QString character;
    QString translation_key;
    QList<ResponseRecord> responses;
    QList<QPair<QString, QString>> tags;

    bool is_time_skip() const { return character == TIME_SKIP_SPEAKER; }
    QString tag_value(const QString& name) const {
        for (const auto& [tag, value] : tags)
            if (tag == name)
                return value;
        return {};
    }
};

// One line of a chat's past, its text already translated and its time
// worked out from the chat's first opening.
struct BacklogRecord {
    qint64 time = 0;  // seconds since the Unix epoch
    QString text;
    QString character;
    QString translation_key;
    bool unlock = false;
};

}  // namespace dialogue
