#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/util_dialogue.h"
#include "core/locale/util_locale.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "platform/translation_server.h"
#include "support/test_support.h"

namespace {

struct Message {
    QString context;
    QString id;
    bool operator==(const Message&) const = default;
};

// One block of a PO file as written: its message and what marks it.
struct Block {
    Message message;
    QStringList references;
    bool fuzzy = false;
    bool obsolete = false;
};

size_t qHash(const Message& m, size_t seed = 0) {
    return ::qHash(m.context + QChar(4) + m.id, seed);
}

QString unquote(const QString& quoted) {
    QString text = quoted.mid(1, quoted.size() - 2);
    text.replace("\\n", "\n").replace("\\\"", "\"").replace("\\\\", "\\");
    return text;
}

// Every block of a PO file but the header, as written (fuzzy, obsolete and
// untranslated entries included).
QList<Block> po_blocks(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<Block> blocks;
    const QStringList texts = QString::fromUtf8(file.readAll()).split("\n\n", Qt::SkipEmptyParts);
    static const QRegularExpression keyword(R"(^(msgctxt|msgid|msgstr)\s+(".*")$)");
    for (const QString& text : texts) {
        Block block;
        QString* open = nullptr;
        bool has_id = false;
        for (const QString& line : text.split('\n')) {
            block.obsolete = block.obsolete || line.startsWith("#~");
            if (line.startsWith("#~ msgid \""))
                block.message.id = unquote(line.mid(9));
            block.fuzzy = block.fuzzy || (line.startsWith("#,") && line.contains("fuzzy"));
            if (line.startsWith("#: "))
                block.references << line.mid(3).split(' ', Qt::SkipEmptyParts);
            const auto match = keyword.match(line);
            if (match.hasMatch()) {
                const QString word = match.captured(1);
                open = word == "msgctxt" ? &block.message.context : word == "msgid" ? &block.message.id : nullptr;
                has_id = has_id || word == "msgid";
                if (open)
                    *open += unquote(match.captured(2));
            } else if (line.startsWith('"') && open) {
                *open += unquote(line);
            }
        }
        if (block.obsolete || (has_id && !block.message.id.isEmpty()))
            blocks.append(block);
    }
    return blocks;
}

// The (context, id) of every entry of a template, the header left out.
QList<Message> template_messages(const QString& path) {
    QList<Message> messages;
    for (const Block& b : po_blocks(path))
        messages.append(b.message);
    return messages;
}

QString source_file(const QString& relative) {
    return QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../../") + relative;
}

}  // namespace

namespace {

QString shown_name(const QString& chat_name) {
    return util_dialogue::is_rosedrop_chat(chat_name) ? util_dialogue::rosedrop_chat_to_char_name(chat_name)
                                                      : util_dialogue::chat_to_character_name(chat_name);
}

}  // namespace

// The shown name of every roster row, and the reset screen's name of its
// chat file wherever the two differ.
TEST(PackagedCatalogues, TheCharacterTemplateNamesTheRoster) {
    QSet<Message> expected;
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        const QString name = row.value("name").toString();
        expected.insert({"characters", shown_name(name)});
        expected.insert({"characters", util_dialogue::display_capitalize(name)});
    }
    const QList<Message> listed = template_messages(source_file("content-src/localization/characters.pot"));
    EXPECT_EQ(QSet<Message>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size()) << "each name once";
}

// The reset screen translates the capitalised chat file name ("Rosedrop-sienna",
// "Group Polly's Lamp Chat") in the "characters" context: every packaged
// language, English included, turns it into the name its other screens show.
TEST(PackagedCatalogues, TheResetScreenNamesEveryChatAsTheOtherScreensDo) {
    for (const QString& locale : util_locale::AVAILABLE_LOCALES) {
        SCOPED_TRACE(locale.toStdString());
        platform::TranslationServer server("en");
        util_locale::load_translation_files(locale, server);
        server.set_locale(locale);
        for (const QJsonObject& row : ChatAppConstants::characters()) {
            const QString name = row.value("name").toString();
            EXPECT_EQ(server.translate(util_dialogue::display_capitalize(name), "characters"),
                      server.translate(shown_name(name), "characters"))
                << name.toStdString();
        }
    }
}

// Every catalogue follows the template: each of its entries is there (so a
// new text of the screens or the scripts cannot ship without a translator
// seeing it), none is fuzzy (the game would show English) and none is left
// over from a text that is gone. French and Japanese translate everything;
// the other languages everything but the later chapters of the story.
TEST(PackagedCatalogues, EveryCatalogueFollowsTheTemplate) {
    const QList<Block> entries = po_blocks(source_file("content-src/localization/zel-phone.pot"));
    ASSERT_GT(entries.size(), 30);
    QSet<Message> in_template;
    for (const Block& e : entries)
        in_template.insert(e.message);
    static const QRegularExpression later_chapter(R"(_chapter_([2-9]|\d\d+)\.dialogue:\d+$)");
    const auto only_in_later_chapters = [](const Block& e) {
        return !e.references.isEmpty() && std::all_of(e.references.begin(), e.references.end(), [](const QString& r) {
            return later_chapter.match(r).hasMatch();
        });
    };
    for (const QString& locale : util_locale::AVAILABLE_LOCALES) {
        if (locale == "en")
            continue;
        SCOPED_TRACE(locale.toStdString());
        const QString path = platform::paths::resolve_asset(
            platform::paths::asset("assets/localization_export/zel-phone_" + locale + ".po"));
        QString error;
        const auto catalogue = platform::PoCatalogue::load(path, &error);
        ASSERT_NE(catalogue, nullptr) << error.toStdString();
        EXPECT_EQ(catalogue->locale(), locale);

        QStringList fuzzy, obsolete, stale;
        QSet<Message> held;
        for (const Block& b : po_blocks(path)) {
            if (b.obsolete) {
                obsolete << b.message.id;
                continue;
            }
            held.insert(b.message);
            if (b.fuzzy)
                fuzzy << b.message.id;
            if (!in_template.contains(b.message))
                stale << b.message.context + "|" + b.message.id;
        }
        EXPECT_TRUE(fuzzy.isEmpty()) << "fuzzy: " << fuzzy.join(", ").toStdString();
        EXPECT_TRUE(obsolete.isEmpty()) << "obsolete: " << obsolete.join(", ").toStdString();
        EXPECT_TRUE(stale.isEmpty()) << "not in the template: " << stale.join(", ").toStdString();

        const bool whole_story = locale == "fr" || locale == "ja";
        QStringList missing, untranslated;
        for (const Block& e : entries) {
            if (!held.contains(e.message))
                missing << e.message.context + "|" + e.message.id;
            else if (catalogue->lookup(e.message.id, e.message.context).isNull() &&
                     (whole_story || !only_in_later_chapters(e)))
                untranslated << e.message.context + "|" + e.message.id;
        }
        EXPECT_TRUE(missing.isEmpty()) << "lacks: " << missing.join(", ").toStdString();
        EXPECT_TRUE(untranslated.isEmpty()) << "untranslated: " << untranslated.join(", ").toStdString();
    }
}
