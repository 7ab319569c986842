/*
 * Reads a backlog block: indented lines that tell how long before the chat first opens a message
 * was sent, followed by its speaker, text and tags. parse_backlog walks the block and hands the
 * lines over one at a time. parse_backlog_line works through its line from left to right, with pos
 * marking how far it has come, and stores an entry when it found no error. The entries of the
 * whole script share one list, and its last one is what the next line's age is measured against.
 */
#include "dialogue/script_builder.h"
#include "dialogue/suggest.h"

namespace dialogue {

using namespace parsing;

namespace {

// Beyond these a past reads as a typo, not as a story's prehistory.
constexpr int MAX_DAYS = 366;
constexpr int MAX_HOURS = 24 * 7;
constexpr int MAX_MINUTES = 24 * 60;

const QString WHEN_HELP = QStringLiteral("-2d 21:40 (two days before, at 21:40), -3h or -45m");

// The digits at the start of `t`, or -1; `length` gets how many there were.
int leading_number(QStringView t, qsizetype* length) {
    // Stopping at six digits keeps the value below a million, so it cannot overflow. In -1234567d
    // the seventh digit is left where the caller looks for the unit, and the line is refused.
    qsizetype i = 0;
    int value = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && i < 6)
        value = value * 10 + (t[i++].unicode() - u'0');
    *length = i;
    return i == 0 ? -1 : value;
}

// How long before the first opening a line was sent, in minutes, for telling
// whether the lines are in order; lines with a day and a clock time come
// before those counted in hours or minutes, whatever the clock says.
std::pair<int, int> age(const BacklogLine& b) {
    // Pairs compare by their first number, then by the second, and the smaller pair is the older
    // line. -2d 21:40 gives {0, -2880 + 1300} = {0, -1580}, which comes before {0, -140} for -1d
    // 21:40 and before {1, -180} for -3h.
    if (b.when == BacklogLine::When::DaysAgoAt)
        return {0, -(b.amount * 24 * 60) + b.minute_of_day};
    return {1, -(b.when == BacklogLine::When::HoursAgo ? b.amount * 60 : b.amount)};
}

}  // namespace

// On entry _at stands on the header, on return on the first unindented line or the end. Refused
// lines are consumed too, so the ones after them still get checked.
void ScriptBuilder::parse_backlog() {
    const SrcLine& head = _lines[_at++];
    const size_t before = _script->_backlog.size();
    int indent = -1;
    while (_at < _lines.size() && _lines[_at].indent > 0) {
        const SrcLine& l = _lines[_at++];
        if (indent < 0)
            indent = l.indent;
        if (l.indent != indent) {
            error(l, 0, QStringLiteral("indent"), QStringLiteral("the lines of a backlog share one indentation"));
            continue;
        }
        // The previous entry may come from an earlier backlog of the script. The pointer holds
        // until parse_backlog_line pushes its own entry, which can move the vector's contents.
        parse_backlog_line(l, _script->_backlog.empty() ? nullptr : &_script->_backlog.back());
    }
    // Quiet after an earlier error, since the block may have stayed empty because its lines were
    // refused.
    if (_script->_backlog.size() == before && !_script->has_errors())
        error(head, 0, QStringLiteral("backlog"),
              QStringLiteral("a backlog needs its lines indented under it, such as: -2d 21:40 Naomi: Home safe?"));
}

void ScriptBuilder::parse_backlog_line(const SrcLine& l, const BacklogLine* previous) {
    const QStringView t = l.text;
    BacklogLine b;
    b.line = l.number;
    qsizetype digits = 0;
    const int amount = t.startsWith(u'-') ? leading_number(t.mid(1), &digits) : -1;
    // In -2d 21:40 there is one digit, so pos is 2, the index of the unit. Without a leading minus
    // the amount is -1 and the line is refused below.
    qsizetype pos = 1 + digits;
    if (amount < 0 || pos >= t.size() || (t[pos] != u'd' && t[pos] != u'h' && t[pos] != u'm')) {
        error(l, 0, QStringLiteral("backlog-time"),
              QStringLiteral("a backlog line starts with how long before the chat first opens it was sent: %1")
                  .arg(WHEN_HELP));
        return;
    }
    const QChar unit = t[pos++];
    b.amount = amount;
    b.when = unit == u'd'   ? BacklogLine::When::DaysAgoAt
             : unit == u'h' ? BacklogLine::When::HoursAgo
                            : BacklogLine::When::MinutesAgo;
    const int most = unit == u'd' ? MAX_DAYS : unit == u'h' ? MAX_HOURS : MAX_MINUTES;
    if (amount < 1 || amount > most) {
        error(l, 1, QStringLiteral("backlog-time"),
              QStringLiteral("a backlog line is 1 to %1%2 in the past; for less, count in hours or minutes")
                  .arg(most)
                  .arg(unit));
        return;
    }
    // -3hours is refused here. A bare -3h passes and fails later for want of a speaker.
    if (pos < t.size() && !t[pos].isSpace()) {
        error(l, static_cast<int>(pos), QStringLiteral("backlog-time"),
              QStringLiteral("expected a blank after the time: %1").arg(WHEN_HELP));
        return;
    }
    while (pos < t.size() && t[pos].isSpace())
        ++pos;
    if (unit == u'd') {
        qsizetype h_len = 0, m_len = 0;
        const int hour = leading_number(t.mid(pos), &h_len);
        const bool colon = pos + h_len < t.size() && t[pos + h_len] == u':';
        const int minute = colon ? leading_number(t.mid(pos + h_len + 1), &m_len) : -1;
        // For 21:40 both lengths are 2 and end lies five characters after pos. Without a colon the
        // minute is -1, which refuses the line before end is looked at.
        const qsizetype end = pos + h_len + 1 + m_len;
        if (hour < 0 || h_len > 2 || minute < 0 || m_len != 2 || hour > 23 || minute > 59 ||
            (end < t.size() && !t[end].isSpace())) {
            error(l, static_cast<int>(pos), QStringLiteral("backlog-time"),
                  QStringLiteral("a line days ago needs the clock time it was sent, 00:00 to 23:59: -%1d 21:40")
                      .arg(amount));
            return;
        }
        b.minute_of_day = hour * 60 + minute;
        pos = end;
        while (pos < t.size() && t[pos].isSpace())
            ++pos;
    }

    const QStringView said = t.mid(pos);
    int text_at = 0;
    if (said.startsWith(u':')) {
        text_at = 1;
    } else {
        QStringView speaker;
        text_at = match_speaker(said, &speaker);
        if (text_at < 0) {
            error(l, static_cast<int>(pos), QStringLiteral("syntax"),
                  QStringLiteral("expected 'Speaker: text' after the time of a backlog line"));
            return;
        }
        b.speaker = speaker.toString();
    }
    if (b.speaker == TIME_SKIP_SPEAKER) {
        error(l, static_cast<int>(pos), QStringLiteral("backlog"),
              QStringLiteral("a backlog shows its days by the times of its lines; it takes no time skip"));
        return;
    }
    Text text = split_tags(l, static_cast<int>(pos) + text_at);
    if (text.text.isEmpty()) {
        error(l, static_cast<int>(pos) + text_at, QStringLiteral("empty-text"), QStringLiteral("a line needs a text"));
        return;
    }
    b.text = text.text.toString();
    if (text.escaped)
        b.text.replace(QStringLiteral("\\["), QStringLiteral("["));
    // Set after unescaping, so the default key has no backslash before its brackets; a [key=...]
    // tag replaces it below.
    b.key = b.text;
    for (const auto& [name, value] : text.tags) {
        if (name == u"key")
            b.key = value;
        else if (name == u"unlock")
            b.unlock = true;
        else
            report(Severity::Warning, l.number, l.offset + 1, QStringLiteral("unknown-tag"),
                   QStringLiteral("a backlog line takes the tags [key=...] and [unlock], not [%1]%2")
                       .arg(name, did_you_mean(name, {QStringLiteral("key"), QStringLiteral("unlock")})));
    }
    // Lines of equal age pass. This has to come before the push_back, after which previous may
    // dangle.
    if (previous && age(b) < age(*previous))
        report(Severity::Warning, l.number, l.offset + 1, QStringLiteral("backlog-order"),
               QStringLiteral("this line is older than the one before it: a backlog goes oldest first, the lines "
                              "days ago before those hours or minutes ago"));
    _script->_backlog.push_back(std::move(b));
}

}  // namespace dialogue
