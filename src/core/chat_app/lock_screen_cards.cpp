/*
 * Builds cards from contact list entries and their summaries, then orders and cuts a list of cards
 * for display. The constructor takes cards of any source, so the chat cards can be joined with
 * others before it sorts them. The text functions are static and need only a card or a number.
 */
#include "core/chat_app/lock_screen_cards.h"

#include <algorithm>

#include "core/chat_app/util_dialogue.h"
#include "platform/translation_server.h"

namespace core {

QList<LockScreenCard> LockScreenCards::chat_cards(const QList<QJsonObject>& listed,
                                                  const QHash<QString, chat_activity::Summary>& summaries) {
    QList<LockScreenCard> cards;
    for (const QJsonObject& entry : listed) {
        const QString name = entry.value(QStringLiteral("name")).toString();
        const auto summary = summaries.constFind(name);
        // The comparison with constEnd comes before the iterator is read, so an entry without a
        // summary is skipped.
        if (name.isEmpty() || summary == summaries.constEnd() || !summary->has_new)
            continue;
        LockScreenCard card;
        card.chat_name = name;
        card.dialogue_path = entry.value(QStringLiteral("dialogue")).toString();
        card.shown_name = platform::tr_ctx(util_dialogue::chat_to_character_name(name), QStringLiteral("characters"));
        // The time stays unset, so these cards sort behind every card that has one.
        card.count = summary->new_count;
        cards.append(card);
    }
    return cards;
}

LockScreenCards::LockScreenCards(QList<LockScreenCard> cards) {
    std::stable_sort(cards.begin(), cards.end(), [](const LockScreenCard& a, const LockScreenCard& b) {
        // Two cards without a time compare as equal below, and the stable sort then keeps their
        // order.
        if (a.at.isValid() != b.at.isValid())
            return a.at.isValid();
        return a.at.isValid() && a.at > b.at;
    });
    // Counted before the list is cut: six cards give 4 shown and 2 more, three give 3 and 0.
    _more = std::max(0, static_cast<int>(cards.size()) - MAX_SHOWN);
    cards.resize(std::min(static_cast<int>(cards.size()), MAX_SHOWN));
    _shown = std::move(cards);
}

QString LockScreenCards::caption(const LockScreenCard& card) {
    using platform::tr_ctx;
    if (card.kind == LockScreenCard::Kind::MISSED_CALL)
        return tr_ctx("Missed call", "lock screen");
    if (card.count == 1)
        return tr_ctx("1 new message", "lock screen");
    if (card.count > 1)
        return tr_ctx("%1 new messages", "lock screen").arg(card.count);
    return tr_ctx("New messages", "lock screen");
}

QString LockScreenCards::spoken(const LockScreenCard& card) {
    if (card.kind == LockScreenCard::Kind::MISSED_CALL)
        return platform::tr_ctx("Missed call from %1", "lock screen").arg(card.shown_name);
    // The two-argument form fills both markers in one pass, so a "%2" inside a name stays as it
    // is.
    return platform::tr_ctx("%1: %2", "lock screen").arg(card.shown_name, caption(card));
}

QString LockScreenCards::more_text(int more) {
    if (more <= 0)
        return {};
    return platform::tr_ctx("+%1 more", "lock screen").arg(more);
}

}  // namespace core
