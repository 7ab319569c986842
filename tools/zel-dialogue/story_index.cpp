/*
 * Gathers what each dialogue script registers, writes, reads and jumps to, then works out which
 * chats each script belongs to. add() fills the sets of one script from its literal command
 * arguments, and link() follows the jumps from every roster row's first script. The queries about
 * a chat go through the maps link() fills, so they need every add() and any use_roster() to come
 * before it. Globals, writer counts and reads made with read_chat are kept outside those maps and
 * are complete as soon as the last script is added.
 */
#include "zel-dialogue/story_index.h"

#include <algorithm>

#include <QDir>
#include <QJsonArray>

#include "core/chat_app/chat_app_constants.h"
#include "platform/paths.h"

namespace dialogue_tool {

namespace {

// Evaluates the expression at INDEX by recursion. One element that is not literal makes the whole
// list undefined, however deep it stands: [1, [2, x]] gives undefined, not [1, [2]], so callers
// never see half a list.
QJsonValue literal_of(const dialogue::DialogueScript& script, int index) {
    const dialogue::Expr& e = script.exprs()[index];
    if (e.kind == dialogue::Expr::Kind::Literal)
        return script.literal(e);
    if (e.kind != dialogue::Expr::Kind::List)
        return QJsonValue(QJsonValue::Undefined);
    QJsonArray list;
    for (int child : script.children(e)) {
        const QJsonValue v = literal_of(script, child);
        if (v.isUndefined())
            return v;
        list.append(v);
    }
    return list;
}

}  // namespace

// Goes through the flat expression list instead of descending from the top, so a call inside
// another call's arguments gets its own entry too. In the outer call that argument is undefined.
QList<LiteralCall> literal_calls(const dialogue::DialogueScript& script) {
    QList<LiteralCall> out;
    for (int i = 0; i < static_cast<int>(script.exprs().size()); ++i) {
        const dialogue::Expr& e = script.exprs()[i];
        if (e.kind != dialogue::Expr::Kind::Call)
            continue;
        LiteralCall call{script.name(e), {}, e.line, e.column};
        for (int child : script.children(e))
            call.args.append(literal_of(script, child));
        out.append(call);
    }
    return out;
}

QString asset_path_of(const QString& file, const QString& asset_root) {
    const QString path = QDir::cleanPath(QDir(file).absolutePath());
    if (!asset_root.isEmpty()) {
        // The slash at the end keeps a sibling folder from matching: with the root /data/game, the
        // file /data/game2/a is not under it.
        const QString root = QDir::cleanPath(QDir(asset_root).absolutePath()) + u'/';
        if (path.startsWith(root))
            return platform::paths::asset(path.mid(root.size()));
    }
    const qsizetype at = path.lastIndexOf(QStringLiteral("/assets/"));
    // Skipping one character drops only the slash and keeps the folder name: /home/u/assets/x/a
    // becomes assets/x/a.
    return at < 0 ? QString() : platform::paths::asset(path.mid(at + 1));
}

// Only names written as literal, non-empty text are recorded; a computed name leaves no trace. Add
// each script once: a second add() of the same path replaces its sets but raises the writer counts
// again.
void StoryIndex::add(const QString& asset_path, const dialogue::ScriptPtr& script) {
    Script s;
    QSet<QString> globals;
    for (const LiteralCall& call : literal_calls(*script)) {
        if (call.name == u"register_marker" && !call.text(0).isEmpty())
            s.markers.insert(call.text(0));
        else if ((call.name == u"write" || call.name == u"init") && !call.text(0).isEmpty())
            s.variables.insert(call.text(0));
        else if ((call.name == u"read" || call.name == u"exists") && !call.text(0).isEmpty())
            s.reads.insert(call.text(0));
        else if ((call.name == u"write_global" || call.name == u"init_global") && !call.text(0).isEmpty())
            globals.insert(call.text(0));
        else if ((call.name == u"read_global" || call.name == u"global_exists") && !call.text(0).isEmpty())
            _global_reads.insert(call.text(0));
        else if (call.name == u"read_chat" && !call.text(0).isEmpty() && !call.text(1).isEmpty())
            _read_from_outside[call.text(0).toLower()].insert(call.text(1));
        else if (call.name == u"jump_chapter" && !call.text(0).isEmpty())
            s.jumps.append(call.text(0));
    }
    // The names are in sets, so a script that writes one variable five times still counts as one
    // writer. This runs before the path test, so a script without an asset path is counted as
    // well.
    for (const QString& name : std::as_const(s.variables))
        ++_variable_writers[name];
    for (const QString& name : std::as_const(globals))
        ++_global_writers[name];
    _globals.unite(globals);
    if (!asset_path.isEmpty())
        _scripts.insert(asset_path, s);
}

// A depth-first walk over the jumps, one per roster row. A second call for the same roster adds
// nothing, because the first script of each row is already in its set and ends the walk at once.
void StoryIndex::link() {
    for (const Character& row : _roster ? *_roster : ChatAppConstants::roster()) {
        const QString& chat = row.name;
        QStringList todo{row.dialogue};
        QSet<QString>& mine = _chat_scripts[chat];
        while (!todo.isEmpty()) {
            // Chapters may jump back to each other; a path already in the set is dropped, which
            // ends such a circle and lists the chat only once per script.
            const QString path = todo.takeLast();
            if (mine.contains(path))
                continue;
            mine.insert(path);
            _chats_of[path].append(chat);
            // A jump to a script that was never added still makes that path part of the chat, but
            // the walk cannot go on from it. The queries below therefore look each path up before
            // they use it.
            if (auto it = _scripts.constFind(path); it != _scripts.cend())
                todo.append(it->jumps);
        }
    }
}

namespace {

// Only the asked name is lowered, so a roster row has to be named in lower case to be found.
bool holds(const QList<Character>& roster, const QString& chat) {
    const QString name = chat.toLower();
    return std::any_of(roster.cbegin(), roster.cend(), [&](const Character& row) { return row.name == name; });
}

}  // namespace

bool StoryIndex::in_roster(const QString& chat) {
    return holds(ChatAppConstants::roster(), chat);
}

bool StoryIndex::has_chat(const QString& chat) const {
    return holds(_roster ? *_roster : ChatAppConstants::roster(), chat);
}

QStringList StoryIndex::roster_names() const {
    QStringList names;
    for (const Character& character : _roster ? *_roster : ChatAppConstants::roster())
        names.append(character.name);
    return names;
}

QStringList StoryIndex::chats_of(const QString& asset_path) const {
    return _chats_of.value(asset_path);
}

bool StoryIndex::registers(const QString& chat, const QString& marker) const {
    for (const QString& path : _chat_scripts.value(chat.toLower()))
        if (auto it = _scripts.constFind(path); it != _scripts.cend() && it->markers.contains(marker))
            return true;
    return false;
}

bool StoryIndex::writes_variable(const QString& chat, const QString& name) const {
    for (const QString& path : _chat_scripts.value(chat.toLower()))
        if (auto it = _scripts.constFind(path); it != _scripts.cend() && it->variables.contains(name))
            return true;
    return false;
}

bool StoryIndex::writes_global(const QString& name) const {
    return _globals.contains(name);
}

QStringList StoryIndex::chats() const {
    QStringList names = _chat_scripts.keys();
    names.sort();
    return names;
}

QStringList StoryIndex::markers_of(const QString& chat) const {
    QSet<QString> markers;
    for (const QString& path : _chat_scripts.value(chat.toLower()))
        if (auto it = _scripts.constFind(path); it != _scripts.cend())
            markers.unite(it->markers);
    QStringList sorted(markers.cbegin(), markers.cend());
    sorted.sort();
    return sorted;
}

// Reads made with read_chat come first because they belong to the chat they name, not to the chat
// whose script holds the call.
bool StoryIndex::reads_variable(const QString& chat, const QString& name) const {
    if (_read_from_outside.value(chat.toLower()).contains(name))
        return true;
    for (const QString& path : _chat_scripts.value(chat.toLower()))
        if (auto it = _scripts.constFind(path); it != _scripts.cend() && it->reads.contains(name))
            return true;
    return false;
}

bool StoryIndex::reads_global(const QString& name) const {
    return _global_reads.contains(name);
}

}  // namespace dialogue_tool
