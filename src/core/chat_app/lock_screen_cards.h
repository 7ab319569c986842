#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/chat_app/chat_activity.h"

// What the lock screen shows of what is waiting: a card for each chat with
// lines the player has not seen ("Polly: 2 new messages"), newest first, at
// most MAX_SHOWN of them and a count of the rest. Built from the save alone
// (the contact list and the previews file, never a chat's own file) and never
// written back: looking at the locked phone changes nothing in the story.
//
// A card names its source by kind, so other sources (a missed call) add
// cards of their own to the same list and are ordered with the chats'.
// Ordering: cards that know when they came in go first, newest first; the
// others follow in the order their source gives (the contact list's, which
// keeps the chat touched last at the front). Cards of the same time keep
// their order too, so the lock screen never reshuffles between two looks.
namespace core {

struct LockScreenCard {
    enum class Kind { NEW_MESSAGES, MISSED_CALL };

    Kind kind = Kind::NEW_MESSAGES;
    // The chat a tap opens, and its dialogue as the contact list has it.
    QString chat_name;
    QString dialogue_path;
    // The name as the contact list shows it, in the current language.
    QString shown_name;
    // The lines waiting; -1 when the save does not say how many.
    int count = -1;
    // When it came in; invalid when not known.
    QDateTime at;

    bool operator==(const LockScreenCard&) const = default;
};

class LockScreenCards {
public:
    static constexpr int MAX_SHOWN = 4;

    // The chat cards of `listed` (contact list entries, in the list's order)
    // whose previews entry has something new.
    static QList<LockScreenCard> chat_cards(const QList<QJsonObject>& listed,
                                            const QHash<QString, chat_activity::Summary>& summaries);

    // Orders every source's cards and keeps the first MAX_SHOWN.
    explicit LockScreenCards(QList<LockScreenCard> cards = {});

    const QList<LockScreenCard>& shown() const { return _shown; }
    // The cards left out, for "+N more".
    int more() const { return _more; }
    bool isEmpty() const { return _shown.isEmpty(); }

    // What a card says under its name, and the whole of it as one line for a
    // screen reader ("Polly: 2 new messages"); translated.
    static QString caption(const LockScreenCard& card);
    static QString spoken(const LockScreenCard& card);
    // "+3 more", translated; empty for 0.
    static QString more_text(int more);

private:
    QList<LockScreenCard> _shown;
    int _more = 0;
};

}  // namespace core
