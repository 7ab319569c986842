#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "dialogue/diagnostic.h"
#include "dialogue/dialogue_script.h"

namespace dialogue_tool {

// One script to lint: the path its findings name, and its text (the file's
// bytes, or what an editor holds and has not saved).
struct LintSource {
    QString file;
    QByteArray bytes;
};

struct LintOptions {
    // With an asset root, media and chapter paths are looked up under it and
    // every script under it takes part in the story.
    QString asset_root;
    // Looks at what the scripts say about other chats (markers, variables,
    // globals, roster names): only sound with the rest of the story at hand.
    bool across_chats = false;
    // Reads a script of the story that is not among the sources; null when
    // it cannot be read. By default the file on disk, parsed afresh each time;
    // the language server answers from the editor's buffers and a cache.
    std::function<dialogue::ScriptPtr(const QString& file)> story_script;
};

// Every finding of each source, in its order, sorted by place as `lint`
// prints them. What `zel-dialogue lint` reports, on texts that need not be
// saved anywhere.
QList<dialogue::Diagnostics> lint_sources(const QList<LintSource>& sources, const LintOptions& options);

// The scripts under ASSET_ROOT/assets/dialogue, sorted.
QStringList scripts_under(const QString& asset_root);

}  // namespace dialogue_tool
