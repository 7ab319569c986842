/*
 * Turns statement lines into nodes and links them in the order they run. A Block is a run of
 * statements under construction: its first and last node and its open ends, the nodes whose next
 * is not known yet. parse_block reads the lines of one indentation, parse_statement picks a parser
 * by how the line begins, and append ties the open ends to the new node. The bodies of conditions
 * and responses go through parse_child_block, and their open ends are then nested into the outer
 * block. After an error parsing goes on, so that later ones are found as well.
 */
#include "dialogue/script_builder.h"
#include "dialogue/suggest.h"

#include "dialogue/media_text.h"
#include "dialogue/records.h"

namespace dialogue {

using namespace parsing;

// Afterwards the new node is the block's single open end. n is an index from add_node, so the node
// has to exist before it is appended.
void ScriptBuilder::append(Block& block, int n) {
    for (const int o : block.open)
        node(o).next = n;
    block.open.clear();
    block.open.append(n);
    if (block.empty())
        block.first = n;
    block.last = n;
}

// The inner ends join those already open, so they continue at whatever statement comes next in the
// outer block. block.last stays as it is, which lets parse_response find its Choice again after a
// body.
void ScriptBuilder::nest(Block& block, Block&& inner) {
    block.open.append(inner.open.constData(), inner.open.size());
}

void ScriptBuilder::extend(Block& block, Block&& more) {
    if (more.empty())
        return;
    if (block.empty()) {
        block = std::move(more);
        return;
    }
    // The ends of the first run lead into the second, and what remains open afterwards are the
    // ends of the second.
    close(block, more.first);
    block.open = std::move(more.open);
    block.last = more.last;
}

void ScriptBuilder::close(Block& block, int follow) {
    for (const int o : block.open)
        node(o).next = follow;
    block.open.clear();
}

ScriptBuilder::Block ScriptBuilder::parse_block(int indent) {
    Block block;
    while (_at < _lines.size()) {
        const SrcLine& l = _lines[_at];
        if (l.indent < indent)
            break;
        // An unindented section or backlog header is left unread for the caller, as it opens a
        // part of its own and is no statement.
        if (l.indent == 0 && (starts_keyword(l.text, u"section") || is_backlog_header(l.text)))
            break;
        // A line that falls back to a level between two blocks ends up here too: with an owner at
        // 0 and its body at 4, a line at 2 ends the body and is refused by the outer block.
        if (l.indent > indent) {
            error(l, 0, QStringLiteral("indent"), QStringLiteral("unexpected indentation"));
            ++_at;
            continue;
        }
        parse_statement(indent, block);
    }
    return block;
}

ScriptBuilder::Block ScriptBuilder::parse_child_block(const SrcLine& owner, bool required) {
    if (_at < _lines.size() && _lines[_at].indent > owner.indent &&
        !(_lines[_at].indent == 0 && starts_keyword(_lines[_at].text, u"section"))) {
        // Lines nested too deeply are skipped together, which gives one error instead of one for
        // each. The limit also bounds the recursion through parse_block.
        if (_depth >= MAX_NESTING) {
            error(_lines[_at], 0, QStringLiteral("indent"), QStringLiteral("blocks nested too deeply"));
            while (_at < _lines.size() && _lines[_at].indent > owner.indent)
                ++_at;
            return {};
        }
        ++_depth;
        // The first line sets the indentation of the block; it may be deeper than the owner by
        // whatever amount the writer chose.
        Block block = parse_block(_lines[_at].indent);
        --_depth;
        return block;
    }
    if (required)
        error(owner, static_cast<int>(owner.text.size()), QStringLiteral("empty-block"),
              QStringLiteral("expected an indented block below this line"));
    return {};
}

void ScriptBuilder::parse_statement(int indent, Block& block) {
    const SrcLine& l = _lines[_at];
    const QStringView t = l.text;
    if (starts_keyword(t, u"if")) {
        parse_if(block);
        return;
    }
    if (starts_keyword(t, u"elif") || starts_keyword(t, u"else")) {
        error(l, 0, QStringLiteral("else-without-if"),
              QStringLiteral("'%1' must follow an 'if' block at the same indentation").arg(t.left(t.indexOf(u' '))));
        ++_at;
        // The body is read and thrown away. Left alone, its lines would be reported as unexpected
        // indentation.
        parse_child_block(l, false);
        return;
    }
    if (t.startsWith(u'-')) {
        parse_response(indent, block);
        return;
    }
    // parse_if and parse_response start with _at on their own line and move past it themselves.
    // For the statements below it is consumed here.
    ++_at;
    if (starts_keyword(t, u"do")) {
        int pos = 2;
        const int e = parse_expression(l, pos);
        if (e < 0)
            return;
        if (pos < t.size()) {
            error(l, pos, QStringLiteral("syntax"), QStringLiteral("unexpected text after the command call"));
            return;
        }
        // The outermost expression has to be the call: do 1 + 2 is refused, and so is do a() + 1,
        // which is a sum.
        if (_script->_exprs[e].kind != Expr::Kind::Call) {
            error(l, 3, QStringLiteral("not-a-call"), QStringLiteral("a mutation calls a command: do name(arguments)"));
            return;
        }
        Node n = make(Node::Kind::Do, l);
        n.expr = e;
        append(block, add_node(std::move(n)));
        return;
    }
    if (starts_keyword(t, u"goto")) {
        const QStringView target = t.mid(4).trimmed();
        if (!is_name(target)) {
            error(l, 5, QStringLiteral("syntax"), QStringLiteral("goto needs a section name: goto cafe_visit"));
            return;
        }
        Node n = make(Node::Kind::Goto, l);
        n.target = shared(target);
        const int i = add_node(std::move(n));
        // The node is added first because jump writes the target into it, or queues its index
        // while the section has not started.
        jump(i, node(i).target);
        append(block, i);
        return;
    }
    if (starts_keyword(t, u"end")) {
        // starts_keyword also lets "end: hello" in. It is refused here and not read as a message
        // from a speaker named end.
        if (t != u"end") {
            error(l, 3, QStringLiteral("syntax"), QStringLiteral("'end' stands alone on its line"));
            return;
        }
        append(block, add_node(make(Node::Kind::End, l)));
        return;
    }
    parse_line(l, block);
}

// Gathers an if and the elif and else lines at the same indentation into one node with a list of
// branches. If one part is refused the rest is still read, but no node is added.
void ScriptBuilder::parse_if(Block& block) {
    const SrcLine& first = _lines[_at];
    Node n = make(Node::Kind::If, first);
    std::vector<Block> bodies;
    bool ok = true;
    bool seen_else = false;
    while (_at < _lines.size()) {
        const SrcLine& l = _lines[_at];
        // The first line is told by its address. A second 'if' at this indentation starts a chain
        // of its own and ends this one.
        const bool is_first = &l == &first;
        if (!is_first &&
            (l.indent != first.indent || !(starts_keyword(l.text, u"elif") || starts_keyword(l.text, u"else"))))
            break;
        const bool is_else = !is_first && starts_keyword(l.text, u"else");
        ++_at;
        if (seen_else) {
            error(l, 0, QStringLiteral("else-without-if"), QStringLiteral("nothing may follow an 'else' block"));
            ok = false;
        }
        int cond = -1;
        if (is_else) {
            if (l.text.mid(4).trimmed() != u":") {
                error(l, 4, QStringLiteral("syntax"), QStringLiteral("write 'else:'"));
                ok = false;
            }
            seen_else = true;
        } else {
            int pos = is_first ? 2 : 4;
            cond = parse_expression(l, pos);
            if (cond < 0) {
                ok = false;
            } else if (pos >= l.text.size() || l.text[pos] != u':' || pos + 1 != l.text.size()) {
                error(l, pos, QStringLiteral("missing-colon"), QStringLiteral("a condition ends with ':'"));
                ok = false;
            }
        }
        // Read even when the condition was refused, so that errors inside the body show up and its
        // lines are not taken for something else.
        Block body = parse_child_block(l, true);
        if (body.empty())
            ok = false;
        // A condition of -1 marks the else. note_flow looks for it on the last branch to tell
        // whether control can pass the If by.
        n.branches.edit(_script->_lists.branches).push_back({cond, body.first});
        bodies.push_back(std::move(body));
    }
    if (ok) {
        // The extra one is for the way past an If without an else. note_flow reserves room for its
        // edges by this sum.
        _branch_count += n.branches.size() + 1;
        // The If is appended before the bodies are nested. The other way round, append would tie
        // the open ends of the bodies to the If itself and make a loop. Afterwards the If and the
        // body ends are open together, and the next statement follows them all.
        append(block, add_node(std::move(n)));
        for (Block& body : bodies)
            nest(block, std::move(body));
    }
}

void ScriptBuilder::parse_response(int indent, Block& block) {
    (void)indent;
    const SrcLine& l = _lines[_at];
    const QStringView t = l.text;
    ++_at;
    if (t.size() > 1 && !t[1].isSpace()) {
        error(l, 1, QStringLiteral("syntax"), QStringLiteral("write a response as '- text' or '- Speaker: text'"));
        parse_child_block(l, false);
        return;
    }
    Response r;
    r.line = l.number;
    r.column = l.offset + 1;
    int pos = 1;
    while (pos < t.size() && t[pos].isSpace())
        ++pos;
    bool ok = true;
    // The blank after "[if" is required, so other bracketed text that starts with these letters is
    // left to split_tags or the text.
    if (t.mid(pos).startsWith(u"[if") && pos + 3 < t.size() && t[pos + 3].isSpace()) {
        pos += 3;
        r.condition = parse_expression(l, pos);
        if (r.condition < 0) {
            ok = false;
        } else if (pos >= t.size() || t[pos] != u']') {
            error(l, pos, QStringLiteral("syntax"), QStringLiteral("a response's condition ends with ']'"));
            ok = false;
        } else {
            ++pos;
            while (pos < t.size() && t[pos].isSpace())
                ++pos;
        }
    }
    if (ok) {
        QStringView speaker;
        if (const int prefix = match_speaker(t.mid(pos), &speaker); prefix > 0) {
            r.speaker = shared(speaker);
            pos += prefix;
        } else if (pos < t.size() && t[pos] == u':') {
            // A leading colon says there is no speaker: "- : Note: bring milk" keeps "Note: bring
            // milk" as its text, where without the colon Note would be the speaker.
            ++pos;
        }
        Text text = split_tags(l, pos);
        r.text = keep_text(text);
        if (r.text.isEmpty()) {
            error(l, pos, QStringLiteral("empty-text"), QStringLiteral("a response needs a text"));
            ok = false;
        }
        for (auto& [name, value] : text.tags) {
            if (name == u"key") {
                r.set_key(own(std::move(value)));
            } else if (name == u"id") {
                r.id = _script->_ids.add(value);
            } else {
                report(Severity::Warning, l.number, l.offset + 1, QStringLiteral("unknown-tag"),
                       QStringLiteral("a response has no use for the tag [%1]%2; write \\[ for a bracket in the text")
                           .arg(name, did_you_mean(name, {QStringLiteral("id"), QStringLiteral("key")})));
            }
        }
        // Comes after the tag loop, because both an explicit id and the key that goes into the
        // hash may come from there.
        if (r.id.isEmpty())
            r.id_hash = line_ids::hash(_script->_sections[_section].name.get(), line_ids::RESPONSE_KIND,
                                       r.speaker.get(), r.translation_key());
    }

    // The previous statement is the line that asks: a time skip asks nothing.
    if (!block.empty() && node(block.last).kind == Node::Kind::Line && node(block.last).speaker == TIME_SKIP_SPEAKER)
        report(Severity::Warning, l.number, l.offset + 1, QStringLiteral("time-skip"),
               QStringLiteral("a time skip asks nothing: put the question on a line of its own after it"));

    int choice = -1;
    // Neighbouring responses share one Choice. It is still the block's last node after a response
    // with a body, since nest does not touch last. Another statement in between starts a new
    // Choice.
    if (!block.empty() && node(block.last).kind == Node::Kind::Choice) {
        choice = block.last;
    } else {
        Node c = make(Node::Kind::Choice, l);
        // The line right before the responses becomes the owner of the Choice, and the two point
        // at each other. After another kind of statement, or at the start of a block, the Choice
        // has no owner.
        if (!block.empty() && node(block.last).kind == Node::Kind::Line)
            c.owner = block.last;
        choice = add_node(std::move(c));
        if (node(choice).owner >= 0)
            node(node(choice).owner).choice = choice;
        append(block, choice);
    }
    // Read before a refused response is given up, so that its lines are consumed and checked.
    Block body = parse_child_block(l, false);
    if (!ok)
        return;
    r.body = body.first;
    const bool explicit_id = !r.id.isEmpty();
    // The reference is taken after the body has been parsed, because responses nested in the body
    // go into the same list store.
    auto& responses = node(choice).responses.edit(_script->_lists.responses);
    responses.push_back(std::move(r));
    const int index = static_cast<int>(responses.size()) - 1;
    // Explicit ids are noted as a node and a response index; parse_line uses -1 as the index for
    // an id of the line itself.
    if (explicit_id)
        _explicit_ids.emplace_back(choice, index);
    ++_id_count;
    ++_response_count;
    // A Choice without an owner line counts for an id of its own, added once with its first
    // response.
    if (index == 0 && node(choice).owner < 0)
        ++_id_count;
    // Where a response's body runs out, the story goes on after the Choice, just as for a response
    // without a body.
    nest(block, std::move(body));
}

void ScriptBuilder::parse_line(const SrcLine& l, Block& block) {
    const QStringView t = l.text;
    Node n = make(Node::Kind::Line, l);
    int pos = 0;
    if (t.startsWith(u':')) {
        pos = 1;
    } else {
        QStringView speaker;
        pos = match_speaker(t, &speaker);
        if (pos < 0) {
            error(l, 0, QStringLiteral("syntax"),
                  QStringLiteral("expected 'Speaker: text', ': text' for a line without a speaker, or a keyword"));
            return;
        }
        n.speaker = shared(speaker);
    }
    Text text = split_tags(l, pos);
    if (text.text.isEmpty()) {
        error(l, pos, QStringLiteral("empty-text"), QStringLiteral("a line needs a text"));
        return;
    }
    n.text = keep_text(text);
    check_time_skip(l, n.speaker.get(), text.text);
    for (auto& [name, value] : text.tags) {
        if (name == u"key") {
            n.set_key(own(std::move(value)));
        } else if (name == u"id") {
            n.id = _script->_ids.add(value);
        } else {
            // block-until passes without a warning. Tags with other names draw one but are kept on
            // the node as well.
            if (name != u"block-until")
                report(Severity::Warning, l.number, l.offset + 1, QStringLiteral("unknown-tag"),
                       QStringLiteral("unknown tag [%1]%2; write \\[ for a bracket in the text")
                           .arg(name, did_you_mean(name, {QStringLiteral("block-until"), QStringLiteral("id"),
                                                          QStringLiteral("key")})));
            n.tags.edit(_script->_lists.tags).append({std::move(name), std::move(value)});
        }
    }
    // Asked before n is moved into the script, after which it no longer holds its values.
    const bool explicit_id = !n.id.isEmpty();
    const int i = add_node(std::move(n));
    if (explicit_id)
        _explicit_ids.emplace_back(i, -1);
    append(block, i);
}

void ScriptBuilder::check_time_skip(const SrcLine& l, const QString& speaker, QStringView text) {
    if (speaker == TIME_SKIP_SPEAKER) {
        if (media_text(text).is_media())
            report(Severity::Warning, l.number, l.offset + 1, QStringLiteral("time-skip"),
                   QStringLiteral("a time skip shows words, not a medium: say when the story goes on"));
        return;
    }
    // "Time-skip:", "time skip:", "timeskip:" would show as a character named so.
    QString folded = speaker.toLower();
    // Case, blanks, hyphens and underscores are dropped, so "Time_Skip" folds to "timeskip". The
    // exact spelling has already returned above.
    folded.remove(u' ').remove(u'-').remove(u'_');
    if (folded == u"timeskip")
        report(Severity::Warning, l.number, l.offset + 1, QStringLiteral("time-skip"),
               QStringLiteral("'%1:' is shown as a character's message; a time skip is written 'time-skip:'")
                   .arg(speaker));
}

// Takes tags off the end of the text from right to left. "Hi [key=a] [id=b]" gives up id, then
// key, and prepending them restores the order of the source. A bracket with more text after it is
// not at the end and stays part of the text.
ScriptBuilder::Text ScriptBuilder::split_tags(const SrcLine& l, int from) {
    QStringView s = l.text.mid(from).trimmed();
    Text out;
    while (s.endsWith(u']')) {
        const qsizetype open = s.lastIndexOf(u'[');
        // An escaped bracket belongs to the text, so the search for tags ends there.
        if (open < 0 || (open > 0 && s[open - 1] == u'\\'))
            break;
        QString name, value;
        // What is not shaped like a tag, such as [Photo] with its capital letter, stays in the
        // text and also ends the search.
        if (!match_tag(s.mid(open + 1, s.size() - open - 2), &name, &value))
            break;
        if ((name == u"key" || name == u"id" || name == u"block-until") && value.isEmpty())
            error(l, from, QStringLiteral("tag"), QStringLiteral("the tag [%1] needs a value: [%1=...]").arg(name));
        else if (name == u"id" && !is_explicit_id(value))
            error(l, from, QStringLiteral("tag"),
                  QStringLiteral("an id is made of letters, digits, '_', '.', '-' and '~'"));
        out.tags.prepend({std::move(name), std::move(value)});
        s = s.left(open).trimmed();
    }
    // Still a view with its escapes in place; keep_text or the backlog parser takes the
    // backslashes out when it makes the copy.
    out.text = s;
    // Most lines hold no backslash, and looking for one character is far
    // cheaper than looking for two.
    out.escaped = s.contains(u'\\') && s.contains(u"\\[");
    return out;
}

ScriptId ScriptBuilder::keep_text(const Text& text) {
    TextStore& store = _script->_texts;
    const QStringView s = text.text;
    if (!text.escaped)
        return store.add(s);
    // Unescaping can only shorten the text, so its full size is room enough: "a \[b]" has six
    // characters and five are kept.
    char16_t* out = store.room(s.size());
    qsizetype size = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'[')
            continue;
        out[size++] = s[i].unicode();
    }
    return store.keep(size);
}

}  // namespace dialogue
