#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

// A small story under an asset root for the language server's tests: two of
// Cathryn's chapters (a marker, a chat variable, a global) and Rachel's first
// chapter, whose saved text the tests open with other words in the editor.
namespace test {

// Rachel's chapter as the editor holds it: line 6 names a marker Cathryn
// never registers. On disk the same line names one she does.
inline const char* const RACHEL_BUFFER =
    "Rachel: Hi. [block-until=cathryn.met_at_cafe]\n"
    "do write(\"likes_bull\", true)\n"
    "if read_chat(\"cathryn\", \"mood\") and read(\"likes_bull\"):\n"
    "    goto later\n"
    "do jump_chapter(\"asset://assets/dialogue/rachel_chapter_2.dialogue\")\n"
    "section later\n"
    "Rachel: Bye. [block-until=cathryn.met_at_caffe]\n"
    "do jump_chapter(\"asset://assets/dialogue/rachel_chapter_2.dialogue\")\n";

class LspStory {
public:
    LspStory() {
        write("cathryn_chapter_1.dialogue",
              "Cathryn: Hi.\n"
              "do register_marker(\"met_at_cafe\")\n"
              "do write(\"mood\", 1)\n"
              "do jump_chapter(\"asset://assets/dialogue/cathryn_later.dialogue\")\n");
        write("cathryn_later.dialogue", "Cathryn: Later.\ndo register_marker(\"said_bye\")\n");
        write("rachel_chapter_2.dialogue", "Rachel: Two.\n");
        write("rachel_chapter_1.dialogue", QByteArray(RACHEL_BUFFER).replace("met_at_caffe", "met_at_cafe"));
    }
    QString root() const { return QDir::cleanPath(_dir.path()); }
    QString file(const QString& name) const { return root() + "/assets/dialogue/" + name; }
    QString uri(const QString& name) const { return QUrl::fromLocalFile(file(name)).toString(QUrl::FullyEncoded); }
    void write(const QString& name, const QByteArray& text) const {
        QDir().mkpath(QFileInfo(file(name)).absolutePath());
        QFile f(file(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

private:
    QTemporaryDir _dir;
};

// The environment a test starts the server (or an editor that starts it) in:
// in a sanitizer build, Qt's own allocations that outlive it are not its
// leaks.
inline QProcessEnvironment lsp_environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral(ZEL_TOOL_LSAN_OPTIONS));
    return env;
}

inline QJsonObject lsp_position(int line, int character) {
    return {{"line", line}, {"character", character}};
}

}  // namespace test
