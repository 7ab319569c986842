#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/dialogue_setup.h"
#include "dialogue/log_sink.h"
#include "dialogue/parser.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/resource_loader.h"
#include "platform/translation_server.h"

namespace {

class DialogueSetup : public ::testing::Test {
protected:
    DialogueSetup() : _previous_root(platform::paths::asset_root()) {
        platform::paths::set_asset_root(_root.path());
        QDir(_root.path()).mkpath("assets/dialogue");
        dialogue_setup::install();
    }
    ~DialogueSetup() override {
        dialogue::set_log_sink(nullptr);
        platform::paths::set_asset_root(_previous_root);
    }
    void write(const QString& relative, const QByteArray& bytes) {
        QFile f(_root.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir _root;
    QString _previous_root;
};

}  // namespace

TEST_F(DialogueSetup, TheResourceLoaderParsesScriptsAndLogsTheirDiagnostics) {
    write("assets/dialogue/ok.dialogue", "Rachel: Hi!\ndo unlock_character(\"amber\")\n");
    write("assets/dialogue/broken.dialogue", "Rachel: Hi!\n  Rachel: indented\ndo lock_character()\n");
    platform::log::Capture log;
    const auto ok = platform::ResourceLoader::instance()
                        .load_now(platform::paths::asset("assets/dialogue/ok.dialogue"))
                        .object<dialogue::DialogueScript>();
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->has_errors());
    EXPECT_EQ(ok->first_line(), 0);
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join('\n').toStdString();

    const auto broken = platform::ResourceLoader::instance()
                            .load_now(platform::paths::asset("assets/dialogue/broken.dialogue"))
                            .object<dialogue::DialogueScript>();
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->first_line(), -1);
    const QStringList errors = log.texts(platform::log::Stream::Err);
    ASSERT_EQ(errors.size(), 2) << log.texts().join('\n').toStdString();
    EXPECT_EQ(errors[0], "ERROR: asset://assets/dialogue/broken.dialogue:2:3: error indent: unexpected indentation");
    EXPECT_TRUE(errors[1].contains("lock_character takes 1 argument(s), not 0"));
}

TEST_F(DialogueSetup, RuntimeTextsComeFromTheTranslationServer) {
    auto& server = platform::TranslationServer::instance();
    const QString previous_locale = server.locale();
    const auto catalogue = platform::PoCatalogue::parse(
        "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"Hi!\"\nmsgstr \"Hallo!\"\n");
    ASSERT_TRUE(catalogue);
    server.add_translation(catalogue);
    server.set_locale("de");
    dialogue::DialogueRuntime runtime;
    dialogue_setup::use_game_translations(runtime);
    const auto script = dialogue::parse_script("Rachel: Hi!\n- Hi!\n    Rachel: Bye!\n", "t");
    const auto line = runtime.line_at(script, dialogue::NULL_LINE_ID, {});
    server.remove_translation(catalogue);
    server.set_locale(previous_locale);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "Hallo!");
    EXPECT_EQ(line->translation_key, "Hi!");
    EXPECT_EQ(line->responses.value(0).text, "Hallo!");
}
