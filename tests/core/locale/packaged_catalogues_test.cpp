#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/util_dialogue.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "support/test_support.h"

namespace {

struct Message {
    QString context;
    QString id;
    bool operator==(const Message&) const = default;
};

size_t qHash(const Message& m, size_t seed = 0) {
    return ::qHash(m.context + QChar(4) + m.id, seed);
}

QString unquote(const QString& quoted) {
    QString text = quoted.mid(1, quoted.size() - 2);
    text.replace("\\n", "\n").replace("\\\"", "\"").replace("\\\\", "\\");
    return text;
}

// The (context, id) of every entry of a template, the header left out.
QList<Message> template_messages(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<Message> messages;
    const QStringList blocks = QString::fromUtf8(file.readAll()).split("\n\n", Qt::SkipEmptyParts);
    static const QRegularExpression keyword(R"(^(msgctxt|msgid|msgstr)\s+(".*")$)");
    for (const QString& block : blocks) {
        Message message;
        QString* open = nullptr;
        bool has_id = false;
        for (const QString& line : block.split('\n')) {
            const auto match = keyword.match(line);
            if (match.hasMatch()) {
                const QString word = match.captured(1);
                open = word == "msgctxt" ? &message.context : word == "msgid" ? &message.id : nullptr;
                has_id = has_id || word == "msgid";
                if (open)
                    *open += unquote(match.captured(2));
            } else if (line.startsWith('"') && open) {
                *open += unquote(line);
            }
        }
        if (has_id && !message.id.isEmpty())
            messages.append(message);
    }
    return messages;
}

QString source_file(const QString& relative) {
    return QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../../") + relative;
}

}  // namespace

TEST(PackagedCatalogues, TheCharacterTemplateNamesTheRoster) {
    QSet<Message> expected;
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        const QString name = row.value("name").toString();
        expected.insert({"characters", util_dialogue::is_rosedrop_chat(name)
                                           ? util_dialogue::rosedrop_chat_to_char_name(name)
                                           : util_dialogue::chat_to_character_name(name)});
    }
    const QList<Message> listed = template_messages(source_file("content-src/localization/characters.pot"));
    EXPECT_EQ(QSet<Message>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size()) << "each name once";
}

TEST(PackagedCatalogues, FrenchAndJapaneseTranslateTheWholeTemplate) {
    const QList<Message> messages = template_messages(source_file("content-src/localization/zel-phone.pot"));
    ASSERT_GT(messages.size(), 30);
    for (const QString locale : {"fr", "ja"}) {
        const QString path = platform::paths::resolve_asset(
            platform::paths::asset("assets/localization_export/zel-phone_" + locale + ".po"));
        QString error;
        const auto catalogue = platform::PoCatalogue::load(path, &error);
        ASSERT_NE(catalogue, nullptr) << error.toStdString();
        EXPECT_EQ(catalogue->locale(), locale);
        QStringList missing;
        for (const Message& m : messages)
            if (catalogue->lookup(m.id, m.context).isNull())
                missing << m.context + "|" + m.id;
        EXPECT_TRUE(missing.isEmpty()) << locale.toStdString() << " lacks: " << missing.join(", ").toStdString();
    }
}
