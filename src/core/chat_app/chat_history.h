#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <string_view>

namespace platform::json {
class Value;
}

// A chat's undo history, oldest first, held as one small record per entry
// with every text in a single UTF-8 buffer: a long chat takes about a tenth of
// what a list of JSON objects would. An entry keeps exactly the members it was
// read or recorded with, so writing it gives the bytes Qt's writer would.
//
// Entry kinds are the numbers of ChatData::HistoryType. Which members a kind
// has:
//   messages and choices: tr_key, dialogue_file, time (when recorded)
//   a variable change:    key, old (when the variable existed), new
//   a chapter jump:       old, new (the script before and after)
//   a marker:             key, history_index
//   a rollback action:    func, args
// and every kind current_id and next_id.
//
// `time` is the second (since the Unix epoch) a message or choice arrived.
// Older files lack it and their entries show no time; a time that is not a
// whole number of seconds after the epoch that fits 32 bits is kept as the
// file wrote it but taken for none.
class ChatHistory {
public:
    // One entry as the chat records it. `text` is the tr_key, key, func or a
    // jump's old script; `file` the dialogue_file or a jump's new script;
    // `value` a change's new value or a rollback action's args.
    struct Entry {
        int type = 0;
        std::optional<QString> current_id, next_id;
        QString text;
        std::optional<QString> file;
        std::optional<QJsonValue> old_value;
        QJsonValue value;
        std::optional<double> history_index;
        // Messages and choices only; see the class comment.
        std::optional<qint64> time;
    };

    ChatHistory() = default;
    ChatHistory(std::initializer_list<Entry> entries) {
        for (const Entry& entry : entries)
            append(entry);
    }

    qsizetype size() const { return _records.size(); }
    bool isEmpty() const { return _records.isEmpty(); }
    void reserve(qsizetype entries) { _records.reserve(entries); }
    // Room for the entries a chat file of `bytes` can hold at most, so that a
    // long history read from it is not copied as it grows; squeeze() gives back
    // what was not used, which was never touched.
    void reserve_for_file(qsizetype bytes);
    void squeeze();

    int type(qsizetype i) const { return _records[i].type; }
    QString current_id(qsizetype i) const { return _string(_records[i].current_id); }
    QString next_id(qsizetype i) const { return _string(_records[i].next_id); }
    // The tr_key of a message or choice, the key of a change or marker, the
    // func of a rollback action, the old script of a jump.
    QString text(qsizetype i) const { return _string(_records[i].text); }
    QString tr_key(qsizetype i) const { return text(i); }
    bool has_file(qsizetype i) const { return _records[i].file.present(); }
    // The dialogue_file of a message or choice, the new script of a jump.
    QString file(qsizetype i) const { return _string(_records[i].file); }
    bool has_old_value(qsizetype i) const { return _records[i].flags & HAS_OLD; }
    QJsonValue old_value(qsizetype i) const;
    // A change's new value, a rollback action's args.
    QJsonValue value(qsizetype i) const;
    // When a message or choice arrived, in seconds since the Unix epoch.
    bool has_time(qsizetype i) const { return _records[i].time != 0; }
    std::optional<qint64> time(qsizetype i) const {
        return has_time(i) ? std::optional<qint64>(_records[i].time) : std::nullopt;
    }

    // The entry as the JSON object the file holds, for logs and callers that
    // want every member.
    QJsonObject at(qsizetype i) const;
    QJsonObject operator[](qsizetype i) const { return at(i); }
    QJsonObject first() const { return at(0); }
    QJsonObject front() const { return at(0); }
    QJsonObject last() const { return at(size() - 1); }

    class const_iterator {
    public:
        const_iterator(const ChatHistory* history, qsizetype i) : _history(history), _i(i) {}
        QJsonObject operator*() const { return _history->at(_i); }
        const_iterator& operator++() {
            ++_i;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return _i != other._i; }

    private:
        const ChatHistory* _history;
        qsizetype _i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void append(const Entry& entry);
    // An entry given as a file's object; false (nothing appended) when it is
    // not one this history can hold.
    bool append(const QJsonObject& entry);
    void removeLast();
    void clear();

    // Writes the history as the JSON list a chat file holds.
    void write_json(QByteArray& out) const;

    // Checks every entry of a file's "history" list, or of a run of it that
    // continues this history as a long file is read in runs, and appends it in
    // the same pass. Entries are counted from this history's size. Gives why
    // the list cannot be used, or nothing; on a fault the history holds the
    // entries before the faulty one.
    std::optional<QString> read_more(const platform::json::Value& list);

    // Changes with every edit; equal revisions mean equal histories, also
    // between copies.
    quint64 revision() const { return _revision; }

    friend bool operator==(const ChatHistory& a, const ChatHistory& b);

private:
    // A text in _text; size UINT32_MAX means the member is absent.
    struct Span {
        quint32 offset = 0;
        quint32 size = ABSENT;
        bool present() const { return size != ABSENT; }
    };
    static constexpr quint32 ABSENT = 0xffffffffu;
    enum Flag : quint8 { HAS_OLD = 1, HAS_VALUE = 2, HAS_INDEX = 4, HAS_EXTRA = 8 };
    struct Record {
        quint8 type = 0;
        quint8 flags = 0;
        // _text's size before this entry's texts, and the first of its _values
        // (old, then value or history_index, then the members other versions
        // wrote): removing the last entry cuts both back there.
        quint32 text_mark = 0;
        quint32 values = 0;
        // Seconds since the epoch; 0 when the entry has none.
        quint32 time = 0;
        Span current_id, next_id, text, file;
    };

    QString _string(Span span) const {
        return span.present() ? QString::fromUtf8(_text.constData() + span.offset, span.size) : QString();
    }
    std::string_view _view(Span span) const {
        return span.present() ? std::string_view(_text.constData() + span.offset, span.size) : std::string_view();
    }
    Span _add(std::string_view utf8);
    Span _add(const QString& text);
    // A script path is mostly the one the entry before named; it is kept once.
    Span _add_file(std::string_view utf8);
    qsizetype _value_index(const Record& r, Flag which) const;
    void _write_entry(QByteArray& out, qsizetype i) const;
    void _touch();

    QList<Record> _records;
    QByteArray _text;
    QList<QJsonValue> _values;
    quint64 _revision = 0;
};
