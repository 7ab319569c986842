#include "zel-dialogue/texts.h"

#include "dialogue/parser.h"

namespace dialogue_tool {

QList<ScriptText> translatable_texts(const dialogue::DialogueScript& script) {
    QList<ScriptText> out;
    for (const dialogue::Node& n : script.nodes()) {
        if (n.kind == dialogue::Node::Kind::Line && !dialogue::is_media_text(n.text))
            out.append({n.line, n.speaker, n.text, n.translation_key, n.explicit_key, n.id});
        for (const dialogue::Response& r : n.responses)
            if (!dialogue::is_media_text(r.text))
                out.append({r.line, r.speaker, r.text, r.translation_key, r.explicit_key, r.id});
    }
    std::stable_sort(out.begin(), out.end(), [](const ScriptText& a, const ScriptText& b) { return a.line < b.line; });
    return out;
}

}  // namespace dialogue_tool
