#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>
#include <utility>

#include "core/store/kv_store.h"
#include "platform/log.h"
#include "support/test_support.h"

namespace {

using platform::log::Capture;
using platform::log::Stream;

int open_count(const QString& path) {
    return KVStore::open_stores().value(path, 0);
}

}  // namespace

TEST(KVStore, WritesTabIndentedTextInFirstWrittenOrder) {
    test::TempUserData data;
    KVStore store("virtualphone/rosedrop/profile_rosedrop-mia");
    store.write("version", "17");
    store.write("fan_status", true);
    store.write("count", 3);
    store.write("ratio", 0.25);
    store.write("nothing", QJsonValue::Null);
    store.write("empty_list", QJsonArray());
    store.write("empty_map", QJsonObject());
    store.write("nested", QJsonObject{{"inner", QJsonArray{1, QJsonObject{{"k", "v"}}}}});
    store.write("text", QString::fromUtf8("line\n\"quoted\"\ttab/\xc3\xbc\xf0\x9f\x98\x80"));
    // Writing a key again keeps its place.
    store.write("version", "18");

    const QByteArray expected =
        "{\n"
        "\t\"version\": \"18\",\n"
        "\t\"fan_status\": true,\n"
        "\t\"count\": 3,\n"
        "\t\"ratio\": 0.25,\n"
        "\t\"nothing\": null,\n"
        "\t\"empty_list\": [],\n"
        "\t\"empty_map\": {},\n"
        "\t\"nested\": {\n"
        "\t\t\"inner\": [\n"
        "\t\t\t1,\n"
        "\t\t\t{\n"
        "\t\t\t\t\"k\": \"v\"\n"
        "\t\t\t}\n"
        "\t\t]\n"
        "\t},\n"
        "\t\"text\": \"line\\n\\\"quoted\\\"\\ttab/\xc3\xbc\xf0\x9f\x98\x80\"\n"
        "}";
    EXPECT_EQ(data.read("virtualphone/rosedrop/profile_rosedrop-mia"), expected);
}

TEST(KVStore, ArrayOfTwoTextsIsSixLinesAndKeepsItsOrder) {
    test::TempUserData data;
    {
        KVStore store("save_info");
        store.write("image_paths", QJsonArray{"asset://b.jpg", "asset://a.jpg"});
    }
    EXPECT_EQ(data.read("save_info"), "{\n\t\"image_paths\": [\n\t\t\"asset://b.jpg\",\n\t\t\"asset://a.jpg\"\n\t]\n}");
    KVStore again("save_info");
    EXPECT_EQ(again.read("image_paths"), QJsonValue(QJsonArray{"asset://b.jpg", "asset://a.jpg"}));
}

TEST(KVStore, LoadedKeysKeepTheFileOrderAndNewKeysGoLast) {
    test::TempUserData data;
    // Nested members out of alphabetical order too, and a real spelled as 2.0:
    // a key that is not written again keeps its exact text.
    data.write("save_info", "{\"zeta\": 1, \"alpha\": {\"y\": 2.0, \"b\": [true, false]}, \"mid\": \"m\"}");
    KVStore store("save_info");
    store.write("beta", "new");
    store.write("zeta", 2);
    EXPECT_EQ(data.read("save_info"),
              "{\n"
              "\t\"zeta\": 2,\n"
              "\t\"alpha\": {\n"
              "\t\t\"y\": 2.0,\n"
              "\t\t\"b\": [\n"
              "\t\t\ttrue,\n"
              "\t\t\tfalse\n"
              "\t\t]\n"
              "\t},\n"
              "\t\"mid\": \"m\",\n"
              "\t\"beta\": \"new\"\n"
              "}");
    EXPECT_EQ(store.get_data(), (QJsonObject{{"zeta", 2},
                                             {"alpha", QJsonObject{{"y", 2}, {"b", QJsonArray{true, false}}}},
                                             {"mid", "m"},
                                             {"beta", "new"}}));
}

TEST(KVStore, NumbersReadBackAsReals) {
    test::TempUserData data;
    data.write("save_info",
               "{\"version\": 17, \"time\": 1735500000, \"unsigned\": 18446744073709551615, "
               "\"real\": 2.5, \"negative\": -3}");
    KVStore store("save_info");
    struct Case {
        const char* key;
        double value;
    };
    const Case cases[] = {
        {"version", 17}, {"time", 1735500000}, {"unsigned", 18446744073709551615.0}, {"real", 2.5}, {"negative", -3}};
    for (const Case& c : cases) {
        const QJsonValue value = store.read(c.key);
        EXPECT_TRUE(value.isDouble()) << c.key;
        EXPECT_EQ(value.toDouble(), c.value) << c.key;
        EXPECT_EQ(value, QJsonValue(c.value)) << c.key;
    }
    // Whole reals go back to the file as whole numbers.
    store.write("version", 18.0);
    EXPECT_TRUE(data.read("save_info").startsWith("{\n\t\"version\": 18,\n"));
}

TEST(KVStore, MissingFileIsAnEmptyStoreAndTheFirstWriteCreatesIt) {
    test::TempUserData data;
    Capture capture;
    KVStore store("virtualphone/rosedrop/profile_rosedrop-ann");
    EXPECT_TRUE(store.read("fan_status").isNull());
    EXPECT_FALSE(store.exists("fan_status"));
    EXPECT_TRUE(store.get_data().isEmpty());
    EXPECT_FALSE(data.exists("virtualphone/rosedrop/profile_rosedrop-ann"));
    store.write("fan_status", false);
    EXPECT_EQ(data.read("virtualphone/rosedrop/profile_rosedrop-ann"), "{\n\t\"fan_status\": false\n}");
    EXPECT_TRUE(capture.texts().isEmpty());
}

TEST(KVStore, DamagedOrWrongShapedFileIsLoggedAndReplacedByTheFirstWrite) {
    struct Case {
        const char* text;
        const char* message;  // empty: any parser message
        int line;
    };
    const Case cases[] = {
        {"{\"version\": 17,", "", 1},
        {"{\n\t\"a\": 1,\n\t\"b\" 2\n}", "", 3},
        {"", "", 1},
        {"\xff\xfe", "", 1},
        {"[\"a\", \"b\"]", "the document is not an object", 1},
        {"\"text\"", "the document is not an object", 1},
    };
    for (const Case& c : cases) {
        test::TempUserData data;
        data.write("save_info", c.text);
        Capture capture;
        KVStore store("save_info");
        ASSERT_EQ(capture.texts(Stream::Out).size(), 1) << c.text;
        EXPECT_TRUE(capture.texts(Stream::Err).isEmpty()) << c.text;
        const QString line = capture.texts(Stream::Out).front();
        const QString prefix = "JSON Parse Error: ";
        const QString suffix = " in " + QString::fromUtf8(c.text) + " at line " + QString::number(c.line);
        EXPECT_TRUE(line.startsWith(prefix) && line.endsWith(suffix)) << line.toStdString();
        const QString message = line.mid(prefix.size(), line.size() - prefix.size() - suffix.size());
        if (*c.message)
            EXPECT_EQ(message, c.message);
        else
            EXPECT_FALSE(message.trimmed().isEmpty()) << line.toStdString();

        EXPECT_FALSE(store.exists("version")) << c.text;
        store.write("version", "17");
        EXPECT_EQ(data.read("save_info"), "{\n\t\"version\": \"17\"\n}") << c.text;
    }
}

TEST(KVStore, DeeplyNestedFileIsRefusedInsteadOfOverflowing) {
    test::TempUserData data;
    data.write("save_info", "{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
    Capture capture;
    KVStore store("save_info");
    EXPECT_TRUE(capture.contains("JSON Parse Error: too deeply nested in "));
    EXPECT_TRUE(store.get_data().isEmpty());
}

TEST(KVStore, FailedReloadKeepsTheDocument) {
    test::TempUserData data;
    KVStore a("save_info");
    KVStore b("save_info");
    a.write("version", "17");
    data.write("save_info", "{broken");
    Capture capture;
    EXPECT_EQ(b.read("version"), QJsonValue());  // b never saw a valid file
    EXPECT_EQ(a.read("version"), QJsonValue("17"));
    EXPECT_EQ(capture.texts(Stream::Out).size(), 2);
}

TEST(KVStore, WriteFailureIsLoggedAndTheMemoryCopyStays) {
    test::TempUserData data;
    data.write("blocker", "a file where a directory belongs");
    Capture capture;
    KVStore store("blocker/profile");
    store.write("fan_status", true);
    ASSERT_EQ(capture.texts(Stream::Err).size(), 1);
    EXPECT_TRUE(capture.texts(Stream::Err).front().startsWith("ERROR: could not save "));
    EXPECT_EQ(store.read("fan_status"), QJsonValue(true));
    EXPECT_EQ(data.read("blocker"), "a file where a directory belongs");
}

TEST(KVStore, InitWritesOnlyAnAbsentKey) {
    test::TempUserData data;
    KVStore store("save_info");
    store.init("version", "17");
    EXPECT_EQ(data.read("save_info"), "{\n\t\"version\": \"17\"\n}");
    // The store is alone, so it trusts its copy: a foreign change to the file
    // shows whether init wrote anything.
    data.write("save_info", "untouched");
    store.init("version", "3");
    EXPECT_EQ(data.read("save_info"), "untouched");
    EXPECT_EQ(store.read("version"), QJsonValue("17"));
}

TEST(KVStore, DeleteDataLeavesAnEmptyObject) {
    test::TempUserData data;
    KVStore store("virtualphone/rosedrop/profile_rosedrop-mia");
    store.write("fan_status", true);
    store.write("image_paths", QJsonArray{"asset://a.jpg"});
    store.delete_data();
    EXPECT_FALSE(store.exists("fan_status"));
    EXPECT_FALSE(store.exists("image_paths"));
    EXPECT_EQ(data.read("virtualphone/rosedrop/profile_rosedrop-mia"), "{}");
    KVStore fresh("virtualphone/rosedrop/profile_rosedrop-mia");
    EXPECT_TRUE(fresh.get_data().isEmpty());
}

TEST(KVStore, OpenStoresCountsLiveStoresPerExactPath) {
    test::TempUserData data;
    EXPECT_FALSE(KVStore::open_stores().contains("save_info"));
    {
        KVStore a("save_info");
        EXPECT_EQ(open_count("save_info"), 1);
        {
            KVStore b("save_info");
            KVStore other("./save_info");  // compared as text: another entry
            EXPECT_EQ(open_count("save_info"), 2);
            EXPECT_EQ(open_count("./save_info"), 1);
        }
        EXPECT_EQ(open_count("save_info"), 1);
        EXPECT_FALSE(KVStore::open_stores().contains("./save_info"));

        std::optional<KVStore> moved(std::move(a));
        EXPECT_EQ(open_count("save_info"), 1);
        moved->write("k", 1);
        a.write("ignored", 2);  // a moved-from store touches no file
        EXPECT_EQ(data.read("save_info"), "{\n\t\"k\": 1\n}");
        moved.reset();
        EXPECT_FALSE(KVStore::open_stores().contains("save_info"));
    }
    EXPECT_FALSE(KVStore::open_stores().contains("save_info"));
}

TEST(KVStore, SharedFileReloadsBeforeEveryRead) {
    test::TempUserData data;
    KVStore a("save_info");
    KVStore b("save_info");
    a.write("x", "from a");
    EXPECT_EQ(b.read("x"), QJsonValue("from a"));
    EXPECT_TRUE(b.exists("x"));
    EXPECT_EQ(b.get_data(), (QJsonObject{{"x", "from a"}}));
    // init on a shared file sees the other store's key and leaves it alone.
    b.init("x", "from b");
    EXPECT_EQ(a.read("x"), QJsonValue("from a"));
}

TEST(KVStore, WriteSavesTheStoresOwnCopyWithoutReloading) {
    test::TempUserData data;
    KVStore a("save_info");
    KVStore b("save_info");
    a.read("anything");
    b.write("y", 1);
    a.write("z", 2);
    EXPECT_EQ(data.read("save_info"), "{\n\t\"z\": 2\n}");
}

TEST(KVStore, LastStoreOnAFileIsLazyAgainWithoutReloading) {
    test::TempUserData data;
    KVStore a("save_info");
    a.write("x", 1);
    {
        KVStore b("save_info");
        EXPECT_EQ(a.read("x"), QJsonValue(1));  // a's last reload
        b.write("y", 2);
    }
    EXPECT_FALSE(a.exists("y"));
    a.write("z", 3);
    EXPECT_EQ(data.read("save_info"), "{\n\t\"x\": 1,\n\t\"z\": 3\n}");
}

TEST(KVStore, LoneStoreMissesForeignChangesThatANewStoreSees) {
    test::TempUserData data;
    KVStore a("save_info");
    a.write("version", "16");
    data.write("save_info", "{\"version\": \"17\"}");  // e.g. a restored backup
    EXPECT_EQ(a.read("version"), QJsonValue("16"));
    KVStore b("save_info");
    EXPECT_EQ(b.read("version"), QJsonValue("17"));
    // Now that the file is shared, a reloads too.
    EXPECT_EQ(a.read("version"), QJsonValue("17"));
}

TEST(KVStore, PathOutsideTheUserDataRootNeverTouchesTheDisk) {
    test::TempUserData data;
    test::DevBuild dev(true);
    Capture capture;
    const QString absolute = data.path("absolute");
    for (const QString& path :
         {QString("virtualphone/rosedrop/profile_x/../../../../outside"), QString("../outside"), absolute, QString()}) {
        KVStore store(path);
        store.write("k", 1);
        EXPECT_EQ(store.read("k"), QJsonValue(1)) << path.toStdString();
    }
    EXPECT_EQ(dev.assertions().size(), 4);
    EXPECT_EQ(capture.texts(Stream::Err).size(), 4);
    EXPECT_FALSE(QFileInfo::exists(data.root() + "/../outside"));
    EXPECT_FALSE(QFileInfo::exists(absolute));
    // A path that only looks odd but stays inside is fine.
    KVStore inside("virtualphone/../save_info");
    inside.write("k", 1);
    EXPECT_TRUE(data.exists("save_info"));
}
