/*
 * Parses conditions and command calls by recursive descent, with one method per level of binding:
 * or, and, not, comparisons, sums, products, unary minus and at last values. parse_expression sets
 * up the shared cursor in _text and _pos and starts at expr_or. The methods move the cursor
 * forward and return the index of an expression, or -1 after a failure, which their callers pass
 * straight up. Operands are added to the script before the expression that joins them. A bare name
 * is no value: apart from literals and lists, values come from calls.
 */
#include "dialogue/script_builder.h"

#include <QVarLengthArray>

namespace dialogue {

using namespace parsing;

// pos comes in as the place to start reading and goes out behind the expression and the blanks
// after it. Callers can thus test the next character directly for the ':' or ']' they need, or for
// the end of the text.
int ScriptBuilder::parse_expression(const SrcLine& l, int& pos) {
    _expr_line = &l;
    _text = l.text;
    _pos = pos;
    _expr_failed = false;
    _expr_start = _script->_exprs.size();
    const int e = expr_or(0);
    skip_blanks();
    pos = static_cast<int>(_pos);
    return _expr_failed ? -1 : e;
}

int ScriptBuilder::expr_or(int depth) {
    // Depth grows by one per level, so a pair of parentheses costs eight: expr_or at 0 reaches
    // expr_primary at 7, which calls expr_or at 8. expr_not and expr_unary test the limit as well,
    // because they call themselves. Without it a long row of brackets could exhaust the call
    // stack.
    if (depth > MAX_EXPR_DEPTH)
        return expr_fail(QStringLiteral("expr"), QStringLiteral("expression nested too deeply"));
    int left = expr_and(depth + 1);
    while (left >= 0 && peek_word(u"or")) {
        Expr e = at_here(Expr::Kind::Or);
        _pos += 2;
        const int right = expr_and(depth + 1);
        if (right < 0)
            return -1;
        // The result is the left operand of the next round, so a() or b() or c() groups as (a() or
        // b()) or c().
        left = add_expr(e, {left, right});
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
        left = add_expr(e, {left, right});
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
        return add_expr(e, {operand});
    }
    // Comparisons bind tighter than not, so not a() == 1 negates the whole comparison. The
    // reverse, 1 == not a(), is refused in expr_primary.
    return expr_compare(depth + 1);
}

int ScriptBuilder::expr_compare(int depth) {
    // The two-character operators stand first. Otherwise <= would match as < and leave the = to be
    // read as a value.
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
        // Comparisons do not chain: 1 < 2 < 3 fails at the second <, instead of comparing a truth
        // value with 3.
        for (const auto& [other, unused] : ops) {
            (void)unused;
            if (peek(other))
                return expr_fail(QStringLiteral("expr"), QStringLiteral("join two comparisons with 'and'"));
        }
        return add_expr(e, {left, right});
    }
    return left;
}

int ScriptBuilder::expr_add(int depth) {
    int left = expr_mul(depth + 1);
    while (left >= 0 && (peek(u"+") || peek(u"-"))) {
        Expr e = at_here(Expr::Kind::Binary);
        e.op = _text[_pos] == u'+' ? Expr::Op::Add : Expr::Op::Sub;
        ++_pos;
        const int right = expr_mul(depth + 1);
        if (right < 0)
            return -1;
        // Grouping from the left matters here: 7 - 2 - 1 is (7 - 2) - 1 = 4, not 6.
        left = add_expr(e, {left, right});
    }
    return left;
}

int ScriptBuilder::expr_mul(int depth) {
    int left = expr_unary(depth + 1);
    while (left >= 0 && (peek(u"*") || peek(u"/"))) {
        Expr e = at_here(Expr::Kind::Binary);
        e.op = _text[_pos] == u'*' ? Expr::Op::Mul : Expr::Op::Div;
        ++_pos;
        const int right = expr_unary(depth + 1);
        if (right < 0)
            return -1;
        left = add_expr(e, {left, right});
    }
    return left;
}

int ScriptBuilder::expr_unary(int depth) {
    if (depth > MAX_EXPR_DEPTH)
        return expr_fail(QStringLiteral("expr"), QStringLiteral("expression nested too deeply"));
    // Number literals carry no sign, so -5 is a Negate over 5. The minus binds tighter than a
    // product: -a() * b() negates a() first, and 2 * -3 needs no parentheses.
    if (peek(u"-")) {
        Expr e = at_here(Expr::Kind::Negate);
        ++_pos;
        const int operand = expr_unary(depth + 1);
        if (operand < 0)
            return -1;
        return add_expr(e, {operand});
    }
    return expr_primary(depth + 1);
}

int ScriptBuilder::expr_primary(int depth) {
    skip_blanks();
    const QStringView t = _text;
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
        // Parentheses leave no expression of their own; they show in how the operands are grouped.
        return inner;
    }
    if (c == u'[') {
        Expr e = at_here(Expr::Kind::List);
        QVarLengthArray<int, 8> elements;
        ++_pos;
        if (!peek(u"]")) {
            for (;;) {
                const int element = expr_or(depth + 1);
                if (element < 0)
                    return -1;
                elements.push_back(element);
                // Another element is due after a comma, so [1,] fails in expr_primary on the
                // unexpected ']'.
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
        return add_expr(e, elements);
    }
    if (c == u'"' || c == u'\'') {
        Expr e = at_here(Expr::Kind::Literal);
        bool escaped = false;
        qsizetype i = _pos + 1;
        for (; i < t.size() && t[i] != c; ++i) {
            // The character after a backslash is stepped over, so an escaped quote does not close
            // the string. A backslash at the very end of the text leaves the string unterminated.
            if (t[i] == u'\\' && i + 1 < t.size()) {
                escaped = true;
                ++i;
            }
        }
        if (i >= t.size())
            return expr_fail(QStringLiteral("string"), QStringLiteral("unterminated string"));
        // The literal is looked up with its quotes on, which keeps the string "1" apart from the
        // number 1, and "true" apart from the word true.
        const QStringView token = t.mid(_pos, i + 1 - _pos);
        const QStringView inside = token.mid(1, token.size() - 2);
        _pos = i + 1;
        e.value = _interned.literal(token, _script->_literals, [&] {
            if (!escaped)
                return QJsonValue(inside.toString());
            QString s;
            s.reserve(inside.size());
            for (qsizetype k = 0; k < inside.size(); ++k) {
                if (inside[k] == u'\\' && k + 1 < inside.size()) {
                    const QChar esc = inside[++k];
                    // Characters other than n and t stand for themselves after a backslash, which
                    // covers quotes and the backslash itself.
                    s += esc == u'n' ? QChar(u'\n') : esc == u't' ? QChar(u'\t') : esc;
                } else {
                    s += inside[k];
                }
            }
            return QJsonValue(s);
        });
        return add_expr(e);
    }
    if (c.isDigit()) {
        Expr e = at_here(Expr::Kind::Literal);
        qsizetype i = _pos;
        while (i < t.size() && t[i].isDigit())
            ++i;
        // A dot belongs to the number only when a digit follows: 1.5 is read whole, while 1. stops
        // after the 1 and leaves the dot to the caller.
        if (i + 1 < t.size() && t[i] == u'.' && t[i + 1].isDigit()) {
            ++i;
            while (i < t.size() && t[i].isDigit())
                ++i;
        }
        const QStringView digits = t.mid(_pos, i - _pos);
        e.value = _interned.literal(digits, _script->_literals, [&] { return QJsonValue(digits.toDouble()); });
        _pos = i;
        return add_expr(e);
    }
    if (c.isLetter() || c == u'_') {
        Expr e = at_here(Expr::Kind::Literal);
        qsizetype i = _pos;
        while (i < t.size() && (t[i].isLetterOrNumber() || t[i] == u'_'))
            ++i;
        const QStringView word = t.mid(_pos, i - _pos);
        if (word == u"true" || word == u"false" || word == u"null") {
            _pos = i;
            e.value = _interned.literal(word, _script->_literals,
                                        [&] { return word == u"null" ? QJsonValue() : QJsonValue(word == u"true"); });
            return add_expr(e);
        }
        if (word == u"and" || word == u"or" || word == u"not")
            return expr_fail(QStringLiteral("expr"), QStringLiteral("expected a value before '%1'").arg(word));
        const qsizetype word_start = _pos;
        _pos = i;
        if (!peek(u"(")) {
            // The name was stepped over to look for the '('. Going back keeps the failure from
            // being placed behind it.
            _pos = word_start;
            return expr_fail(
                QStringLiteral("name"),
                QStringLiteral("unknown name '%1': values come from commands, e.g. read(\"%1\")").arg(word));
        }
        ++_pos;
        e.kind = Expr::Kind::Call;
        // In a call, value is an index into the script's names, not into its literals.
        e.value = _interned.name(word, _script->_names);
        QVarLengthArray<int, 8> args;
        if (!peek(u")")) {
            for (;;) {
                const int arg = expr_or(depth + 1);
                if (arg < 0)
                    return -1;
                args.push_back(arg);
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
        return add_expr(e, args);
    }
    return expr_fail(QStringLiteral("expr"), QStringLiteral("unexpected '%1'").arg(c));
}

}  // namespace dialogue
