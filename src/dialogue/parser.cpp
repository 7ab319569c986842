#include "dialogue/parser.h"

#include <QSet>

#include <map>

namespace dialogue {

namespace {

constexpr int TAB_WIDTH = 4;
constexpr int MAX_EXPR_DEPTH = 64;
// Long chains such as 1 + 1 + ... nest to the left; evaluating them recurses.
constexpr size_t MAX_EXPR_NODES = 1000;
constexpr int MAX_RESPONSES = 6;
constexpr int MAX_NESTING = 100;

struct SrcLine {
    int number = 0;  // 1-based
    int indent = 0;  // in columns, a tab reaching the next multiple of four
    int offset = 0;  // characters before the text
    QString text;    // without indentation and trailing blanks
};

std::vector<SrcLine> split_lines(const QString& source) {
    std::vector<SrcLine> out;
    int number = 0;
    qsizetype start = 0;
    const qsizetype size = source.size();
    while (start <= size) {
        qsizetype end = start;
        while (end < size && source[end] != u'\n' && source[end] != u'\r')
            ++end;
        ++number;
        const QStringView raw = QStringView(source).mid(start, end - start);
        int indent = 0;
        qsizetype i = 0;
        for (; i < raw.size(); ++i) {
            if (raw[i] == u' ')
                ++indent;
            else if (raw[i] == u'\t')
                indent = (indent / TAB_WIDTH + 1) * TAB_WIDTH;
            else
                break;
        }
        const QStringView text = raw.mid(i).trimmed();
        if (!text.isEmpty() && text[0] != u'#')
            out.push_back(SrcLine{number, indent, static_cast<int>(i), text.toString()});
        if (end >= size)
            break;
        start = end + ((source[end] == u'\r' && end + 1 < size && source[end + 1] == u'\n') ? 2 : 1);
    }
    return out;
}

bool starts_keyword(const QString& text, QStringView keyword) {
    if (!text.startsWith(keyword))
        return false;
    if (text.size() == keyword.size())
        return true;
    const QChar c = text[keyword.size()];
    return c.isSpace() || c == u':';
}

// "Speaker: " at the start of `t`: the length of that prefix (the colon and
// one blank after it), or -1. Hand-written because it runs on every line.
int match_speaker(QStringView t, QString* name) {
    if (t.isEmpty() || !(t[0].isLetterOrNumber() || t[0] == u'_'))
        return -1;
    qsizetype i = 1;
    for (; i < t.size() && t[i] != u':'; ++i) {
        const QChar c = t[i];
        if (!(c.isLetterOrNumber() || c == u'_' || c == u' ' || c == u'\'' || c == u'.' || c == u'-'))
            return -1;
    }
    if (i >= t.size() || (i + 1 < t.size() && !t[i + 1].isSpace()))
        return -1;
    *name = t.left(i).trimmed().toString();
    return static_cast<int>(i + 1 < t.size() ? i + 2 : i + 1);
}

bool is_name(QStringView t) {
    if (t.isEmpty() || !(t[0].isLetter() || t[0] == u'_') || t[0].unicode() > 127)
        return false;
    for (QChar c : t)
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == u'_' || c == u'-'))
            return false;
    return true;
}

bool is_explicit_id(QStringView t) {
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-' || c == u'~'))
            return false;
    return true;
}

// "name" or "name=value" inside a tag's brackets, name as [a-z][a-z0-9_-]*.
bool match_tag(QStringView inner, QString* name, QString* value) {
    const qsizetype eq = inner.indexOf(u'=');
    const QStringView n = eq < 0 ? inner : inner.left(eq);
    if (n.isEmpty() || n[0] < u'a' || n[0] > u'z')
        return false;
    for (QChar c : n)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'))
            return false;
    *name = n.toString();
    *value = eq < 0 ? QString() : inner.mid(eq + 1).trimmed().toString();
    return true;
}

}  // namespace

class ScriptBuilder {
public:
    ScriptBuilder(const QString& source, const QString& file, const ParseOptions& options)
        : _lines(split_lines(source)), _options(options) {
        _script = std::make_shared<DialogueScript>();
        _script->_file = file;
    }

    ScriptPtr build();

private:
    // ---- diagnostics
    void report(Severity severity, int line, int column, const QString& code, const QString& message) {
        _script->_diagnostics.append(Diagnostic{_script->_file, line, column, severity, code, message});
    }
    void error(const SrcLine& l, int at, const QString& code, const QString& message) {
        report(Severity::Error, l.number, l.offset + at + 1, code, message);
    }

    // ---- structure
    std::vector<int> parse_block(int indent);
    std::vector<int> parse_child_block(const SrcLine& owner, bool required);
    void parse_statement(int indent, std::vector<int>& block);
    void parse_if(std::vector<int>& block);
    void parse_response(int indent, std::vector<int>& block);
    void parse_line(const SrcLine& l, std::vector<int>& block);
    int add_node(Node node) {
        _script->_nodes.push_back(std::move(node));
        return static_cast<int>(_script->_nodes.size()) - 1;
    }
    Node& node(int i) { return _script->_nodes[i]; }
    Node make(Node::Kind kind, const SrcLine& l) const {
        Node n;
        n.kind = kind;
        n.line = l.number;
        n.column = l.offset + 1;
        n.section = _section;
        return n;
    }

    struct Text {
        QString text;
        QList<QPair<QString, QString>> tags;
    };
    Text split_tags(const SrcLine& l, int from);

    // ---- expressions
    int parse_expression(const SrcLine& l, int& pos);
    int expr_or(int depth);
    int expr_and(int depth);
    int expr_not(int depth);
    int expr_compare(int depth);
    int expr_add(int depth);
    int expr_mul(int depth);
    int expr_unary(int depth);
    int expr_primary(int depth);
    int add_expr(Expr e) {
        if (_script->_exprs.size() - _expr_start >= MAX_EXPR_NODES)
            return expr_fail(QStringLiteral("expr"), QStringLiteral("expression too long"));
        _script->_exprs.push_back(std::move(e));
        return static_cast<int>(_script->_exprs.size()) - 1;
    }
    void skip_blanks() {
        while (_pos < _text->size() && (*_text)[_pos].isSpace())
            ++_pos;
    }
    bool peek(QStringView token) {
        skip_blanks();
        return QStringView(*_text).mid(_pos).startsWith(token);
    }
    bool peek_word(QStringView word) {
        skip_blanks();
        if (!QStringView(*_text).mid(_pos).startsWith(word))
            return false;
        const qsizetype after = _pos + word.size();
        return after >= _text->size() || !((*_text)[after].isLetterOrNumber() || (*_text)[after] == u'_');
    }
    Expr at_here(Expr::Kind kind) const {
        Expr e;
        e.kind = kind;
        e.line = _expr_line->number;
        e.column = _expr_line->offset + static_cast<int>(_pos) + 1;
        return e;
    }
    int expr_fail(const QString& code, const QString& message) {
        if (!_expr_failed)
            error(*_expr_line, static_cast<int>(_pos), code, message);
        _expr_failed = true;
        return -1;
    }

    // ---- after parsing
    void link(const std::vector<int>& block, int follow);
    void resolve_gotos();
    void assign_ids();
    void check_commands();
    void check_flow();

    std::vector<SrcLine> _lines;
    size_t _at = 0;
    int _depth = 0;
    ParseOptions _options;
    std::shared_ptr<DialogueScript> _script;
    QString _section;
    std::vector<std::vector<int>> _section_blocks;
    // The blocks below an if's branches or a choice's responses, by node.
    std::map<int, std::vector<std::vector<int>>> _children;

    const SrcLine* _expr_line = nullptr;
    const QString* _text = nullptr;
    qsizetype _pos = 0;
    bool _expr_failed = false;
    size_t _expr_start = 0;
};

ScriptPtr ScriptBuilder::build() {
    // Lines before the first section header form a section without a name.
    _script->_nodes.reserve(_lines.size() + 1);
    _script->_exprs.reserve(_lines.size() * 2);
    _script->_sections.push_back(Section{QString(), 1, Node::END});
    _section_blocks.emplace_back();
    QSet<QString> names;
    while (_at < _lines.size()) {
        const SrcLine& l = _lines[_at];
        if (starts_keyword(l.text, u"section")) {
            const QString name = l.text.mid(7).trimmed();
            if (l.indent > 0)
                error(l, 0, QStringLiteral("indent"), QStringLiteral("a section header starts at the left margin"));
            if (!is_name(name))
                error(l, 0, QStringLiteral("section"),
                      QStringLiteral("a section needs a name of letters, digits, '_' and '-': section %1")
                          .arg(name.isEmpty() ? QStringLiteral("cafe_visit") : name));
            else if (names.contains(name))
                error(l, 8, QStringLiteral("dup-section"), QStringLiteral("section %1 is already defined").arg(name));
            names.insert(name);
            _section = name;
            _script->_sections.push_back(Section{name, l.number, Node::END});
            _section_blocks.emplace_back();
            ++_at;
            continue;
        }
        if (l.indent > 0) {
            error(l, 0, QStringLiteral("indent"), QStringLiteral("unexpected indentation"));
            ++_at;
            continue;
        }
        std::vector<int> block = parse_block(0);
        auto& target = _section_blocks.back();
        target.insert(target.end(), block.begin(), block.end());
    }

    if (!_script->has_errors()) {
        int follow = Node::END;
        for (size_t s = _section_blocks.size(); s-- > 0;) {
            link(_section_blocks[s], follow);
            if (!_section_blocks[s].empty())
                follow = _section_blocks[s].front();
            _script->_sections[s].start = follow;
        }
        _script->_start = _script->_sections.front().start;
        resolve_gotos();
        assign_ids();
    }
    // Commands are checked even in a broken script, so one lint run names
    // every misspelt command at once.
    check_commands();
    if (!_script->has_errors())
        check_flow();
    if (_script->has_errors()) {
        _script->_nodes.clear();
        _script->_exprs.clear();
        _script->_sections.clear();
        _script->_places.clear();
        _script->_start = Node::END;
    }
    std::stable_sort(_script->_diagnostics.begin(), _script->_diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return _script;
}

std::vector<int> ScriptBuilder::parse_block(int indent) {
    std::vector<int> block;
    while (_at < _lines.size()) {
        const SrcLine& l = _lines[_at];
        if (l.indent < indent)
            break;
        if (l.indent == 0 && starts_keyword(l.text, u"section"))
            break;
        if (l.indent > indent) {
            error(l, 0, QStringLiteral("indent"), QStringLiteral("unexpected indentation"));
            ++_at;
            continue;
        }
        parse_statement(indent, block);
    }
    return block;
}

std::vector<int> ScriptBuilder::parse_child_block(const SrcLine& owner, bool required) {
    if (_at < _lines.size() && _lines[_at].indent > owner.indent &&
        !(_lines[_at].indent == 0 && starts_keyword(_lines[_at].text, u"section"))) {
        if (_depth >= MAX_NESTING) {
            error(_lines[_at], 0, QStringLiteral("indent"), QStringLiteral("blocks nested too deeply"));
            while (_at < _lines.size() && _lines[_at].indent > owner.indent)
                ++_at;
            return {};
        }
        ++_depth;
        std::vector<int> block = parse_block(_lines[_at].indent);
        --_depth;
        return block;
    }
    if (required)
        error(owner, static_cast<int>(owner.text.size()), QStringLiteral("empty-block"),
              QStringLiteral("expected an indented block below this line"));
    return {};
}

void ScriptBuilder::parse_statement(int indent, std::vector<int>& block) {
    const SrcLine& l = _lines[_at];
    const QString& t = l.text;
    if (starts_keyword(t, u"if")) {
        parse_if(block);
        return;
    }
    if (starts_keyword(t, u"elif") || starts_keyword(t, u"else")) {
        error(l, 0, QStringLiteral("else-without-if"),
              QStringLiteral("'%1' must follow an 'if' block at the same indentation").arg(t.section(u' ', 0, 0)));
        ++_at;
        parse_child_block(l, false);
        return;
    }
    if (t.startsWith(u'-')) {
        parse_response(indent, block);
        return;
    }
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
        if (_script->_exprs[e].kind != Expr::Kind::Call) {
            error(l, 3, QStringLiteral("not-a-call"), QStringLiteral("a mutation calls a command: do name(arguments)"));
            return;
        }
        Node n = make(Node::Kind::Do, l);
        n.expr = e;
        block.push_back(add_node(std::move(n)));
        return;
    }
    if (starts_keyword(t, u"goto")) {
        const QString target = t.mid(4).trimmed();
        if (!is_name(target)) {
            error(l, 5, QStringLiteral("syntax"), QStringLiteral("goto needs a section name: goto cafe_visit"));
            return;
        }
        Node n = make(Node::Kind::Goto, l);
        n.target = target;
        block.push_back(add_node(std::move(n)));
        return;
    }
    if (starts_keyword(t, u"end")) {
        if (t != u"end") {
            error(l, 3, QStringLiteral("syntax"), QStringLiteral("'end' stands alone on its line"));
            return;
        }
        block.push_back(add_node(make(Node::Kind::End, l)));
        return;
    }
    parse_line(l, block);
}

void ScriptBuilder::parse_if(std::vector<int>& block) {
    const SrcLine& first = _lines[_at];
    Node n = make(Node::Kind::If, first);
    std::vector<std::vector<int>> bodies;
    bool ok = true;
    bool seen_else = false;
    while (_at < _lines.size()) {
        const SrcLine& l = _lines[_at];
        const bool is_first = &l == &first;
        if (!is_first && (l.indent != first.indent || !(starts_keyword(l.text, u"elif") || starts_keyword(l.text, u"else"))))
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
        std::vector<int> body = parse_child_block(l, true);
        if (body.empty())
            ok = false;
        // The branch's first node stands for its whole block until linking.
        n.branches.push_back({cond, body.empty() ? Node::END : body.front()});
        bodies.push_back(std::move(body));
    }
    if (ok) {
        const int id = add_node(std::move(n));
        _children[id] = std::move(bodies);
        block.push_back(id);
    }
}

void ScriptBuilder::parse_response(int indent, std::vector<int>& block) {
    (void)indent;
    const SrcLine& l = _lines[_at];
    const QString& t = l.text;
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
    if (QStringView(t).mid(pos).startsWith(u"[if") && pos + 3 < t.size() && t[pos + 3].isSpace()) {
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
        if (const int prefix = match_speaker(QStringView(t).mid(pos), &r.speaker); prefix > 0) {
            pos += prefix;
        } else if (pos < t.size() && t[pos] == u':') {
            ++pos;
        }
        Text text = split_tags(l, pos);
        r.text = text.text;
        r.translation_key = text.text;
        if (r.text.isEmpty()) {
            error(l, pos, QStringLiteral("empty-text"), QStringLiteral("a response needs a text"));
            ok = false;
        }
        for (const auto& [name, value] : text.tags) {
            if (name == u"key") {
                r.translation_key = value;
                r.explicit_key = true;
            } else if (name == u"id") {
                r.id = value;
            } else {
                report(Severity::Warning, l.number, l.offset + 1, QStringLiteral("unknown-tag"),
                       QStringLiteral("a response has no use for the tag [%1]; write \\[ for a bracket in the text").arg(name));
            }
        }
    }

    int choice = -1;
    if (!block.empty() && node(block.back()).kind == Node::Kind::Choice) {
        choice = block.back();
    } else {
        Node c = make(Node::Kind::Choice, l);
        if (!block.empty() && node(block.back()).kind == Node::Kind::Line)
            c.owner = block.back();
        choice = add_node(std::move(c));
        if (node(choice).owner >= 0)
            node(node(choice).owner).choice = choice;
        block.push_back(choice);
    }
    std::vector<int> body = parse_child_block(l, false);
    if (!ok)
        return;
    node(choice).responses.push_back(std::move(r));
    _children[choice].push_back(std::move(body));
}

void ScriptBuilder::parse_line(const SrcLine& l, std::vector<int>& block) {
    const QString& t = l.text;
    Node n = make(Node::Kind::Line, l);
    int pos = 0;
    if (t.startsWith(u':')) {
        pos = 1;
    } else {
        pos = match_speaker(t, &n.speaker);
        if (pos < 0) {
            error(l, 0, QStringLiteral("syntax"),
                  QStringLiteral("expected 'Speaker: text', ': text' for a line without a speaker, or a keyword"));
            return;
        }
    }
    Text text = split_tags(l, pos);
    if (text.text.isEmpty()) {
        error(l, pos, QStringLiteral("empty-text"), QStringLiteral("a line needs a text"));
        return;
    }
    n.text = text.text;
    n.translation_key = text.text;
    for (const auto& [name, value] : text.tags) {
        if (name == u"key") {
            n.translation_key = value;
            n.explicit_key = true;
        } else if (name == u"id") {
            n.id = value;
        } else {
            if (name != u"block-until")
                report(Severity::Warning, l.number, l.offset + 1, QStringLiteral("unknown-tag"),
                       QStringLiteral("unknown tag [%1]; write \\[ for a bracket in the text").arg(name));
            n.tags.append({name, value});
        }
    }
    block.push_back(add_node(std::move(n)));
}

ScriptBuilder::Text ScriptBuilder::split_tags(const SrcLine& l, int from) {
    QStringView s = QStringView(l.text).mid(from).trimmed();
    Text out;
    while (s.endsWith(u']')) {
        const qsizetype open = s.lastIndexOf(u'[');
        if (open < 0 || (open > 0 && s[open - 1] == u'\\'))
            break;
        QString name, value;
        if (!match_tag(s.mid(open + 1, s.size() - open - 2), &name, &value))
            break;
        if ((name == u"key" || name == u"id" || name == u"block-until") && value.isEmpty())
            error(l, from, QStringLiteral("tag"), QStringLiteral("the tag [%1] needs a value: [%1=...]").arg(name));
        else if (name == u"id" && !is_explicit_id(value))
            error(l, from, QStringLiteral("tag"),
                  QStringLiteral("an id is made of letters, digits, '_', '.', '-' and '~'"));
        out.tags.prepend({name, value});
        s = s.left(open).trimmed();
    }
    out.text = s.toString();
    if (s.contains(u"\\["))
        out.text.replace(QStringLiteral("\\["), QStringLiteral("["));
    return out;
}

// ---- expressions

int ScriptBuilder::parse_expression(const SrcLine& l, int& pos) {
    _expr_line = &l;
    _text = &l.text;
    _pos = pos;
    _expr_failed = false;
    _expr_start = _script->_exprs.size();
    const int e = expr_or(0);
    skip_blanks();
    pos = static_cast<int>(_pos);
    return _expr_failed ? -1 : e;
}

int ScriptBuilder::expr_or(int depth) {
    if (depth > MAX_EXPR_DEPTH)
        return expr_fail(QStringLiteral("expr"), QStringLiteral("expression nested too deeply"));
    int left = expr_and(depth + 1);
    while (left >= 0 && peek_word(u"or")) {
        Expr e = at_here(Expr::Kind::Or);
        _pos += 2;
        const int right = expr_and(depth + 1);
        if (right < 0)
            return -1;
        e.children = {left, right};
        left = add_expr(std::move(e));
    }
    return left;
}

int ScriptBuilder::expr_and(int depth) {
    int left = expr_not(depth + 1);
    while (left >= 0 && peek_word(u"and")) {
        Expr e = at_here(Expr::Kind::And);
        _pos += 3;
        const int right = expr_not(depth + 1);
        if (right < 0)
            return -1;
        e.children = {left, right};
        left = add_expr(std::move(e));
    }
    return left;
}

int ScriptBuilder::expr_not(int depth) {
    if (depth > MAX_EXPR_DEPTH)
        return expr_fail(QStringLiteral("expr"), QStringLiteral("expression nested too deeply"));
    if (peek_word(u"not")) {
        Expr e = at_here(Expr::Kind::Not);
        _pos += 3;
        const int operand = expr_not(depth + 1);
        if (operand < 0)
            return -1;
        e.children = {operand};
        return add_expr(std::move(e));
    }
    return expr_compare(depth + 1);
}

int ScriptBuilder::expr_compare(int depth) {
    static const std::pair<QStringView, Expr::Op> ops[] = {{u"==", Expr::Op::Eq}, {u"!=", Expr::Op::Ne},
                                                           {u"<=", Expr::Op::Le}, {u">=", Expr::Op::Ge},
                                                           {u"<", Expr::Op::Lt},  {u">", Expr::Op::Gt}};
    const int left = expr_add(depth + 1);
    if (left < 0)
        return -1;
    for (const auto& [token, op] : ops) {
        if (!peek(token))
            continue;
        Expr e = at_here(Expr::Kind::Binary);
        e.op = op;
        _pos += token.size();
        const int right = expr_add(depth + 1);
        if (right < 0)
            return -1;
        e.children = {left, right};
        for (const auto& [other, unused] : ops) {
            (void)unused;
            if (peek(other))
                return expr_fail(QStringLiteral("expr"), QStringLiteral("join two comparisons with 'and'"));
        }
        return add_expr(std::move(e));
    }
    return left;
}

int ScriptBuilder::expr_add(int depth) {
    int left = expr_mul(depth + 1);
    while (left >= 0 && (peek(u"+") || peek(u"-"))) {
        Expr e = at_here(Expr::Kind::Binary);
        e.op = (*_text)[_pos] == u'+' ? Expr::Op::Add : Expr::Op::Sub;
        ++_pos;
        const int right = expr_mul(depth + 1);
        if (right < 0)
            return -1;
        e.children = {left, right};
        left = add_expr(std::move(e));
    }
    return left;
}

int ScriptBuilder::expr_mul(int depth) {
    int left = expr_unary(depth + 1);
    while (left >= 0 && (peek(u"*") || peek(u"/"))) {
        Expr e = at_here(Expr::Kind::Binary);
        e.op = (*_text)[_pos] == u'*' ? Expr::Op::Mul : Expr::Op::Div;
        ++_pos;
        const int right = expr_unary(depth + 1);
        if (right < 0)
            return -1;
        e.children = {left, right};
        left = add_expr(std::move(e));
    }
    return left;
}

int ScriptBuilder::expr_unary(int depth) {
    if (depth > MAX_EXPR_DEPTH)
        return expr_fail(QStringLiteral("expr"), QStringLiteral("expression nested too deeply"));
    if (peek(u"-")) {
        Expr e = at_here(Expr::Kind::Negate);
        ++_pos;
        const int operand = expr_unary(depth + 1);
        if (operand < 0)
            return -1;
        e.children = {operand};
        return add_expr(std::move(e));
    }
    return expr_primary(depth + 1);
}

int ScriptBuilder::expr_primary(int depth) {
    skip_blanks();
    const QString& t = *_text;
    if (_pos >= t.size())
        return expr_fail(QStringLiteral("expr"), QStringLiteral("expected a value"));
    const QChar c = t[_pos];
    if (c == u'(') {
        ++_pos;
        const int inner = expr_or(depth + 1);
        if (inner < 0)
            return -1;
        if (!peek(u")"))
            return expr_fail(QStringLiteral("expr"), QStringLiteral("missing ')'"));
        ++_pos;
        return inner;
    }
    if (c == u'[') {
        Expr e = at_here(Expr::Kind::List);
        ++_pos;
        if (!peek(u"]")) {
            for (;;) {
                const int element = expr_or(depth + 1);
                if (element < 0)
                    return -1;
                e.children.push_back(element);
                if (peek(u",")) {
                    ++_pos;
                    continue;
                }
                if (!peek(u"]"))
                    return expr_fail(QStringLiteral("expr"), QStringLiteral("missing ']' or ',' in a list"));
                break;
            }
        }
        ++_pos;
        return add_expr(std::move(e));
    }
    if (c == u'"' || c == u'\'') {
        Expr e = at_here(Expr::Kind::Literal);
        QString s;
        qsizetype i = _pos + 1;
        for (; i < t.size() && t[i] != c; ++i) {
            if (t[i] == u'\\' && i + 1 < t.size()) {
                ++i;
                const QChar esc = t[i];
                s += esc == u'n' ? QChar(u'\n') : esc == u't' ? QChar(u'\t') : esc;
            } else {
                s += t[i];
            }
        }
        if (i >= t.size())
            return expr_fail(QStringLiteral("string"), QStringLiteral("unterminated string"));
        _pos = i + 1;
        e.literal = s;
        return add_expr(std::move(e));
    }
    if (c.isDigit()) {
        Expr e = at_here(Expr::Kind::Literal);
        qsizetype i = _pos;
        while (i < t.size() && t[i].isDigit())
            ++i;
        if (i + 1 < t.size() && t[i] == u'.' && t[i + 1].isDigit()) {
            ++i;
            while (i < t.size() && t[i].isDigit())
                ++i;
        }
        e.literal = QStringView(t).mid(_pos, i - _pos).toDouble();
        _pos = i;
        return add_expr(std::move(e));
    }
    if (c.isLetter() || c == u'_') {
        Expr e = at_here(Expr::Kind::Literal);
        qsizetype i = _pos;
        while (i < t.size() && (t[i].isLetterOrNumber() || t[i] == u'_'))
            ++i;
        const QString word = t.mid(_pos, i - _pos);
        if (word == u"true" || word == u"false" || word == u"null") {
            _pos = i;
            e.literal = word == u"null" ? QJsonValue() : QJsonValue(word == u"true");
            return add_expr(std::move(e));
        }
        if (word == u"and" || word == u"or" || word == u"not")
            return expr_fail(QStringLiteral("expr"), QStringLiteral("expected a value before '%1'").arg(word));
        const qsizetype word_start = _pos;
        _pos = i;
        if (!peek(u"(")) {
            _pos = word_start;
            return expr_fail(QStringLiteral("name"),
                             QStringLiteral("unknown name '%1': values come from commands, e.g. read(\"%1\")").arg(word));
        }
        ++_pos;
        e.kind = Expr::Kind::Call;
        e.name = word;
        if (!peek(u")")) {
            for (;;) {
                const int arg = expr_or(depth + 1);
                if (arg < 0)
                    return -1;
                e.children.push_back(arg);
                if (peek(u",")) {
                    ++_pos;
                    continue;
                }
                if (!peek(u")"))
                    return expr_fail(QStringLiteral("expr"), QStringLiteral("missing ')' or ',' in a call"));
                break;
            }
        }
        ++_pos;
        return add_expr(std::move(e));
    }
    return expr_fail(QStringLiteral("expr"), QStringLiteral("unexpected '%1'").arg(c));
}

// ---- after parsing

void ScriptBuilder::link(const std::vector<int>& block, int follow) {
    for (size_t i = 0; i < block.size(); ++i) {
        const int id = block[i];
        const int next = i + 1 < block.size() ? block[i + 1] : follow;
        node(id).next = next;
        auto children = _children.find(id);
        if (children == _children.end())
            continue;
        for (size_t k = 0; k < children->second.size(); ++k) {
            const std::vector<int>& body = children->second[k];
            link(body, next);
            if (node(id).kind == Node::Kind::Choice)
                node(id).responses[k].body = body.empty() ? -1 : body.front();
        }
    }
}

void ScriptBuilder::resolve_gotos() {
    QHash<QString, int> starts;
    for (const Section& s : _script->_sections)
        if (!s.name.isEmpty())
            starts.insert(s.name, s.start);
    for (Node& n : _script->_nodes) {
        if (n.kind != Node::Kind::Goto)
            continue;
        auto it = starts.constFind(n.target);
        n.target_found = it != starts.cend();
        n.target_node = n.target_found ? *it : Node::END;
        if (!n.target_found)
            report(Severity::Warning, n.line, n.column + 5, QStringLiteral("missing-section"),
                   QStringLiteral("there is no section %1; this jump ends the dialogue").arg(n.target));
    }
}

void ScriptBuilder::assign_ids() {
    auto& places = _script->_places;
    places.reserve(static_cast<qsizetype>(_script->_nodes.size()) * 2);
    using Kind = DialogueScript::Place::Kind;
    auto claim = [&](const QString& id, DialogueScript::Place place, int line, int column) {
        if (places.contains(id)) {
            report(Severity::Error, line, column, QStringLiteral("dup-id"), QStringLiteral("the id %1 is used twice").arg(id));
            return;
        }
        places.insert(id, place);
    };
    for (size_t i = 0; i < _script->_nodes.size(); ++i) {
        Node& n = _script->_nodes[i];
        if (n.kind == Node::Kind::Line && !n.id.isEmpty())
            claim(n.id, {Kind::Line, static_cast<int>(i), -1}, n.line, n.column);
        for (size_t r = 0; r < n.responses.size(); ++r)
            if (!n.responses[r].id.isEmpty())
                claim(n.responses[r].id, {Kind::Response, static_cast<int>(i), static_cast<int>(r)}, n.responses[r].line,
                      n.responses[r].column);
    }

    // A generated id depends only on the section, the speaker and the text (or
    // explicit key) of its own line, and on how many identical lines come before
    // it in that section, so editing any other line leaves it alone.
    QHash<quint64, int> counts;
    counts.reserve(static_cast<qsizetype>(_script->_nodes.size()) * 2);
    auto generate = [&](const QString& section, char16_t kind, const QString& speaker, const QString& key,
                        DialogueScript::Place place) {
        quint64 h = 1469598103934665603ULL;
        auto mix = [&h](QStringView text) {
            for (QChar c : text) {
                h ^= c.unicode();
                h *= 1099511628211ULL;
            }
            h ^= 0x1f;
            h *= 1099511628211ULL;
        };
        mix(section);
        mix(QStringView(&kind, 1));
        mix(speaker);
        mix(key);
        static const char16_t digits[] = u"0123456789abcdef";
        char16_t hex[12];
        for (int d = 11, v = 0; d >= 0; --d, ++v)
            hex[d] = digits[(h >> (4 * v)) & 0xf];
        QString base;
        base.reserve(section.size() + 16);
        base += section.isEmpty() ? QStringLiteral("_") : section;
        base += u'.';
        base += QStringView(hex, 12);
        int& count = counts[h];
        QString id;
        do {
            ++count;
            id = count == 1 ? base : base + u'~' + QString::number(count);
        } while (places.contains(id));
        places.insert(id, place);
        return id;
    };
    for (size_t i = 0; i < _script->_nodes.size(); ++i) {
        Node& n = _script->_nodes[i];
        if (n.kind == Node::Kind::Line && n.id.isEmpty())
            n.id = generate(n.section, u'l', n.speaker, n.translation_key, {Kind::Line, static_cast<int>(i), -1});
        for (size_t r = 0; r < n.responses.size(); ++r) {
            Response& resp = n.responses[r];
            if (resp.id.isEmpty())
                resp.id = generate(n.section, u'r', resp.speaker, resp.translation_key,
                                   {Kind::Response, static_cast<int>(i), static_cast<int>(r)});
        }
    }
    for (size_t i = 0; i < _script->_nodes.size(); ++i) {
        Node& n = _script->_nodes[i];
        if (n.kind != Node::Kind::Choice || n.responses.empty())
            continue;
        if (n.owner >= 0) {
            n.id = _script->_nodes[n.owner].id + u'>';
        } else {
            n.id = n.responses.front().id + u'?';
            places.insert(n.id, {Kind::Choice, static_cast<int>(i), -1});
        }
    }
}

void ScriptBuilder::check_commands() {
    if (!_options.commands)
        return;
    for (const Expr& e : _script->_exprs) {
        if (e.kind != Expr::Kind::Call)
            continue;
        auto it = _options.commands->constFind(e.name);
        const int count = static_cast<int>(e.children.size());
        if (it == _options.commands->cend())
            report(Severity::Warning, e.line, e.column, QStringLiteral("unknown-command"),
                   QStringLiteral("unknown command %1").arg(e.name));
        else if (!it->accepts(count))
            report(Severity::Warning, e.line, e.column, QStringLiteral("arity"),
                   QStringLiteral("%1 takes %2 argument(s), not %3").arg(e.name, it->describe()).arg(count));
    }
}

void ScriptBuilder::check_flow() {
    const auto& nodes = _script->_nodes;
    const int count = static_cast<int>(nodes.size());
    auto successors = [&](int i, std::vector<int>& out) {
        out.clear();
        const Node& n = nodes[i];
        switch (n.kind) {
        case Node::Kind::Line:
        case Node::Kind::Do: out.push_back(n.next); break;
        case Node::Kind::Choice:
            for (size_t r = 0; r < n.responses.size(); ++r)
                out.push_back(_script->after_response(i, static_cast<int>(r)));
            if (n.responses.empty())
                out.push_back(n.next);
            break;
        case Node::Kind::If:
            for (const auto& b : n.branches)
                out.push_back(b.second);
            if (n.branches.back().first >= 0)
                out.push_back(n.next);
            break;
        case Node::Kind::Goto: out.push_back(n.target_node); break;
        case Node::Kind::End: break;
        }
    };

    std::vector<char> reached(count, 0);
    std::vector<int> stack, next;
    if (_script->_start != Node::END)
        stack.push_back(_script->_start);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (i == Node::END || reached[i])
            continue;
        reached[i] = 1;
        successors(i, next);
        stack.insert(stack.end(), next.begin(), next.end());
    }
    for (size_t s = 1; s < _script->_sections.size(); ++s) {
        const Section& section = _script->_sections[s];
        if (!_section_blocks[s].empty() && !reached[_section_blocks[s].front()])
            report(Severity::Warning, section.line, 1, QStringLiteral("unreachable"),
                   QStringLiteral("section %1 is never reached").arg(section.name));
    }

    // Which nodes can run into the end of the script without showing or doing anything.
    std::vector<char> ends(count, 0);
    auto leads_to_end = [&](int i) { return i == Node::END || ends[i]; };
    for (int pass = 0, changed = 1; changed && pass < 1000; ++pass) {
        changed = 0;
        for (int i = count - 1; i >= 0; --i) {
            if (ends[i])
                continue;
            const Node& n = nodes[i];
            bool v = false;
            switch (n.kind) {
            // A mutation on the way is fine: it may jump to another chapter.
            case Node::Kind::Line:
            case Node::Kind::Choice:
            case Node::Kind::Do: break;
            case Node::Kind::If:
                for (const auto& b : n.branches)
                    v = v || leads_to_end(b.second);
                if (n.branches.back().first >= 0)
                    v = v || leads_to_end(n.next);
                break;
            case Node::Kind::Goto: v = !n.target_found || leads_to_end(n.target_node); break;
            case Node::Kind::End: v = true; break;
            }
            if (v) {
                ends[i] = 1;
                changed = 1;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        const Node& n = nodes[i];
        if (n.kind != Node::Kind::Choice)
            continue;
        for (size_t r = 0; r < n.responses.size(); ++r) {
            const Response& resp = n.responses[r];
            if (leads_to_end(_script->after_response(i, static_cast<int>(r))))
                report(Severity::Warning, resp.line, resp.column, QStringLiteral("response-ends"),
                       QStringLiteral("this response runs into the end of the script without a line or a command; "
                                      "the game would offer the same choice again"));
            if (r == MAX_RESPONSES)
                report(Severity::Warning, resp.line, resp.column, QStringLiteral("many-responses"),
                       QStringLiteral("more than %1 responses in one group; only %1 can be shown").arg(MAX_RESPONSES));
        }
    }
}

ScriptPtr parse_script(const QString& source, const QString& file, const ParseOptions& options) {
    return ScriptBuilder(source, file, options).build();
}

ScriptPtr load_script(const QString& source, const QString& file, const ParseOptions& options) {
    ScriptPtr script = parse_script(source, file, options);
    for (const Diagnostic& d : script->diagnostics())
        log_error((d.severity == Severity::Error ? QStringLiteral("ERROR: ") : QStringLiteral("WARNING: ")) + d.to_string());
    return script;
}

bool is_media_text(const QString& text) {
    static const QStringView prefixes[] = {u"img:",   u"img-no-unlock:",   u"img-pixelated:", u"audio:",
                                           u"audio-no-unlock:", u"video:", u"video-no-unlock:"};
    for (QStringView p : prefixes)
        if (text.startsWith(p, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace dialogue
