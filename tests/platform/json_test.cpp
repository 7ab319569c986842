#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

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
        platform::log::Capture capture;
        EXPECT_FALSE(platform::json::parse(text, Stream::Out).has_value()) << text.constData();
        EXPECT_TRUE(capture.contains("JSON Parse Error: "));
    }
}

TEST(Json, LineOfOffset) {
    EXPECT_EQ(platform::json::line_of_offset("abc", 0), 1);
    EXPECT_EQ(platform::json::line_of_offset("a\nb\nc", 4), 3);
    EXPECT_EQ(platform::json::line_of_offset("a\n", 99), 2);
}
