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
    // The chats of the story's roster (the game's, without one of its own).
    QStringList roster_names() const;
    QStringList chats_of(const QString& asset_path) const;
    bool registers(const QString& chat, const QString& marker) const;
    bool writes_variable(const QString& chat, const QString& name) const;
    bool writes_global(const QString& name) const;

    // Every chat of the roster, sorted; empty before link().
    QStringList chats() const;
    // The markers the scripts of CHAT register, sorted.
    QStringList markers_of(const QString& chat) const;
    // True when a script of CHAT reads (or asks about) the variable NAME,
    // or any script reads it with read_chat.
    bool reads_variable(const QString& chat, const QString& name) const;
    bool reads_global(const QString& name) const;
    // How many scripts write the variable NAME in any chat, and the global NAME.
    int variable_writers(const QString& name) const { return _variable_writers.value(name); }
    int global_writers(const QString& name) const { return _global_writers.value(name); }

private:
    struct Script {
        QSet<QString> markers, variables, reads;
        QStringList jumps;
    };
    QHash<QString, Script> _scripts;              // by asset path
    QHash<QString, QSet<QString>> _chat_scripts;  // chat -> asset paths
    QHash<QString, QStringList> _chats_of;
    QSet<QString> _globals, _global_reads;
    QHash<QString, QSet<QString>> _read_from_outside;  // chat -> variables read with read_chat
    QHash<QString, int> _variable_writers, _global_writers;
    std::optional<QList<Character>> _roster;
};

}  // namespace dialogue_tool
