/*
 * Collects the translatable texts of a script in three passes, over the backlog, the nodes with
 * their responses, and the notification calls, then sorts them into one list by source line.
 */
#include "zel-dialogue/texts.h"

#include "dialogue/parser.h"

namespace dialogue_tool {

QList<ScriptText> translatable_texts(const dialogue::DialogueScript& script) {
    QList<ScriptText> out;
    for (const dialogue::BacklogLine& b : script.backlog())
        if (!dialogue::is_media_text(b.text))
            out.append({b.line, b.speaker, b.text, b.key, b.key != b.text, {}, {}});
    for (const dialogue::Node& n : script.nodes()) {
        if (n.kind == dialogue::Node::Kind::Line && !dialogue::is_media_text(n.text))
            out.append({n.line, n.speaker, n.text, n.translation_key().toString(), n.explicit_key(), n.id, {}});
        for (const dialogue::Response& r : n.responses)
            if (!dialogue::is_media_text(r.text))
                out.append({r.line, r.speaker, r.text, r.translation_key().toString(), r.explicit_key(), r.id, {}});
    }
    // A notification built while playing ("Hi " + name) cannot be looked up
    // and stays out; one written as a single text can.
    for (const dialogue::Expr& e : script.exprs()) {
        // The test for no arguments has to come before front() below, which needs at least one
        // child.
        if (e.kind != dialogue::Expr::Kind::Call || script.name(e) != u"show_notification" || e.count == 0)
            continue;
        const dialogue::Expr& first = script.exprs()[static_cast<size_t>(script.children(e).front())];
        if (first.kind != dialogue::Expr::Kind::Literal || !script.literal(first).isString() ||
            script.literal(first).toString().isEmpty())
            continue;
        const QString text = script.literal(first).toString();
        // The words serve as their own key, and the empty id together with the context makes tag()
        // pass the entry over.
        out.append({e.line, {}, text, text, false, {}, QString::fromLatin1(NOTIFICATION_CONTEXT)});
    }
    // A stable sort, so texts on the same line stay in the order the passes found them.
    std::stable_sort(out.begin(), out.end(), [](const ScriptText& a, const ScriptText& b) { return a.line < b.line; });
    return out;
}

}  // namespace dialogue_tool
