#pragma once

#include <QList>
#include <QString>

#include "dialogue/dialogue_script.h"

namespace dialogue_tool {

// A translatable text of a script: a line or a response that is not media.
struct ScriptText {
    int line = 0;
    QString speaker;
    QString text;
    QString key;
    bool explicit_key = false;
    QString id;
};

// In the order of the source.
QList<ScriptText> translatable_texts(const dialogue::DialogueScript& script);

}  // namespace dialogue_tool
