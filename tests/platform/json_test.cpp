/*
 * Checks the JSON writer and reader against Qt's own and against each other. The writer tests
 * compare append with stringify value by value, and the reader tests look at the parsed value and
 * at the error line that a refusal logs. For long lists, long_file builds a text and read parses
 * it whole or in runs, collecting elements, log and run count in an Outcome. Whole reading is the
 * yardstick: a read in runs has to come to the same Outcome wherever damage lies.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/log.h"

using platform::log::Stream;

TEST(Json, StringifyIsCompactWithSortedKeys) {
    QJsonObject inner{{"z", 1}, {"a", QJsonArray{true, QJsonValue()}}};
    QJsonObject object{{"b", "x"}, {"a", inner}, {"c", 2.5}};
    EXPECT_EQ(platform::json::stringify(object), R"({"a":{"a":[true,null],"z":1},"b":"x","c":2.5})");
}

TEST(Json, StringifyScalars) {
    struct Case {
        QJsonValue value;
        QByteArray text;
    };
    // A bare scalar is a valid argument; there need not be an object or array around it.
    const Case cases[] = {
        {QJsonValue(3), "3"}, {QJsonValue("a\"b"), R"("a\"b")"}, {QJsonValue(), "null"}, {QJsonValue(false), "false"}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::json::stringify(c.value), c.text);
}

TEST(Json, ParseRoundTripsAnyValue) {
    for (const QByteArray& text :
         {QByteArray(R"({"a":[1,2]})"), QByteArray("[]"), QByteArray("12"), QByteArray(R"("s")"), QByteArray("null")}) {
        platform::log::Capture capture;
        const auto value = platform::json::parse(text, Stream::Out);
        // JSON null is a value, not a failure: "null" gives an optional that holds a null
        // QJsonValue, so has_value is what tells success.
        ASSERT_TRUE(value.has_value()) << text.constData();
        EXPECT_EQ(platform::json::stringify(*value), text);
        EXPECT_TRUE(capture.lines().isEmpty());
    }
}

TEST(Json, ParseErrorIsLoggedWithLineOnTheGivenStream) {
    const QByteArray text = "{\n  \"a\": 1,\n  \"b\": ]\n}";
    platform::log::Capture capture;
    EXPECT_FALSE(platform::json::parse(text, Stream::Err).has_value());
    ASSERT_EQ(capture.lines().size(), 1);
    const auto& line = capture.lines().front();
    EXPECT_EQ(line.stream, Stream::Err);
    EXPECT_TRUE(line.text.startsWith("JSON Parse Error: ")) << line.text.toStdString();
    EXPECT_TRUE(line.text.contains(" in " + QString::fromUtf8(text) + " at line 3")) << line.text.toStdString();
}

TEST(Json, EmptyAndDamagedTextsFail) {
    for (const QByteArray& text : {QByteArray(""), QByteArray("{"), QByteArray("nul"), QByteArray("[1,]x")}) {
        // A new capture per text makes each refusal log its own error.
        platform::log::Capture capture;
        EXPECT_FALSE(platform::json::parse(text, Stream::Out).has_value()) << text.constData();
        EXPECT_TRUE(capture.contains("JSON Parse Error: "));
    }
}

TEST(Json, LineOfOffset) {
    // The line is 1 plus the line breaks before the offset: offset 4 of "a\nb\nc" is the c, with
    // two breaks before it. An offset past the end counts the breaks of the whole text, so 99 in
    // "a\n" gives 2.
    EXPECT_EQ(platform::json::line_of_offset("abc", 0), 1);
    EXPECT_EQ(platform::json::line_of_offset("a\nb\nc", 4), 3);
    EXPECT_EQ(platform::json::line_of_offset("a\n", 99), 2);
}

// Save files are written piece by piece; every piece must be exactly what Qt's
// writer makes of the same value, or a chat would change on disk by being saved.
TEST(Json, AppendWritesWhatStringifyWrites) {
    QString controls;
    // Takes in the 32 control characters, which JSON strings may hold only in escaped form.
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    // The fifth string holds surrogates without a partner: a high one before an x, a low one, and
    // a high one at the end.
    const QString strings[] = {
        controls,
        QStringLiteral("quote \" backslash \\ slash / del \x7f"),
        QStringLiteral("caf\u00e9 \u2028 \ufeff"),
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 end"),
        QString(QChar(0xD800)) + "x" + QChar(0xDC00) + QChar(0xDBFF),
        QString(),
    };
    // The list covers signed zero, whole numbers on both sides of 2^53, fractions, very small and
    // large exponents, and infinity, for which JSON has no number.
    const double numbers[] = {0.0,  -0.0,    1.0,
                              7.0,  -12.0,   999999999999999.0,
                              1e15, 1e16,    9007199254740992.0,
                              1e20, 0.1,     -3.5,
                              1e-7, 1.5e300, std::numeric_limits<double>::infinity()};
    QJsonArray values;
    for (const QString& s : strings)
        values.append(s);
    for (double d : numbers)
        values.append(d);
    // This goes in as a 64-bit integer above 2^53, where a double can no longer hold each whole
    // number.
    values.append(QJsonValue(qint64(1) << 60));
    values.append(QJsonValue(true));
    values.append(QJsonValue());
    // The object uses a non-ASCII string as a key and the control characters as a value, so keys
    // and values both go through escaping, next to an empty object and an empty array.
    values.append(QJsonObject{{"z", 1}, {"a", QJsonArray{QJsonObject{}, QJsonArray{}}}, {strings[2], strings[0]}});
    for (const QJsonValue& value : values) {
        SCOPED_TRACE(platform::json::stringify(value).toStdString());
        QByteArray out;
        platform::json::append(out, value);
        EXPECT_EQ(out, platform::json::stringify(value));
        // UTF-8 cannot carry a lone surrogate, and toUtf8 would replace it, so that string is left
        // out of the comparison.
        if (value.isString() && !value.toString().contains(QChar(0xD800))) {
            QByteArray from_utf8;
            const QByteArray utf8 = value.toString().toUtf8();
            platform::json::append_string(from_utf8, std::string_view(utf8.constData(), utf8.size()));
            EXPECT_EQ(from_utf8, out);
        }
    }
    QByteArray whole;
    // Writing the array in one go also covers the separators between values of different kinds.
    platform::json::append(whole, values);
    EXPECT_EQ(whole, platform::json::stringify(values));
}

// The reader refuses what the key-value store refuses, so that no save file
// counts as damaged for one loader and whole for another.
TEST(Json, TheReaderRefusesWhatTheKeyValueStoreRefuses) {
    // These are lone surrogates, raw control characters, numbers beyond a double's range, a stray
    // UTF-8 continuation byte and 600 nested arrays. The zero byte's text needs its length of 7
    // given, or it would end at that byte.
    const QByteArray damaged[] = {
        R"(["\ud800"])",
        R"(["\udc00x"])",
        QByteArray("[\"a\tb\"]"),
        QByteArray("[\"a\0b\"]", 7),
        "[1e400]",
        "[-1e400]",
        "[" + QByteArray(400, '7') + "]",
        "[\"\x80\"]",
        QByteArray(600, '[') + QByteArray(600, ']'),
    };
    for (const QByteArray& text : damaged) {
        SCOPED_TRACE(text.left(40).toStdString());
        platform::log::Capture capture;
        EXPECT_FALSE(platform::json::parse(text, Stream::Out).has_value());
        EXPECT_TRUE(capture.contains("JSON Parse Error: "));
    }
    platform::log::Capture capture;
    // 500 levels are still accepted while 600 are not, so the depth limit lies between them.
    EXPECT_TRUE(platform::json::parse(QByteArray(500, '[') + QByteArray(500, ']'), Stream::Out).has_value());
    // A key given twice is no error; the later value wins.
    EXPECT_EQ(platform::json::parse(R"({"a":1,"a":2})", Stream::Out), QJsonValue(QJsonObject{{"a", 2}}));
}

// Numbers read back are held as Qt's reader holds them (whole reals as
// integers), so a file read and written again keeps its spelling.
TEST(Json, NumbersComeBackAsQtsReaderGivesThem) {
    // 9007199254740993 is 2^53 + 1, which a double would turn into ...992. The integers near the
    // end lie on and just past the limits of a signed 64-bit number.
    const QByteArray text =
        "[1e16,1.0,-0,-0.0,1e20,12345678901234567890,0.5,1E2,-1e17,9007199254740993,"
        "-9223372036854775808,9223372036854775807,9223372036854775808,1e-300]";
    platform::log::Capture capture;
    const auto value = platform::json::parse(text, Stream::Out);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(platform::json::stringify(*value), QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact));
}

namespace {

// A chat-like file: a root object around a long "history" list.
QByteArray long_file(const QByteArray& planted_entry, int at, int entries = 200) {
    // The "history" inside "a" is a decoy: only the root's own member is the list to read, so a
    // search for the key's text alone would stop at the wrong place.
    QByteArray text = R"({"a":{"history":[1]},"history":[)";
    for (int i = 0; i < entries; ++i) {
        if (i)
            text += ',';
        // The planted entry goes first in the choice, so it replaces whatever index `at` would
        // have held. Every seventh entry from 3 on has "},{" inside a string and nested lists of
        // objects, places where a cut between elements would be wrong.
        if (i == at)
            text += planted_entry;
        else if (i % 7 == 3)
            text += R"({"key":"v},{","new":[{"x":1},{"y":[2]}],"type":5})";
        else
            text += R"({"current_id":"id)" + QByteArray::number(i) + R"(","tr_key":"Line \u00e9 )" +
                    QByteArray::number(i) + R"(","type":3})";
    }
    // After the list comes another member with objects in an array, so the end of the history has
    // to be found properly.
    return text + R"(],"z":{"k":[{"a":1},{"b":2}]}})";
}

struct Outcome {
    bool accepted = false;
    QJsonArray history;
    QStringList log;
    int runs = 0;
    qsizetype told_size = -1;  // what the runs were told the text's size is
};

// Reads a text whole, or in runs of about `run_bytes`, and gives every
// history element it saw in order.
// `bare`: as a mapped file is read, without room past the text's end.
Outcome read(QByteArray text, qsizetype run_bytes, bool bare = false, qsizetype whole_limit = -1) {
    using platform::json::Document;
    using platform::json::Value;
    Outcome out;
    platform::log::Capture capture;
    // As a save file is read: with room past its end.
    text.reserve(text.size() + platform::READ_SLACK);
    // The text is handed over as non-const, and the checks after parsing compare it with this
    // copy: whatever the reader changes while working it must put back, on refusal too.
    const QByteArray before = text;
    std::optional<Document> document;
    // A run_bytes of 0 asks for a plain whole read.
    if (run_bytes) {
        // take may be called many times and adds to the history. restart withdraws what was handed
        // over so far, so it must empty the history, or a second start would deliver elements
        // twice.
        const Document::Runs runs{.key = "history",
                                  .take =
                                      [&](const Value& run) {
                                          ++out.runs;
                                          for (auto element = run.elements(); element.next();)
                                              out.history.append(element.value().to_qt());
                                      },
                                  .restart =
                                      [&] {
                                          out.runs = 0;
                                          out.history = {};
                                      },
                                  .run_bytes = run_bytes,
                                  .begin = [&](qsizetype size) { out.told_size = size; },
                                  .whole_limit = whole_limit};
        if (bare) {
            // The vector is exactly as long as the text, so there is no READ_SLACK behind the last
            // byte.
            std::vector<char> bytes(text.begin(), text.end());
            document = Document::parse(bytes.data(), text.size(), runs, Stream::Out);
            EXPECT_EQ(QByteArray(bytes.data(), text.size()), before);
        } else {
            document = Document::parse(text, runs, Stream::Out);
            EXPECT_EQ(text, before);
        }
    } else {
        document = Document::parse(std::as_const(text), Stream::Out);
    }
    out.accepted = document.has_value();
    // Elements still in the document are added here. After a whole read that is the full list;
    // after a read in runs the elements already taken must not turn up again, or the history would
    // be too long.
    if (document)
        for (auto member = document->root().members(); member.next();)
            if (member.key() == "history")
                for (auto element = member.value().elements(); element.next();)
                    out.history.append(element.value().to_qt());
    out.log = capture.texts();
    return out;
}

}  // namespace

// Reading a long list in runs must take and refuse what reading it whole does,
// wherever the damage lies: in a run, in the root's part or on a cut.
TEST(Json, ReadingInRunsRefusesWhatReadingWholeRefuses) {
    // With the root object, the list and the entry's own object around it, this reaches 512
    // levels; the two entries with extra brackets reach 513 and 514.
    const QByteArray deep = QByteArray(509, '[') + QByteArray(509, ']');
    const QByteArray planted[] = {
        R"({"type":3,"tr_key":"\ud800"})",
        QByteArray("{\"type\":3,\"tr_key\":\"a\tb\"}"),
        R"({"type":3,"new":1e400})",
        "{\"type\":3,\"tr_key\":\"\x80\"}",
        R"({"type":3,,"tr_key":"x"})",
        R"({"type":3 "tr_key":"x"})",
        R"({"type":3}{"type":3})",
        R"({"type":3},)",
        R"({"type":3}])",
        R"({"type":[3})",
        R"("x"})",
        R"({"type":3,"new":)" + deep + "}",
        R"({"type":3,"new":[)" + deep + "]}",
        R"({"type":3,"new":[[)" + deep + "]]}",
        R"({"type":3,"new":"},{\"x\":1},{"})",
    };
    for (const QByteArray& entry : planted) {
        int accepted = 0;
        // These are the first and last of the 200 entries and two between them, so damage also
        // meets both ends of the list.
        for (const int at : {0, 20, 100, 199}) {
            SCOPED_TRACE(entry.left(40).toStdString() + " at " + std::to_string(at));
            const QByteArray text = long_file(entry, at);
            const Outcome whole = read(text, 0);
            // 64 bytes is little more than one entry and 2000 holds dozens, which moves the cuts
            // to different places around the planted entry.
            for (const qsizetype run_bytes : {64, 300, 2000}) {
                for (const bool bare : {false, true}) {
                    const Outcome runs = read(text, run_bytes, bare);
                    EXPECT_EQ(runs.accepted, whole.accepted);
                    EXPECT_EQ(runs.log, whole.log);
                    // A refused whole read gives no history, so elements handed over before the
                    // damage was found must have been withdrawn through restart.
                    EXPECT_EQ(runs.history, whole.history);
                    accepted += runs.accepted;
                }
            }
        }
        // The one sound entry among them is read in runs wherever it lies.
        if (accepted) {
            // 24 is 4 places times 3 run sizes times 2 ways of passing the bytes, so an entry is
            // accepted either every time or not at all.
            EXPECT_EQ(accepted, 24);
        }
    }
}

TEST(Json, ReadingInRunsHandsTheListOverInRuns) {
    const QByteArray text = long_file(R"({"type":3})", 5, 2000);
    const Outcome whole = read(text, 0);
    const Outcome runs = read(text, 1000);
    ASSERT_TRUE(whole.accepted);
    EXPECT_EQ(whole.history.size(), 2000);
    EXPECT_EQ(runs.history, whole.history);
    // The 2000 entries take far more than 20 times 1000 bytes, so a list delivered in a few big
    // pieces fails here.
    EXPECT_GT(runs.runs, 20);
    EXPECT_EQ(runs.told_size, text.size());
    // Texts without such a list, or too short for runs, are read whole.
    for (const QByteArray& other : {QByteArray(R"({"history":1})") + QByteArray(5000, ' '),
                                    QByteArray("[") + QByteArray(5000, ' ') + "]", long_file("{}", 1, 3)}) {
        const Outcome read_whole = read(other, 0);
        const Outcome read_runs = read(other, 1000);
        EXPECT_EQ(read_runs.accepted, read_whole.accepted);
        EXPECT_EQ(read_runs.history, read_whole.history);
        // With no run delivered, the elements compared above came from the finished document.
        EXPECT_EQ(read_runs.runs, 0);
    }
}

// Past its whole limit a text is read in runs or not at all: reading it whole
// would take several times its size in memory.
TEST(Json, ATextOverTheWholeLimitIsReadInRunsOrRefused) {
    const QByteArray sound = long_file(R"({"type":3})", 5, 2000);
    for (const bool bare : {false, true}) {
        // The text is much longer than the limit of 1000, so falling back to a whole read is
        // barred and the runs have to succeed by themselves.
        const Outcome runs = read(sound, 1000, bare, 1000);
        EXPECT_TRUE(runs.accepted);
        EXPECT_EQ(runs.history.size(), 2000);
    }
    const QByteArray without_list = QByteArray(R"({"history":1})") + QByteArray(5000, ' ');
    // A text exactly as long as the limit may still be read whole.
    EXPECT_TRUE(read(without_list, 1000, false, without_list.size()).accepted);
    // The second text breaks off in the middle of the list. Neither can be finished in runs, so
    // the one line logged must name that reason instead of a parse error.
    for (const QByteArray& text : {without_list, sound.left(sound.size() / 2)}) {
        const Outcome refused = read(text, 1000, false, 1000);
        EXPECT_FALSE(refused.accepted);
        ASSERT_EQ(refused.log.size(), 1);
        EXPECT_TRUE(refused.log[0].contains("cannot be read in runs")) << refused.log[0].toStdString();
    }
}
