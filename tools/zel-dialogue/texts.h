#pragma once

#include <QList>
#include <QString>

#include "dialogue/dialogue_script.h"

namespace dialogue_tool {

// A translatable text of a script: a line (of the backlog too, which has no
// id) or a response that is not media,
// or the written-out text of a notification (context NOTIFICATION_CONTEXT,
// keyed by its words; a notification has no id and takes no tags).
struct ScriptText {
    int line = 0;
    QString speaker;
    QString text;
    QString key;
    bool explicit_key = false;
    QString id;
    QString context;
};

// The game looks a notification's text up in this context.
inline constexpr auto NOTIFICATION_CONTEXT = "notifications";

// In the order of the source.
QList<ScriptText> translatable_texts(const dialogue::DialogueScript& script);

}  // namespace dialogue_tool
