/*
 * Keeps a chat's history compactly and converts it to and from the JSON of the save file. Each
 * entry is a small record; its texts lie as UTF-8 in one shared buffer and its JSON values in one
 * shared list, found by offset and index. Entries are added at the end and taken off the end,
 * which lets removeLast() simply cut both stores back to where the record began. read_more()
 * checks and packs entries, and at() and _write_entry() rebuild them from the same slot mapping.
 * Members with no place in a record are kept as an extra object, so they survive a load and save.
 */
#include "core/chat_app/chat_history.h"

#include <QAtomicInteger>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/chat_app/chat_data.h"
#include "platform/json.h"

namespace {

using enum ChatData::HistoryType;

// These kinds carry a time and share their file name with neighbours. The range test relies on the
// order of HistoryType, so a kind inserted between the two ends would count as a line.
bool is_line(int type) {
    return (type >= MSG_SYSTEM && type <= MSG_CHARACTER) || type == CHOICE;
}

// The members an entry may have, in the sorted order the file lists them.
enum Slot : int {
    ARGS,
    CURRENT_ID,
    DIALOGUE_FILE,
    FUNC,
    HISTORY_INDEX,
    KEY,
    NEW,
    NEXT_ID,
    OLD,
    TIME,
    TR_KEY,
    TYPE,
    // Last on purpose: its value, 12, is the number of slots and sizes the arrays indexed by them.
    SLOTS,
};

// Has to match the order of Slot and stay sorted: slot_of() stops at the first greater initial,
// and _write_entry() lists members in this order.
constexpr std::array<std::string_view, SLOTS> SLOT_NAMES = {"args",          "current_id", "dialogue_file", "func",
                                                            "history_index", "key",        "new",           "next_id",
                                                            "old",           "time",       "tr_key",        "type"};

// A long chat's file names a member a few times per entry: the names are
// looked up from the first one with the same first letter (they are sorted).
int slot_of(std::string_view name) {
    if (name.empty())
        return -1;
    // For "next_id" the first loop passes the six names from "args" to "key" and stops at "new";
    // the second rejects "new" and returns the slot after it. An unknown name ends at the first
    // other initial and gives -1.
    int s = 0;
    while (s < SLOTS && SLOT_NAMES[static_cast<size_t>(s)][0] < name[0])
        ++s;
    for (; s < SLOTS && SLOT_NAMES[static_cast<size_t>(s)][0] == name[0]; ++s)
        if (SLOT_NAMES[static_cast<size_t>(s)] == name)
            return s;
    return -1;
}

QLatin1String name_of(int slot) {
    const std::string_view name = SLOT_NAMES[static_cast<size_t>(slot)];
    return QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
}

enum class Need { Text, List, Number, Any };

// An optional member may be absent, but when present it still has to satisfy its need.
struct Member {
    Slot slot;
    Need need;
    bool required;
};

// What each kind holds; the order is that in which a fault is reported.
struct Shape {
    Member members[4];
    int count;
};

Shape shape_of(int type) {
    switch (type) {
        case DATA_CHANGED:
            return {{{CURRENT_ID, Need::Text, false},
                     {NEXT_ID, Need::Text, false},
                     {KEY, Need::Text, true},
                     {NEW, Need::Any, true}},
                    4};
        case JUMP_DIALOGUE:
            return {{{CURRENT_ID, Need::Text, false},
                     {NEXT_ID, Need::Text, false},
                     {OLD, Need::Text, true},
                     {NEW, Need::Text, false}},
                    4};
        case SET_MARKER:
            return {{{CURRENT_ID, Need::Text, false},
                     {NEXT_ID, Need::Text, false},
                     {KEY, Need::Text, true},
                     {HISTORY_INDEX, Need::Number, false}},
                    4};
        case ON_ROLLBACK:
            return {{{CURRENT_ID, Need::Text, false},
                     {NEXT_ID, Need::Text, false},
                     {FUNC, Need::Text, true},
                     {ARGS, Need::List, true}},
                    4};
        default:
            // Every type without a case of its own lands here, so a new kind that has no tr_key
            // needs a case above, and in text_slot() too.
            return {{{CURRENT_ID, Need::Text, false},
                     {NEXT_ID, Need::Text, false},
                     {TR_KEY, Need::Text, true},
                     {DIALOGUE_FILE, Need::Text, false}},
                    4};
    }
}

// Where each part of an Entry is stored for a kind.
Slot text_slot(int type) {
    switch (type) {
        case DATA_CHANGED:
        case SET_MARKER:
            return KEY;
        case ON_ROLLBACK:
            return FUNC;
        case JUMP_DIALOGUE:
            return OLD;
        default:
            return TR_KEY;
    }
}
Slot file_slot(int type) {
    // "new" plays two parts: in a jump it is a file name kept as text, in a data change a free
    // JSON value. The former is found through file_slot(), the latter through value_slot().
    return type == JUMP_DIALOGUE ? NEW : DIALOGUE_FILE;
}
Slot value_slot(int type) {
    return type == ON_ROLLBACK ? ARGS : NEW;
}

bool has_shape(const platform::json::Value& value, Need need) {
    switch (need) {
        case Need::Text:
            return value.is_string();
        case Need::List:
            return value.is_array();
        case Need::Number:
            return value.is_number();
        case Need::Any:
            return true;
    }
    return false;
}

// A time as a record holds it, 0 for none: whole seconds after the epoch
// that fit 32 bits (until 2106).
quint32 record_time(double seconds) {
    // The comparison is negated so that NaN, for which both tests are false, also gives 0. 12.5
    // fails the floor test, and 4294967295 is the largest time that passes.
    if (!(seconds >= 1 && seconds <= double(UINT32_MAX)) || std::floor(seconds) != seconds)
        return 0;
    return static_cast<quint32>(seconds);
}

// Equal revisions must mean equal histories across every copy, so they are
// drawn from one counter.
quint64 next_revision() {
    static QAtomicInteger<quint64> counter;
    // Relaxed order is enough because only the uniqueness of the number matters, not what other
    // threads see around it. The first one handed out is 1.
    return counter.fetchAndAddRelaxed(1) + 1;
}

}  // namespace

// Called by the methods that change entries. reserve_for_file() and squeeze() leave it out, as
// they alter capacity only.
void ChatHistory::_touch() {
    _revision = next_revision();
}

// The bytes passed in must not lie in _text: resize() may move the buffer and leave the view
// pointing at freed memory before the copy.
ChatHistory::Span ChatHistory::_add(std::string_view utf8) {
    Span span;
    span.offset = static_cast<quint32>(_text.size());
    span.size = static_cast<quint32>(utf8.size());
    // Not append(): its care for a text that lies in _text itself costs more
    // than the copy of a short id does.
    const qsizetype at = _text.size();
    _text.resize(at + static_cast<qsizetype>(utf8.size()));
    if (!utf8.empty())
        std::memcpy(_text.data() + at, utf8.data(), utf8.size());
    return span;
}

ChatHistory::Span ChatHistory::_add(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return _add(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

ChatHistory::Span ChatHistory::_add_file(std::string_view utf8) {
    // Lines in a row mostly name the same file, so the last 8 records are searched for it: with
    // 100 records, 99 down to 92. A reused span lies before the new record's text_mark, so
    // removing the newer record does not cut it off.
    for (qsizetype i = _records.size() - 1; i >= 0 && i >= _records.size() - 8; --i) {
        const Record& r = _records[i];
        if (r.file.present() && _view(r.file) == utf8)
            return r.file;
    }
    return _add(utf8);
}

// A record's values lie side by side in a fixed order: old value, then value or history index,
// then the extra object. With r.values at 10 and all three present they are at 10, 11 and 12;
// without an old value the last two move to 10 and 11. Value and index share a place because no
// record has both. Check the flag first, since for an absent part the result points at something
// else.
qsizetype ChatHistory::_value_index(const Record& r, Flag which) const {
    qsizetype index = r.values;
    if (which == HAS_OLD)
        return index;
    if (r.flags & HAS_OLD)
        ++index;
    if (which == HAS_VALUE || which == HAS_INDEX)
        return index;
    if (r.flags & (HAS_VALUE | HAS_INDEX))
        ++index;
    return index;
}

QJsonValue ChatHistory::old_value(qsizetype i) const {
    const Record& r = _records[i];
    // Undefined means that no old value was recorded, which differs from a recorded null.
    return (r.flags & HAS_OLD) ? _values[_value_index(r, HAS_OLD)] : QJsonValue(QJsonValue::Undefined);
}

QJsonValue ChatHistory::value(qsizetype i) const {
    const Record& r = _records[i];
    return (r.flags & HAS_VALUE) ? _values[_value_index(r, HAS_VALUE)] : QJsonValue(QJsonValue::Undefined);
}

void ChatHistory::append(const Entry& entry) {
    _touch();
    Record r;
    r.type = static_cast<quint8>(entry.type);
    // Both marks are taken before anything is added, as removeLast() cuts back to them.
    r.text_mark = static_cast<quint32>(_text.size());
    r.values = static_cast<quint32>(_values.size());
    if (entry.current_id)
        r.current_id = _add(*entry.current_id);
    if (entry.next_id)
        r.next_id = _add(*entry.next_id);
    r.text = _add(entry.text);
    if (entry.file) {
        const QByteArray utf8 = entry.file->toUtf8();
        r.file = _add_file(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    }
    if (entry.time && is_line(entry.type))
        r.time = record_time(static_cast<double>(*entry.time));
    // The old value has to go in before the value or index, because _value_index() counts on that
    // order.
    if (entry.old_value) {
        r.flags |= HAS_OLD;
        _values.append(*entry.old_value);
    }
    if (entry.type == DATA_CHANGED || entry.type == ON_ROLLBACK) {
        r.flags |= HAS_VALUE;
        _values.append(entry.value);
    } else if (entry.history_index) {
        r.flags |= HAS_INDEX;
        _values.append(*entry.history_index);
    }
    _records.append(r);
}

// The entry takes the same road as one from a file, as text through read_more(), and so meets the
// same checks. It is wrapped in an array because read_more() expects a list.
bool ChatHistory::append(const QJsonObject& entry) {
    const QByteArray text = platform::json::stringify(QJsonArray{entry});
    const std::optional<platform::json::Document> document =
        platform::json::Document::parse(text, platform::log::Stream::Err);
    if (!document)
        return false;
    // Read into a history of its own, a refused entry leaves this one as it was, revision
    // included.
    ChatHistory one;
    if (one.read_more(document->root()))
        return false;
    _touch();
    const Record& r = one._records.first();
    Record copy = r;
    // The record's spans count from the start of the other buffer, so they are shifted by the
    // length of this one: with 200 bytes here, a text at 6 moves to 206. Absent spans are left
    // alone. Both sizes have to be read before the appends below.
    const auto offset = static_cast<quint32>(_text.size());
    copy.text_mark = offset;
    copy.values = static_cast<quint32>(_values.size());
    for (Span* span : {&copy.current_id, &copy.next_id, &copy.text, &copy.file})
        if (span->present())
            span->offset += offset;
    _text.append(one._text);
    _values.append(one._values);
    _records.append(copy);
    return true;
}

void ChatHistory::reserve_for_file(qsizetype bytes) {
    // The shortest entry a file holds, {"key":"","new":0,"type":5}, is 28
    // bytes, and no entry's texts are longer than the entry.
    _records.reserve(_records.size() + bytes / 28 + 1);
    _text.reserve(_text.size() + bytes);
}

// Gives back the spare room that reserve_for_file() took on an estimate.
void ChatHistory::squeeze() {
    _records.squeeze();
    _text.squeeze();
    _values.squeeze();
}

// An empty history is left alone and keeps its revision.
void ChatHistory::removeLast() {
    if (_records.isEmpty())
        return;
    _touch();
    const Record r = _records.takeLast();
    _text.truncate(r.text_mark);
    _values.resize(r.values);
}

void ChatHistory::clear() {
    _touch();
    _records.clear();
    _text.clear();
    _values.clear();
}

QJsonObject ChatHistory::at(qsizetype i) const {
    const Record& r = _records[i];
    QJsonObject object;
    // The extra object comes first so that the record's own members are written over it, not the
    // other way round.
    if (r.flags & HAS_EXTRA)
        object = _values[_value_index(r, HAS_EXTRA)].toObject();
    object.insert(QStringLiteral("type"), r.type);
    if (r.current_id.present())
        object.insert(QStringLiteral("current_id"), _string(r.current_id));
    if (r.next_id.present())
        object.insert(QStringLiteral("next_id"), _string(r.next_id));
    if (r.text.present())
        object.insert(name_of(text_slot(r.type)), _string(r.text));
    if (r.file.present())
        object.insert(name_of(file_slot(r.type)), _string(r.file));
    if (r.flags & HAS_OLD)
        object.insert(QStringLiteral("old"), _values[_value_index(r, HAS_OLD)]);
    if (r.flags & HAS_VALUE)
        object.insert(name_of(value_slot(r.type)), _values[_value_index(r, HAS_VALUE)]);
    if (r.flags & HAS_INDEX)
        object.insert(QStringLiteral("history_index"), _values[_value_index(r, HAS_INDEX)]);
    if (r.time)
        object.insert(QStringLiteral("time"), static_cast<qint64>(r.time));
    return object;
}

// Equal revisions settle it without a look at the entries, but different ones prove nothing: two
// histories read from the same file have different revisions and equal entries. Those are compared
// one by one, each rebuilt as an object.
bool operator==(const ChatHistory& a, const ChatHistory& b) {
    if (a._revision == b._revision)
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

void ChatHistory::_write_entry(QByteArray& out, qsizetype i) const {
    const Record& r = _records[i];
    if (r.flags & HAS_EXTRA) {
        // Members other versions wrote fall anywhere in the sorted order.
        platform::json::append(out, at(i));
        return;
    }
    // Members in sorted order, as Qt's writer lists them.
    std::array<bool, SLOTS> has{};
    has[CURRENT_ID] = r.current_id.present();
    has[NEXT_ID] = r.next_id.present();
    has[text_slot(r.type)] = r.text.present();
    has[file_slot(r.type)] = r.file.present();
    // In a jump "old" is the record's text and was marked above, so the flag is added to the mark
    // and does not replace it. The next line does the same for "new", a jump's file.
    has[OLD] = has[OLD] || (r.flags & HAS_OLD);
    has[value_slot(r.type)] = has[value_slot(r.type)] || (r.flags & HAS_VALUE);
    has[HISTORY_INDEX] = r.flags & HAS_INDEX;
    has[TIME] = r.time != 0;
    has[TYPE] = true;
    out.append('{');
    bool first = true;
    for (int s = 0; s < SLOTS; ++s) {
        if (!has[static_cast<size_t>(s)])
            continue;
        if (!first)
            out.append(',');
        first = false;
        out.append('"');
        out.append(SLOT_NAMES[static_cast<size_t>(s)].data(),
                   static_cast<qsizetype>(SLOT_NAMES[static_cast<size_t>(s)].size()));
        out.append("\":");
        if (s == TYPE) {
            // Writes a single digit, so it holds only for types 0 to 9.
            out.append(static_cast<char>('0' + r.type));
        } else if (s == TIME) {
            out.append(QByteArray::number(r.time));
        } else if (s == CURRENT_ID) {
            platform::json::append_string(out, _view(r.current_id));
        } else if (s == NEXT_ID) {
            platform::json::append_string(out, _view(r.next_id));
        } else if (s == OLD && (r.flags & HAS_OLD)) {
            platform::json::append(out, _values[_value_index(r, HAS_OLD)]);
        } else if (s == text_slot(r.type)) {
            platform::json::append_string(out, _view(r.text));
        } else if (s == file_slot(r.type)) {
            platform::json::append_string(out, _view(r.file));
        } else if (s == HISTORY_INDEX) {
            platform::json::append(out, _values[_value_index(r, HAS_INDEX)]);
        } else {
            // Only the value slot, "args" or "new", gets this far; a jump's "new" was taken by the
            // file branch.
            platform::json::append(out, _values[_value_index(r, HAS_VALUE)]);
        }
    }
    out.append('}');
}

void ChatHistory::write_json(QByteArray& out) const {
    out.append('[');
    for (qsizetype i = 0; i < _records.size(); ++i) {
        if (i)
            out.append(',');
        _write_entry(out, i);
    }
    out.append(']');
}

// Appends the entries of a parsed list and returns nothing on success, or a message about the
// first bad entry. Entries before the bad one stay in the history, so a caller that wants all or
// nothing has to discard it.
std::optional<QString> ChatHistory::read_more(const platform::json::Value& list) {
    using platform::json::Value;
    _touch();
    platform::json::Cursor entries = list.elements();
    // Numbering goes on from the entries already held: with 10 of them, a fault in the list's
    // first entry is reported as "entry 10".
    qsizetype i = size();
    for (; entries.next(); ++i) {
        const auto where = [i] { return QStringLiteral("entry ") + QString::number(i); };
        const Value& entry = entries.value();
        if (!entry.is_object())
            return where() + QStringLiteral(" is not an object");

        // Members are collected before they are judged, since the type decides what the others
        // mean and comes last in the sorted order.
        std::array<std::optional<Value>, SLOTS> found;
        QJsonObject extra;
        platform::json::Cursor members = entry.members();
        while (members.next()) {
            const int slot = slot_of(members.key());
            if (slot >= 0)
                found[static_cast<size_t>(slot)] = members.value();
            else
                extra.insert(QString::fromUtf8(members.key().data(), static_cast<qsizetype>(members.key().size())),
                             members.value().to_qt());
        }

        int type = -1;
        if (const auto& t = found[TYPE]; t && t->is_number()) {
            const double number = t->number();
            // A fraction such as 2.5 or a number outside the known kinds leaves type at -1 and is
            // refused below.
            if (std::floor(number) == number && number >= double(MSG_SYSTEM) && number <= double(CHOICE))
                type = static_cast<int>(number);
        }
        if (type < 0)
            return where() + QStringLiteral(" has no valid \"type\"");
        // Emptied so that the loop over the leftovers does not copy it into the extra object.
        found[TYPE].reset();

        const Shape shape = shape_of(type);
        for (int m = 0; m < shape.count; ++m) {
            const Member& member = shape.members[m];
            const auto& value = found[static_cast<size_t>(member.slot)];
            if (value ? !has_shape(*value, member.need) : member.required)
                return where() + QStringLiteral(" has no valid \"") + name_of(member.slot) + QLatin1Char('"');
        }

        // Every check that can refuse the entry lies above, so a refused one leaves no stray bytes
        // or values in the stores.
        Record r;
        r.type = static_cast<quint8>(type);
        r.text_mark = static_cast<quint32>(_text.size());
        r.values = static_cast<quint32>(_values.size());
        // Taking a member empties its slot; what is still there at the end belongs in the extra
        // object.
        const auto take_text = [&](Slot slot) {
            std::optional<Value> value = std::move(found[static_cast<size_t>(slot)]);
            found[static_cast<size_t>(slot)].reset();
            return value;
        };
        if (auto v = take_text(CURRENT_ID))
            r.current_id = _add(v->text());
        if (auto v = take_text(NEXT_ID))
            r.next_id = _add(v->text());
        if (auto v = take_text(text_slot(type)))
            r.text = _add(v->text());
        if (auto v = take_text(file_slot(type)))
            r.file = is_line(type) ? _add_file(v->text()) : _add(v->text());
        if (type == DATA_CHANGED) {
            if (auto v = take_text(OLD)) {
                r.flags |= HAS_OLD;
                _values.append(v->to_qt());
            }
        }
        if (type == DATA_CHANGED || type == ON_ROLLBACK) {
            r.flags |= HAS_VALUE;
            // Dereferenced without a test because shape_of() requires this member for both kinds.
            _values.append(take_text(value_slot(type))->to_qt());
        } else if (type == SET_MARKER) {
            if (auto v = take_text(HISTORY_INDEX)) {
                r.flags |= HAS_INDEX;
                _values.append(v->to_qt());
            }
        }
        if (is_line(type)) {
            if (const auto& t = found[TIME]; t && t->is_number())
                if ((r.time = record_time(t->number())))
                    found[TIME].reset();
        }
        // Known names that this kind does not use are kept like unknown ones.
        for (int s = 0; s < SLOTS; ++s)
            if (const auto& v = found[static_cast<size_t>(s)])
                extra.insert(name_of(s), v->to_qt());
        // Appended last, where _value_index() looks for it.
        if (!extra.isEmpty()) {
            r.flags |= HAS_EXTRA;
            _values.append(extra);
        }
        _records.append(r);
    }
    return std::nullopt;
}
