/*
 * Holds the packaged PO catalogues against the template, the roster of characters and a table of
 * gendered phrases. po_blocks reads a PO file as it is written, with the marks a loaded catalogue
 * does not show here, while platform::PoCatalogue answers what a message translates to; the tests
 * join the two by the (context, id) pair in Message. Most checks collect offending entries in
 * lists and expect those to be empty, so one run names them all for a locale. The gender check
 * first tries each pattern on its own example and only then reads the catalogues.
 */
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

// The identity of a PO entry: the same id under two contexts makes two messages. QSet needs both
// the equality here and the qHash below.
struct Message {
    QString context;
    QString id;
    bool operator==(const Message&) const = default;
};

// One block of a PO file as written: its message and what marks it.
struct Block {
    Message message;
    // Items of the "#: " lines such as "a_chapter_2.dialogue:14", gathered over all such lines of
    // the block.
    QStringList references;
    QString speaker;  // who says a script's line ("Player", "Amber"), empty for the screens' texts
    bool fuzzy = false;
    // Set by any "#~" line. Such a block keeps its id but no context, as "#~ msgctxt" lines are
    // not read.
    bool obsolete = false;
};

// Must stay in the namespace of Message, where QSet finds it by argument-dependent lookup. The
// character 4 between the parts keeps ("ab", "c") and ("a", "bc") from being hashed as the same
// text; gettext joins context and id with the same character.
size_t qHash(const Message& m, size_t seed = 0) {
    return ::qHash(m.context + QChar(4) + m.id, seed);
}

// Drops the first and last character without looking at them, so the caller must pass text that
// still has both quotes. Escapes other than the three replaced here stay as written.
QString unquote(const QString& quoted) {
    QString text = quoted.mid(1, quoted.size() - 2);
    text.replace("\\n", "\n").replace("\\\"", "\"").replace("\\\\", "\\");
    return text;
}

// Every block of a PO file but the header, as written (fuzzy, obsolete and
// untranslated entries included).
QList<Block> po_blocks(const QString& path) {
    // A file that does not open fails the test but does not stop it: the function goes on with no
    // bytes and returns an empty list, which callers have to guard against where emptiness would
    // pass unnoticed.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<Block> blocks;
    // A blank line ends a block, which takes LF line endings for granted.
    const QStringList texts = QString::fromUtf8(file.readAll()).split("\n\n", Qt::SkipEmptyParts);
    // Whitespace must follow the keyword, so "msgid_plural" and "msgstr[0]" do not match.
    static const QRegularExpression keyword(R"(^(msgctxt|msgid|msgstr)\s+(".*")$)");
    for (const QString& text : texts) {
        Block block;
        // The field that a continuation line (one that starts with a quote) extends; null while no
        // field of interest is being read.
        QString* open = nullptr;
        bool has_id = false;
        for (const QString& line : text.split('\n')) {
            block.obsolete = block.obsolete || line.startsWith("#~");
            // The keyword pattern below is anchored to the line start and misses these lines.
            // Cutting 9 characters removes "#~ msgid " and leaves the opening quote that unquote
            // expects.
            if (line.startsWith("#~ msgid \""))
                block.message.id = unquote(line.mid(9));
            block.fuzzy = block.fuzzy || (line.startsWith("#,") && line.contains("fuzzy"));
            if (line.startsWith("#: "))
                block.references << line.mid(3).split(' ', Qt::SkipEmptyParts);
            // "#. Amber: see you" gives "Amber". Only the first match of a block counts, so a
            // later note with a colon in it cannot replace the speaker.
            static const QRegularExpression speaker(R"(^#\. ([^:]+): )");
            if (const auto said = speaker.match(line); said.hasMatch() && block.speaker.isEmpty())
                block.speaker = said.captured(1);
            const auto match = keyword.match(line);
            if (match.hasMatch()) {
                const QString word = match.captured(1);
                // A msgstr sets open to null, so the translation and its continuation lines are
                // dropped rather than added to the id.
                open = word == "msgctxt" ? &block.message.context : word == "msgid" ? &block.message.id : nullptr;
                has_id = has_id || word == "msgid";
                // Appends because a long text is written as an empty string on the keyword line
                // followed by its pieces on lines of their own.
                if (open)
                    *open += unquote(match.captured(2));
            } else if (line.startsWith('"') && open) {
                *open += unquote(line);
            }
        }
        // The header is the block whose id is empty, and a block of mere comments has no id at
        // all; both are left out. Obsolete blocks are kept even without an id so that they can be
        // reported.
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

// Climbs two folders from the test fixtures to reach files of the source tree. The macro has to be
// a string literal, since it is joined to its neighbour at compile time.
QString source_file(const QString& relative) {
    return QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../../") + relative;
}

}  // namespace

namespace {

// Rosedrop chats have a conversion of their own; both roster tests go through here so that they
// agree on which one applies.
QString shown_name(const QString& chat_name) {
    return util_dialogue::is_rosedrop_chat(chat_name) ? util_dialogue::rosedrop_chat_to_char_name(chat_name)
                                                      : util_dialogue::chat_to_character_name(chat_name);
}

}  // namespace

// The shown name of every roster row, and the reset screen's name of its
// chat file wherever the two differ.
TEST(PackagedCatalogues, TheCharacterTemplateNamesTheRoster) {
    // A set, because the two names of a row are often allowed to be equal and then count once.
    QSet<Message> expected;
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        const QString name = row.value("name").toString();
        expected.insert({"characters", shown_name(name)});
        expected.insert({"characters", util_dialogue::display_capitalize(name)});
    }
    const QList<Message> listed = template_messages(source_file("content-src/localization/characters.pot"));
    // Comparing sets ignores order but would also hide a name listed twice; the size check after
    // it catches that, as the list would then be longer than the set.
    EXPECT_EQ(QSet<Message>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size()) << "each name once";
}

// The reset screen translates the capitalised chat file name ("Rosedrop-sienna",
// "Group Polly's Lamp Chat") in the "characters" context: every packaged
// language, English included, turns it into the name its other screens show.
TEST(PackagedCatalogues, TheResetScreenNamesEveryChatAsTheOtherScreensDo) {
    for (const QString& locale : util_locale::AVAILABLE_LOCALES) {
        SCOPED_TRACE(locale.toStdString());
        // A new server for each locale, so that catalogues loaded for one language cannot answer
        // for the next.
        platform::TranslationServer server("en");
        util_locale::load_translation_files(locale, server);
        server.set_locale(locale);
        for (const QJsonObject& row : ChatAppConstants::characters()) {
            const QString name = row.value("name").toString();
            // Compares the two translations with each other, not with a fixed text: a name may be
            // reworded freely as long as both entries change together.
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
    // Without this floor, a template that could not be read would give no entries and the search
    // for missing ones below would find nothing to report.
    ASSERT_GT(entries.size(), 30);
    QSet<Message> in_template;
    for (const Block& e : entries)
        in_template.insert(e.message);
    // Matches "_chapter_2.dialogue:14" and "_chapter_10.dialogue:3" but not
    // "_chapter_1.dialogue:14": one digit from 2 to 9, or two digits and more.
    static const QRegularExpression later_chapter(R"(_chapter_([2-9]|\d\d+)\.dialogue:\d+$)");
    // One reference outside the later chapters is enough to make a text required, so a line shared
    // by chapters 1 and 3 must be translated. The emptiness test matters because all_of is true
    // for an empty list, which would excuse entries without references.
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
        // The same file is read twice: here for lookups, and by po_blocks below for the marks and
        // the entries as written.
        const auto catalogue = platform::PoCatalogue::load(path, &error);
        ASSERT_NE(catalogue, nullptr) << error.toStdString();
        EXPECT_EQ(catalogue->locale(), locale);

        QStringList fuzzy, obsolete, stale;
        QSet<Message> held;
        for (const Block& b : po_blocks(path)) {
            // Skipped before it reaches held, so a template message that survives only as an
            // obsolete block is reported as missing too.
            if (b.obsolete) {
                obsolete << b.message.id;
                continue;
            }
            // Fuzzy blocks count as held; they are reported as fuzzy and not as missing.
            held.insert(b.message);
            if (b.fuzzy)
                fuzzy << b.message.id;
            // Context and id must both match. An entry moved to another context therefore shows up
            // twice, as stale here and as missing below.
            if (!in_template.contains(b.message))
                stale << b.message.context + "|" + b.message.id;
        }
        EXPECT_TRUE(fuzzy.isEmpty()) << "fuzzy: " << fuzzy.join(", ").toStdString();
        EXPECT_TRUE(obsolete.isEmpty()) << "obsolete: " << obsolete.join(", ").toStdString();
        EXPECT_TRUE(stale.isEmpty()) << "not in the template: " << stale.join(", ").toStdString();

        const bool whole_story = locale == "fr" || locale == "ja";
        QStringList missing, untranslated;
        // The opposite direction: from the template to the catalogue. An entry lands in one list
        // at most, because translation is only looked at when the message is there.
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

namespace {

// The scripts of group chats, by the name their keys begin with
// ("polly_group_chat"): there "you" may be another member of the group.
QSet<QString> group_chat_scripts() {
    QSet<QString> scripts;
    // Takes "polly_group_chat_chapter_2.dialogue" and "polly_group_chat.dialogue" both to
    // "polly_group_chat", so all chapters of a chat share one entry in the set.
    static const QRegularExpression chapter(R"((_chapter_\d+)?\.dialogue$)");
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        QString name = row.value("name").toString();
        // The prefix goes first, so that a "dev_group_" row is recognised as a group as well.
        if (name.startsWith("dev_"))
            name.remove(0, 4);
        if (name.startsWith("group_"))
            scripts.insert(row.value("dialogue").toString().section('/', -1).remove(chapter));
    }
    return scripts;
}

// Takes the id up to the first "._." and cuts a chapter ending: "polly_group_chat_chapter_2._.x"
// is looked up as "polly_group_chat". An id without "._." is looked up whole. The result must have
// the form that group_chat_scripts produces.
bool in_group_chat(const Message& m, const QSet<QString>& scripts) {
    const QString script = m.id.section("._.", 0, 0).remove(QRegularExpression(R"(_chapter_\d+$)"));
    return scripts.contains(script);
}

// Selects which patterns apply to a line. Texts of the screens, which have no speaker, count as
// said to the player.
enum class Said { ByThePlayer, ToThePlayer };

// Forms that can only agree with the player: the player may be anyone, so
// neither the player's own lines nor what the characters (and the screens)
// say to the player may give the player a gender. Each pattern is narrow on
// purpose (a form and the word it agrees with), so that a line about a
// character ("ты поймала", said to Lilith) never trips it; `example` is a
// line it must catch.
struct GenderedForm {
    // Spelled as in the catalogue's file name ("pt_BR"), because the test builds the path from it.
    const char* locale;
    Said said;
    const char* pattern;
    const char* example;
};

// A row for a new locale is enough to have that catalogue checked. Endings such as [oa] catch both
// genders, since either one would settle who the player is. Lookarounds spare innocent phrases:
// "(?<!la )" lets the Spanish noun in "la bienvenida" pass, and "(?![-\w])" does the same for
// compounds that begin with "mon petit-".
const GenderedForm gendered_forms[] = {
    {"fr", Said::ByThePlayer, R"(\b(enchantée?|ravie?|désolée?)\b)", "Salut ! Enchanté."},
    {"fr", Said::ByThePlayer,
     R"(\bje (ne )?(me |m')?suis (pas |très |trop |si |vraiment |tellement )?(\w+(é|ée)|prête?|contente?|lente?|sûre?|fière?|\w+eux|\w+euse)\b)",
     "Je me suis couché bien trop tard."},
    {"fr", Said::ByThePlayer, R"(^(accrochée?|conquise?)\b)", "Accroché. Tu me le mets de côté ?"},
    {"fr", Said::ToThePlayer,
     R"(\btu (n')?(es|étais|seras) (pas |très |trop |si |vraiment )?(venue?|allée?|passée?|devenue?|inscrite?|prête?|contente?|sûre?|lente?|\w+eux|\w+euse)\b)",
     "Tu es venu !"},
    {"fr", Said::ToThePlayer, R"(\btu (ne )?t'es (\w+ )?\w+(é|ée|i|ie|it|ite|u|ue)\b)", "Tu t'es inscrit aux balades."},
    {"fr", Said::ToThePlayer, R"(\bd'être (venue?|devenue?|passée?|allée?)\b)", "Merci d'être venu vendredi."},
    {"fr", Said::ToThePlayer,
     R"(\b(mon petit|ma petite)(?![-\w])|\b(un client|une cliente|nouveau fan|nouvelle fan)\b)",
     "Encore une chose, mon petit."},
    {"ru", Said::ByThePlayer, R"(\bя\s+((не|уже|тоже|так|же|ведь|даже|ещё)\s+)*\w+(л|ла|лся|лась)\b)",
     "Я НЕ поскользнулся."},
    {"ru", Said::ByThePlayer, R"((^|[.!?]\s*|\bя\s+|\bочень\s+|\bтак\s+)(рад|рада)\b)",
     "Получилось! Рада вас слышать."},
    {"ru", Said::ByThePlayer, R"(^\w+(лся|лась)\b)", "Засиделся допоздна."},
    {"ru", Said::ToThePlayer, R"(\bты\s+((не|уже|тоже|так|же|ведь|даже|всё-таки|вчера)\s+)*\w+(л|ла|лся|лась)\b)",
     "Ты был прав насчёт теплицы!"},
    {"ru", Said::ToThePlayer, R"(\b\w+(л|ла) бы ты\b)", "Ха! Видел бы ты первые две."},
    {"ru", Said::ToThePlayer, R"(\bты\s+((не|и|же)\s+)?(прав|права|готов|готова|уверен|уверена)\b)",
     "Может, ты и прав."},
    {"ru", Said::ToThePlayer, R"(\b(приходи|будь|оставайся|стань|возвращайся)\s+\w+(ым|ой)\b)",
     "До субботы. Приходи голодным!"},
    {"es", Said::ByThePlayer, R"(\bencantad[oa]\b)", "¡Hola! Encantado."},
    {"es", Said::ByThePlayer,
     R"(\b(estoy|estaba|estaré|soy) (muy |tan |super |bastante )?(list|cansad|atent|content|emocionad|ocupad|perdid|lent|enganchad|agradecid|preparad|convencid)[oa]\b)",
     "Claro, estaré atento."},
    {"es", Said::ByThePlayer, R"(^enganchad[oa]\b)", "Enganchado. ¿Me lo guardas?"},
    {"es", Said::ToThePlayer,
     R"(\b(eres|estás|estabas|estarás|sé) (muy |tan )?(sincer|list|despiert|atent|segur|cansad|content|honest)[oa]\b)",
     "Sé sincero. Lo sabré."},
    {"es", Said::ToThePlayer, R"((?<!la )\bbienvenid[oa]\b)", "¡Hola, bienvenido a tu nuevo móvil!"},
    {"it", Said::ByThePlayer,
     R"(\b(sono|ero|sarò) (\w+ )?(andat|venut|stat|scivolat|arrivat|rimast|tornat|iscritt|pront|content|stanc|sicur|catturat|entrat|affamat|emozionat|convint|lent)[oa]\b)",
     "Sono andato a letto tardissimo."},
    {"it", Said::ByThePlayer,
     R"(\bmi sono \w+(at|ut|it|tt|st)[oa]\b|^catturat[oa]\b|(^|[.!?]\s+)(molto |tutto )?affamat[oa][.!])",
     "Vengo da cliente. Molto affamato."},
    {"it", Said::ToThePlayer,
     R"(\b(sei|eri|sarai|sii) (\w+ )?(sincer|svegli|pront|venut|andat|stat|entrat|iscritt|passat|diventat|mancat|affamat|content|sicur)[oa]\b)",
     "Sii sincero."},
    {"it", Said::ToThePlayer, R"(\bti sei (\w+ )?\w+(at|ut|it|tt|st)[oa]\b)",
     "Ti sei iscritto alle passeggiate notturne."},
    {"it", Said::ToThePlayer,
     R"((?<!il )\bbenvenut[oa]\b|\bessere (venut|diventat|stat|passat)[oa]\b|\bvieni (\w+ )?affamat[oa]\b)",
     "Grazie di essere venuto venerdì."},
    {"pt_BR", Said::ByThePlayer, R"(\bobrigad[oa]\b)", "Combinado. Obrigado, Cathryn!"},
    {"pt_BR", Said::ByThePlayer,
     R"(\b(estou|tô|fiquei|sou|estava) (muito |bem |tão |super )?(acordad|cansad|pront|animad|ocupad|sozinh|convencid|encantad|preparad|fisgad|viciad|lent)[oa]\b)",
     "Fiquei acordado até tarde demais."},
    {"pt_BR", Said::ToThePlayer,
     R"(\b(seja|esteja|está|tá|estiver|ficou|for) (muito |bem |tão )?(sincer|acordad|pront|cansad|convidad|honest)[oa]\b)",
     "Seja sincero. Eu vou saber."},
    {"pt_BR", Said::ToThePlayer, R"(\bbem-vind[oa]\b|\bquerid[oa](!|,|\.))", "Oi, bem-vindo ao seu celular novo!"},
};

// The patterns rely on all three options. Case is ignored for sentence starts and shouted words
// ("Я НЕ"), "^" has to match at each line of a longer text, and without Unicode properties \w and
// \b would know ASCII letters only and miss Cyrillic words.
QRegularExpression form_pattern(const GenderedForm& form) {
    return QRegularExpression(QString::fromUtf8(form.pattern), QRegularExpression::CaseInsensitiveOption |
                                                                   QRegularExpression::MultilineOption |
                                                                   QRegularExpression::UseUnicodePropertiesOption);
}

}  // namespace

TEST(PackagedCatalogues, NoLineGivesThePlayerAGender) {
    const QSet<QString> group_scripts = group_chat_scripts();
    // With no group scripts, lines meant for another member of a group would be checked as if said
    // to the player.
    ASSERT_FALSE(group_scripts.isEmpty());
    QSet<QString> locales;
    for (const GenderedForm& form : gendered_forms) {
        SCOPED_TRACE(form.pattern);
        // A pattern that matches nothing would let the catalogue loop pass without checking
        // anything, so each one has to prove itself on its example.
        EXPECT_TRUE(form_pattern(form).match(QString::fromUtf8(form.example)).hasMatch()) << form.example;
        locales.insert(form.locale);
    }
    for (const QString& locale : locales) {
        SCOPED_TRACE(locale.toStdString());
        const QString path = platform::paths::resolve_asset(
            platform::paths::asset("assets/localization_export/zel-phone_" + locale + ".po"));
        const auto catalogue = platform::PoCatalogue::load(path);
        ASSERT_NE(catalogue, nullptr);
        QStringList gendered;
        for (const Block& b : po_blocks(path)) {
            if (b.obsolete)
                continue;
            const Said said = b.speaker == "Player" ? Said::ByThePlayer : Said::ToThePlayer;
            // Only lines said to "you" are excused in a group. The player's own lines are still
            // checked there, since "I" remains the player.
            if (said == Said::ToThePlayer && in_group_chat(b.message, group_scripts))
                continue;
            // An entry without a translation gives an empty text here, which none of the patterns
            // match.
            const QString text = catalogue->lookup(b.message.id, b.message.context);
            for (const GenderedForm& form : gendered_forms)
                if (locale == form.locale && form.said == said && form_pattern(form).match(text).hasMatch())
                    gendered << b.message.id + ": " + text;
        }
        EXPECT_TRUE(gendered.isEmpty()) << gendered.join("\n").toStdString();
    }
}
