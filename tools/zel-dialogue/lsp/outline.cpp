/*
 * Reads a dialogue script into an outline of its sections, gotos, command calls, speakers and tags
 * with their places, and tells what code surrounds a cursor. Both outline_of() and code_context()
 * go through read_line(), which picks the kind of line by how it starts, then hands code to a
 * CodeScanner and spoken text to read_said(). The scanner counts columns in the raw line while
 * read_line() counts in the trimmed text, so the offset is added going in and taken off coming
 * back. Each line is read alone, with no state carried to the next.
 */
#include "zel-dialogue/lsp/outline.h"

#include "dialogue/script_builder.h"

namespace dialogue_tool::lsp {

namespace {

using dialogue::parsing::match_speaker;
using dialogue::parsing::match_tag;
using dialogue::parsing::starts_keyword;

bool is_identifier_start(QChar c) {
    return c.unicode() < 128 && (c.isLetter() || c == u'_');
}
bool is_identifier_part(QChar c) {
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
}

// Reads the code of one line (a condition or a call) as the parser's
// expressions would, closely enough to find the calls and their literal
// arguments, and says where the cursor stands in it.
class CodeScanner {
public:
    CodeScanner(QStringView line, int number, QList<CommandCall>* calls, int cursor, CodeContext* context)
        : _line(line), _number(number), _calls(calls), _cursor(cursor), _context(context) {}

    // From `from` up to `to`, or, with `stop_at_bracket`, up to a `]` that
    // closes nothing opened here (the end of a response's condition), whose
    // place it returns.
    int run(int from, int to, bool stop_at_bracket) {
        int i = from;
        while (i < to) {
            // Checked before each token, while the brackets around it are still on the stack, so a
            // cursor in blanks or just before a bracket or comma sees the call it stands in.
            capture_between(i);
            const QChar c = _line[i];
            if (c.isSpace()) {
                ++i;
            } else if (c == u'"' || c == u'\'') {
                i = string(i, to);
            } else if (is_identifier_start(c)) {
                i = identifier(i, to);
            } else if ((c == u'(' || c == u'[') && _frames.size() >= MAX_DEPTH) {
                // Deeper than any expression the parser takes: read on flat,
                // so that a line of brackets costs no memory per bracket.
                token();
                ++i;
            } else if (c == u'(' || c == u'[') {
                // The bracket counts as a token of the enclosing argument before its own frame is
                // pushed; that argument is then no longer a lone literal.
                token();
                Frame f;
                f.kind = c == u'(' ? Frame::Paren : Frame::List;
                _frames.append(std::move(f));
                ++i;
            } else if (c == u',') {
                if (!_frames.isEmpty() && _frames.last().kind == Frame::Call)
                    next_arg();
                ++i;
            } else if (c == u')') {
                if (!_frames.isEmpty() && _frames.last().kind != Frame::List)
                    close();
                ++i;
            } else if (c == u']') {
                if (_frames.isEmpty() && stop_at_bracket) {
                    finish();
                    return i;
                }
                if (!_frames.isEmpty() && _frames.last().kind == Frame::List)
                    _frames.removeLast();
                ++i;
            } else {
                token();
                ++i;
            }
        }
        // Must come before finish(), which empties the stack: a cursor at the end of an unfinished
        // call still needs its frame.
        capture_between(to);
        finish();
        return to;
    }

private:
    static constexpr qsizetype MAX_DEPTH = 2 * dialogue::parsing::MAX_EXPR_DEPTH;
    struct Frame {
        enum Kind { Call, Paren, List } kind = Paren;
        CommandCall call;
        int tokens = 0;  // in the argument being read
        CallArg current;
    };

    void capture(bool in_string, int token_start) {
        // The first capture wins, since later positions also lie past the cursor and would
        // overwrite the answer.
        if (!_context || _captured)
            return;
        _captured = true;
        _context->in_code = true;
        _context->in_string = in_string;
        _context->token_start = token_start;
        // Searches outwards for the nearest call, passing over plain parentheses and lists. With
        // the cursor at the end of write("gold", the call is write, arg is 1 and string_args holds
        // gold. Arguments that are no literal go in as empty strings so that the indexes still
        // match.
        for (qsizetype f = _frames.size() - 1; f >= 0; --f) {
            if (_frames[f].kind != Frame::Call)
                continue;
            const Frame& frame = _frames[f];
            _context->call = frame.call.name;
            _context->arg = static_cast<int>(frame.call.args.size());
            for (const CallArg& a : frame.call.args)
                _context->string_args.append(a.is_string ? a.text : QString());
            break;
        }
    }
    void capture_between(int i) {
        if (_cursor >= 0 && i >= _cursor)
            capture(false, _cursor);
    }

    // A token of the argument being read: a literal alone no longer.
    void token() {
        if (_frames.isEmpty())
            return;
        Frame& f = _frames.last();
        if (f.tokens++ > 0 || f.kind != Frame::Call)
            f.current.is_string = false;
    }
    void next_arg() {
        Frame& f = _frames.last();
        // Only an argument of exactly one token keeps its literal. In write("a" + x, 1) the first
        // argument has three tokens, so an empty CallArg takes its place and the later ones keep
        // their positions.
        f.call.args.append(f.tokens == 1 ? f.current : CallArg{});
        f.tokens = 0;
        f.current = CallArg{};
    }
    void close() {
        Frame f = _frames.takeLast();
        if (f.kind != Frame::Call)
            return;
        // Tells f() with no arguments from f(a,) with two, the second of them empty.
        if (f.tokens > 0 || !f.call.args.isEmpty())
            f.call.args.append(f.tokens == 1 ? f.current : CallArg{});
        // A call is recorded when it closes, so inner calls come before outer ones: write("a",
        // read("b")) lists read first.
        _calls->append(std::move(f.call));
    }
    // Calls left open at the end of the line still count: the writer is
    // typing one.
    void finish() {
        while (!_frames.isEmpty()) {
            if (_frames.last().kind == Frame::Call)
                close();
            else
                _frames.removeLast();
        }
    }

    int string(int start, int to) {
        const QChar quote = _line[start];
        QString value;
        int i = start + 1;
        while (i < to && _line[i] != quote) {
            // An escaped character is taken together with its backslash, so an escaped quote does
            // not end the string.
            if (_line[i] == u'\\' && i + 1 < to) {
                const QChar e = _line[i + 1];
                value.append(e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e);
                i += 2;
            } else {
                value.append(_line[i++]);
            }
        }
        const int close_at = i;
        const bool closed = i < to;
        // Inside means from just after the opening quote up to just before the closing one; past
        // that, the cursor is between tokens again.
        if (_cursor > start && (_cursor <= close_at))
            capture(true, start + 1);
        token();
        // The span covers the source between the quotes, not the decoded value: a\nb takes four
        // columns but gives three characters.
        if (!_frames.isEmpty() && _frames.last().kind == Frame::Call && _frames.last().tokens == 1)
            _frames.last().current = CallArg{true, value, Span{_number, start + 1, close_at}};
        return closed ? i + 1 : to;
    }

    int identifier(int start, int to) {
        int i = start;
        while (i < to && is_identifier_part(_line[i]))
            ++i;
        // A cursor right behind the last letter still belongs to the name, as the next key typed
        // would extend it.
        if (_cursor > start && _cursor <= i)
            capture(false, start);
        token();
        int after = i;
        while (after < to && _line[after].isSpace())
            ++after;
        // Blanks may stand between the name and its bracket. The bracket is consumed here, so
        // run() does not push a second frame for it.
        if (after < to && _line[after] == u'(' && _frames.size() < MAX_DEPTH) {
            Frame f;
            f.kind = Frame::Call;
            f.call.name = _line.mid(start, i - start).toString();
            f.call.name_span = Span{_number, start, i};
            _frames.append(std::move(f));
            return after + 1;
        }
        return i;
    }

    QStringView _line;
    int _number;
    QList<CommandCall>* _calls;
    int _cursor;
    CodeContext* _context;
    bool _captured = false;
    QList<Frame> _frames;
};

int leading_blanks(QStringView s) {
    int i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// The speaker and trailing tags of a line's or response's said part, which
// starts at `from` of the trimmed text `t` (at `offset` in the line).
void read_said(QStringView t, int offset, int from, int number, Outline* out) {
    const QStringView rest = t.mid(from);
    QStringView speaker;
    if (match_speaker(rest, &speaker) > 0)
        out->speakers.append({speaker.toString(), Span{number, offset + from, offset + from + int(speaker.size())}});
    // Tags from the end, as the parser takes them off.
    const int s_start = offset + from + leading_blanks(rest);
    // Trimming and cutting from the right never move the start of s, so s_start stays valid for
    // each tag. Tags are therefore appended last to first.
    QStringView s = rest.trimmed();
    while (s.endsWith(u']')) {
        const qsizetype open = s.lastIndexOf(u'[');
        if (open < 0 || (open > 0 && s[open - 1] == u'\\'))
            break;
        QString name, value;
        const QStringView inner = s.mid(open + 1, s.size() - open - 2);
        if (!match_tag(inner, &name, &value))
            break;
        const qsizetype eq = inner.indexOf(u'=');
        const int inner_start = s_start + static_cast<int>(open) + 1;
        // A tag without = gets an empty span just before its closing bracket. For Hi [mood=sad]
        // the inner text starts at 4 and = is at 4 within it, so the value starts at 9, counted
        // from s_start.
        Span value_span{number, inner_start + int(inner.size()), inner_start + int(inner.size())};
        if (eq >= 0) {
            value_span.start = inner_start + int(eq) + 1 + leading_blanks(inner.mid(eq + 1));
            value_span.end = value_span.start + int(value.size());
        }
        out->tags.append({name, value, value_span});
        s = s.left(open).trimmed();
    }
}

}  // namespace

// With duplicate names the first section is returned. The pointer leads into the sections list and
// holds only while that list is unchanged.
const SectionHeader* Outline::section(const QString& name) const {
    for (const SectionHeader& s : sections)
        if (s.name == name)
            return &s;
    return nullptr;
}

// The views point into the caller's text, which must outlive them. Empty text gives one empty
// line, a final line break gives an empty last line, and \r\n counts as one break.
QList<QStringView> split_text_lines(QStringView text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        lines.append(text.mid(start, end - start));
        if (end >= text.size())
            break;
        start = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
    }
    return lines;
}

namespace {

struct LineShape {
    int offset = 0;  // of the trimmed text in the line
    QStringView t;   // the trimmed text
};

LineShape shape_of(QStringView raw) {
    int i = 0;
    while (i < raw.size() && (raw[i] == u' ' || raw[i] == u'\t'))
        ++i;
    return {i, raw.mid(i).trimmed()};
}

// Reads one line into `out`; with a cursor, says in `context` where it stands.
void read_line(QStringView raw, int number, Outline* out, int cursor, CodeContext* context) {
    const LineShape shape = shape_of(raw);
    const QStringView t = shape.t;
    const int o = shape.offset;
    if (t.isEmpty() || t[0] == u'#')
        return;
    auto code = [&](int from, int to, bool stop) {
        return CodeScanner(raw, number, &out->calls, cursor, context).run(o + from, o + to, stop) - o;
    };
    const int size = static_cast<int>(t.size());
    if (starts_keyword(t, u"section") || starts_keyword(t, u"goto")) {
        const bool section = t[0] == u's';
        const int kw = section ? 7 : 4;
        const QStringView name = t.mid(kw).trimmed();
        // The search starts behind the keyword, or the name in "goto go" would be found at 0
        // instead of 5. Without a name, the span is empty at the end of the text.
        const int at = name.isEmpty() ? o + size : o + static_cast<int>(t.indexOf(name, kw));
        const Span span{number, at, at + static_cast<int>(name.size())};
        if (section)
            out->sections.append({name.toString(), span});
        else
            out->gotos.append({name.toString(), span});
    } else if (starts_keyword(t, u"do")) {
        code(2, size, false);
    } else if (starts_keyword(t, u"if") || starts_keyword(t, u"elif")) {
        const int kw = t[0] == u'i' ? 2 : 4;
        // The closing colon belongs to the line, not to the condition, and is left out of the
        // scan.
        code(kw, t.endsWith(u':') ? size - 1 : size, false);
    } else if (starts_keyword(t, u"else") || starts_keyword(t, u"end")) {
        return;
    } else if (t[0] == u'-') {
        int pos = 1;
        while (pos < size && t[pos].isSpace())
            ++pos;
        if (t.mid(pos).startsWith(u"[if") && pos + 3 < size && t[pos + 3].isSpace()) {
            // In "- [if x] Hi" the scan stops at the bracket at 7 and the said part starts at 9.
            // Without a closing bracket pos ends up past size, and nothing is read as spoken.
            pos = code(pos + 3, size, true) + 1;
            while (pos < size && t[pos].isSpace())
                ++pos;
        }
        if (pos < size)
            read_said(t, o, pos, number, out);
    } else {
        read_said(t, o, t[0] == u':' ? 1 : 0, number, out);
    }
}

}  // namespace

Outline outline_of(QStringView text) {
    Outline out;
    const QList<QStringView> lines = split_text_lines(text);
    // Line numbers count from 0. The cursor of -1 and the null context switch capturing off.
    for (qsizetype i = 0; i < lines.size(); ++i)
        read_line(lines[i], static_cast<int>(i), &out, -1, nullptr);
    return out;
}

CodeContext code_context(QStringView line, int column) {
    CodeContext context;
    // The scanner needs somewhere to put the calls it finds; only the context is wanted here. On
    // lines that hold no code it keeps its defaults.
    Outline ignored;
    read_line(line, 0, &ignored, column, &context);
    return context;
}

}  // namespace dialogue_tool::lsp
