/*
 * Cuts the source into lines and recognises the small pieces they are made of: keywords, speakers,
 * names, ids and tags. split_lines drops blank and comment lines and notes the number and
 * indentation of the others. Its results are views into the source, which therefore has to outlive
 * them. Interned copies a new text into a store kept by the script and hands out a pointer or an
 * index for it.
 */
#include "dialogue/script_builder.h"

#include <algorithm>

namespace dialogue {

namespace parsing {

std::vector<SrcLine> split_lines(const QString& source) {
    std::vector<SrcLine> out;
    // Grown by doubling, a long script's lines were copied about twice over
    // and left the freed halves behind as holes in the heap.
    // QString::count takes three times as long as this loop.
    out.reserve(static_cast<size_t>(std::count(source.utf16(), source.utf16() + source.size(), u'\n')) + 1);
    int number = 0;
    qsizetype start = 0;
    const qsizetype size = source.size();
    while (start <= size) {
        qsizetype end = start;
        while (end < size && source[end] != u'\n' && source[end] != u'\r')
            ++end;
        // Lines that are dropped below count too, so the numbers match those of the source.
        ++number;
        const QStringView raw = QStringView(source).mid(start, end - start);
        int indent = 0;
        qsizetype i = 0;
        // A tab goes on to the next multiple of TAB_WIDTH, so indent counts columns while i counts
        // characters.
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
            out.push_back(SrcLine{number, indent, static_cast<int>(i), text});
        if (end >= size)
            break;
        start = end + ((source[end] == u'\r' && end + 1 < size && source[end + 1] == u'\n') ? 2 : 1);
    }
    return out;
}

bool starts_keyword(QStringView text, QStringView keyword) {
    if (!begins_with(text, keyword))
        return false;
    if (text.size() == keyword.size())
        return true;
    const QChar c = text[keyword.size()];
    return c.isSpace() || c == u':';
}

// Hand-written because it runs on every line.
int match_speaker(QStringView t, QStringView* name) {
    if (t.isEmpty() || !(t[0].isLetterOrNumber() || t[0] == u'_'))
        return -1;
    qsizetype i = 1;
    for (; i < t.size() && t[i] != u':'; ++i) {
        const QChar c = t[i];
        if (!(c.isLetterOrNumber() || c == u'_' || c == u' ' || c == u'\'' || c == u'.' || c == u'-'))
            return -1;
    }
    // The colon needs a blank or the end of the line after it, so 21:40 is not taken for a speaker
    // named 21.
    if (i >= t.size() || (i + 1 < t.size() && !t[i + 1].isSpace()))
        return -1;
    *name = t.left(i).trimmed();
    // In "Naomi: Home" the colon is at 5 and the result is 7, the index of the H.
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

bool match_tag(QStringView inner, QString* name, QString* value) {
    // The first '=' splits the tag, so a value may hold more of them: [key=a=b] has the value a=b.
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

SharedText Interned::string(QStringView text, std::deque<QString>& store) {
    return SharedText(_strings.get(text, [&] {
        // push_back on a deque leaves its strings where they are, so the pointers handed out
        // before stay valid.
        store.push_back(text.toString());
        return std::pair<QStringView, const QString*>(store.back(), &store.back());
    }));
}

int Interned::name(QStringView text, std::vector<QString>& names) {
    return _names.get(text, [&] {
        // A growing vector moves its QString objects, but their characters stay in place on the
        // heap, and the views used as keys point at those.
        names.push_back(text.toString());
        return std::pair<QStringView, int>(names.back(), static_cast<int>(names.size()) - 1);
    });
}

}  // namespace parsing

}  // namespace dialogue
