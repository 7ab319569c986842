#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/chat_app/character.h"
#include "dialogue/dialogue_script.h"

namespace dialogue_tool {

// A command call as the checks across chats read it: each argument that is
// a literal (or a list of literals) as its value, any other as undefined.
struct LiteralCall {
    QString name;
    QList<QJsonValue> args;
    int line = 0;
    int column = 0;

    // The argument as text, empty when it is no literal text.
    QString text(qsizetype i) const { return i < args.size() && args[i].isString() ? args[i].toString() : QString(); }
};

// Every command call of a script, in the order of its expressions.
QList<LiteralCall> literal_calls(const dialogue::DialogueScript& script);

// The full asset path of a script file: "asset://" and its path under the
// asset root, or without one, from the file's "assets/" folder on. Empty
// when neither applies.
QString asset_path_of(const QString& file, const QString& asset_root);

// What the scripts of a story say to each other. A script belongs to a chat
// when the roster starts that chat with it or a chapter of that chat jumps to
// it; markers and variables are looked up in the scripts of their chat.
class StoryIndex {
public:
    // Scripts without an asset path take part in the globals only.
    void add(const QString& asset_path, const dialogue::ScriptPtr& script);
    // The roster whose chats the story's scripts belong to; without one, the
    // roster of the game's asset root.
    void use_roster(QList<Character> roster) { _roster = std::move(roster); }
    // Call once every script has been added.
    void link();

    // Whether the game's asset root has a chat of that name.
    static bool in_roster(const QString& chat);
    // Whether this story's roster has a chat of that name.
    bool has_chat(const QString& chat) const;
    QStringList chats_of(const QString& asset_path) const;
    bool registers(const QString& chat, const QString& marker) const;
    bool writes_variable(const QString& chat, const QString& name) const;
    bool writes_global(const QString& name) const;

private:
    struct Script {
        QSet<QString> markers, variables;
        QStringList jumps;
    };
    QHash<QString, Script> _scripts;              // by asset path
    QHash<QString, QSet<QString>> _chat_scripts;  // chat -> asset paths
    QHash<QString, QStringList> _chats_of;
    QSet<QString> _globals;
    std::optional<QList<Character>> _roster;
};

}  // namespace dialogue_tool
