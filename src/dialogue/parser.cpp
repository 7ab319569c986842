/*
 * Turns script source into a DialogueScript, collecting problems as diagnostics on the result.
 * build() reads the lines section by section and links the sections, then assigns ids and checks
 * the flow only while no error has been found. The load_ functions add logging to their parse_
 * counterparts, and the _utf8 ones check sizes before decoding.
 */
#include "dialogue/script_builder.h"
#include "dialogue/media_text.h"

#include <algorithm>

namespace dialogue {

using namespace parsing;

// Reading goes on after an error so that one run can report several. `_at` is the next unread
// line, and every pass of the loop has to move it on.
ScriptPtr ScriptBuilder::build() {
    // Lines before the first section header form a section without a name.
    _script->_nodes.reserve(_lines.size() + 1);
    _script->_exprs.reserve(_lines.size() * 2);
    _script->_expr_children.reserve(_lines.size() * 2);
    _line_hashes.reserve(_lines.size() + 1);
    begin_section(QStringView(), 1);
    if (!_lines.empty() && _lines.front().indent == 0 && is_backlog_header(_lines.front().text))
        parse_backlog();
    while (_at < _lines.size()) {
        const SrcLine& l = _lines[_at];
        if (l.indent == 0 && is_backlog_header(l.text)) {
            error(l, 0, QStringLiteral("backlog"),
                  QStringLiteral("the backlog comes first in the script, before any line or section"));
            // The misplaced backlog's indented lines are skipped with it; otherwise each would be
            // reported again as unexpected indentation.
            for (++_at; _at < _lines.size() && _lines[_at].indent > 0;)
                ++_at;
            continue;
        }
        if (starts_keyword(l.text, u"section")) {
            const QStringView name = l.text.mid(7).trimmed();
            if (l.indent > 0)
                error(l, 0, QStringLiteral("indent"), QStringLiteral("a section header starts at the left margin"));
            if (!is_name(name))
                error(l, 0, QStringLiteral("section"),
                      QStringLiteral("a section needs a name of letters, digits, '_' and '-': section %1")
                          .arg(name.isEmpty() ? QStringView(u"cafe_visit") : name));
            else if (_section_of.contains(shared(name).pointer()))
                error(l, 8, QStringLiteral("dup-section"), QStringLiteral("section %1 is already defined").arg(name));
            // A section is opened even under a bad or repeated name, so the lines below the header
            // aren't added to the section before it.
            begin_section(name, l.number);
            ++_at;
            continue;
        }
        if (l.indent > 0) {
            error(l, 0, QStringLiteral("indent"), QStringLiteral("unexpected indentation"));
            ++_at;
            continue;
        }
        Block& section = _section_blocks.back();
        // A section's entry is its first node, so it is linked once, when the block stops being
        // empty. Later blocks, say after a stray indented line, only extend it.
        const bool was_empty = section.empty();
        extend(section, parse_block(0));
        if (was_empty && !section.empty()) {
            link_sections(_section, section.first);
            started(_section, section.first);
        }
    }
    // One index past the last section stands for the end of the script.
    link_sections(static_cast<int>(_section_blocks.size()), Node::END);

    if (!_script->has_errors()) {
        _script->_start = _script->_sections.front().start;
        report_missing_sections();
        assign_ids();
    }
    // Commands are checked even in a broken script, so one lint run names
    // every misspelt command at once.
    check_commands();
    // Asked again because assign_ids() can itself report an error, for an id used twice.
    if (!_script->has_errors())
        check_flow();
    if (_script->has_errors()) {
        // A script with errors holds no lines, only its file and what is wrong.
        auto empty = std::make_shared<DialogueScript>();
        empty->_file = _script->_file;
        empty->_diagnostics = std::move(_script->_diagnostics);
        _script = std::move(empty);
    }
    // The passes above report out of line order, so the diagnostics are sorted by position; the
    // stable sort keeps those at the same place in the order they were found.
    std::stable_sort(_script->_diagnostics.begin(), _script->_diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return _script;
}

ScriptPtr parse_script(const QString& source, const QString& file, const ParseOptions& options) {
    return ScriptBuilder(source, file, options).build();
}

namespace {

// Warnings are logged too, so a script that parsed without errors can still write lines.
ScriptPtr logged(ScriptPtr script) {
    for (const Diagnostic& d : script->diagnostics())
        log_at(d.severity == Severity::Error ? LogLevel::Error : LogLevel::Warning, d.to_string());
    return script;
}

}  // namespace

ScriptPtr load_script(const QString& source, const QString& file, const ParseOptions& options) {
    return logged(parse_script(source, file, options));
}

// Works on the raw bytes, so an oversized source is refused before it is decoded or split. Returns
// null when the sizes are acceptable; otherwise a script holding only its file and diagnostics.
ScriptPtr ScriptBuilder::refuse_oversized(const QByteArray& source, const QString& file) {
    Diagnostics found;
    // A source over the total limit gets this one error, and its lines aren't scanned.
    if (source.size() > MAX_SCRIPT_BYTES) {
        // Shifting by 20 turns bytes into MiB: 3145728 >> 20 is 3.
        found.append({file, 1, 1, Severity::Error, QStringLiteral("too-large"),
                      QStringLiteral("a script may hold at most %1 MiB").arg(MAX_SCRIPT_BYTES >> 20)});
    } else {
        int number = 1;
        for (qsizetype start = 0; start <= source.size(); ++number) {
            qsizetype end = start;
            while (end < source.size() && source[end] != '\n' && source[end] != '\r')
                ++end;
            if (end - start > MAX_LINE_BYTES)
                found.append({file, number, 1, Severity::Error, QStringLiteral("long-line"),
                              QStringLiteral("a line may hold at most %1 MiB").arg(MAX_LINE_BYTES >> 20)});
            if (end >= source.size())
                break;
            // "\r\n" is one line break, so line numbers stay right: in "a\r\nb" the first line
            // ends at 1 and the second starts at 3. A lone '\r' also ends a line.
            start = end + ((source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n') ? 2 : 1);
        }
    }
    if (found.isEmpty())
        return nullptr;
    auto script = std::make_shared<DialogueScript>();
    script->_file = file;
    script->_diagnostics = std::move(found);
    return script;
}

ScriptPtr parse_script_utf8(const QByteArray& source, const QString& file, const ParseOptions& options) {
    if (ScriptPtr refused = ScriptBuilder::refuse_oversized(source, file))
        return refused;
    return parse_script(QString::fromUtf8(source), file, options);
}

ScriptPtr load_script_utf8(const QByteArray& source, const QString& file, const ParseOptions& options) {
    return logged(parse_script_utf8(source, file, options));
}

bool is_media_text(const QString& text) {
    return media_text(text).is_media();
}

}  // namespace dialogue
