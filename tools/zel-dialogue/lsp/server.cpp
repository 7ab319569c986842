/*
 * Answers an editor's requests about dialogue scripts over JSON-RPC. Each message body passes
 * through handle(), which checks its envelope, and dispatch(), which keeps the order initialize,
 * work, shutdown, exit and picks the method. Open documents are held as whole texts; edits only
 * mark them dirty, and diagnostics go out when publish_pending() is called. Diagnostics come from
 * the linter, while the other answers read line-based outlines and so work on scripts that do not
 * parse. For the rest of the story an open buffer is preferred to the disk, and file contents and
 * outlines are cached until they change.
 */
#include "zel-dialogue/lsp/server.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <algorithm>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/command_table.h"
#include "dialogue/parser.h"
#include "dialogue/script_builder.h"
#include "zel-dialogue/dialogue_tool.h"
#include "zel-dialogue/lint.h"
#include "zel-dialogue/lsp/command_docs.h"

namespace dialogue_tool::lsp {

namespace {

// JSON-RPC and protocol error codes.
constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int SERVER_NOT_INITIALIZED = -32002;
// Sent for a rename that is well formed but cannot be carried out, with the reason as its message;
// malformed parameters get INVALID_PARAMS instead.
constexpr int REQUEST_FAILED = -32803;

// Completion item and symbol kinds.
constexpr int KIND_FUNCTION = 3;
constexpr int KIND_VARIABLE = 6;
constexpr int KIND_MODULE = 9;
constexpr int KIND_PROPERTY = 10;
constexpr int KIND_VALUE = 12;
constexpr int KIND_KEYWORD = 14;
constexpr int KIND_FILE = 17;
constexpr int KIND_REFERENCE = 18;
constexpr int KIND_CONSTANT = 21;
constexpr int SYMBOL_NAMESPACE = 3;

const QString ASSET_PREFIX = QStringLiteral("asset://");

// Commands whose first argument names a chat of the roster.
bool takes_chat_first(const QString& command) {
    // completion() offers roster names for argument 0 of these. read_chat and the marker calls
    // have a second argument that depends on the first and is completed by branches of its own.
    static const QSet<QString> names{"unlock_character", "lock_character",       "is_character_unlocked",
                                     "read_chat",        "chat_has_marker",      "rollback_character_to_marker",
                                     "rd_add_img",       "rd_add_img_permanent", "rd_remove_img_permanent",
                                     "rd_reset_images"};
    return names.contains(command);
}
bool is_marker_call(const QString& command) {
    // Both take the chat first and the marker second, an order definition() and completion() rely
    // on.
    return command == u"chat_has_marker" || command == u"rollback_character_to_marker";
}
bool is_chat_variable_call(const QString& command) {
    // These name a variable but no chat, so lookups go through the scripts of every chat that
    // reaches the current one.
    return command == u"read" || command == u"write" || command == u"init" || command == u"exists";
}
bool is_global_call(const QString& command) {
    // Globals belong to no chat, so their lookups cover all scripts under the root.
    return command == u"read_global" || command == u"write_global" || command == u"init_global" ||
           command == u"global_exists";
}

// The folder holding the nearest `assets/` folder above the file, empty
// when there is none.
QString asset_root_of(const QString& path) {
    if (path.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The last match is the nearest folder: /a/assets/b/assets/c.txt gives /a/assets/b.
    const qsizetype at = clean.lastIndexOf(QStringLiteral("/assets/"));
    // With `assets` directly under the filesystem root, left(0) would be empty and read as "no
    // root", hence the case for 0.
    return at < 0 ? QString() : at == 0 ? QStringLiteral("/") : clean.left(at);
}

// The file of an asset path under `root`, empty when it is none or leaves it.
QString file_of_asset(const QString& asset_path, const QString& root) {
    if (root.isEmpty() || !asset_path.startsWith(ASSET_PREFIX))
        return {};
    const QString file = QDir::cleanPath(root + u'/' + asset_path.mid(ASSET_PREFIX.size()));
    return file.startsWith(root + u'/') ? file : QString();
}

QString asset_of_file(const QString& file, const QString& root) {
    // The reverse of file_of_asset() for a file under the root.
    return ASSET_PREFIX + QDir(root).relativeFilePath(file);
}

// Both numbers are 0-based and the column counts UTF-16 units, as in Span and QString, so nothing
// is converted on the way out.
QJsonObject position(int line, int character) {
    return {{"line", line}, {"character", character}};
}
// A span stays on one line and excludes its end, as a protocol range does, so the columns carry
// over as they are.
QJsonObject range(const Span& s) {
    return {{"start", position(s.line, s.start)}, {"end", position(s.line, s.end)}};
}
QJsonObject location(const QString& uri, const Span& s) {
    return {{"uri", uri}, {"range", range(s)}};
}

// The character offset of a position, clamped to the text.
qsizetype offset_of(const QString& text, int line, int character) {
    qsizetype at = 0;
    for (int l = 0; l < line && at < text.size(); ++l) {
        while (at < text.size() && text[at] != u'\n' && text[at] != u'\r')
            ++at;
        // If the text ends before the wanted line is reached, the end of the text is the answer.
        if (at < text.size())
            at += (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ? 2 : 1;
        else
            return at;
    }
    qsizetype end = at;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    return at + std::clamp<qsizetype>(character, 0, end - at);
}

QStringView line_at(const QString& text, int line) {
    // The result is a view into `text`, so it holds only while that string lives unchanged.
    const qsizetype at = offset_of(text, line, 0);
    qsizetype end = at;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    return QStringView(text).mid(at, end - at);
}

bool read_position(const QJsonObject& params, int* line, int* column) {
    const QJsonValue p = params.value("position");
    // JSON has one number type, so whole numbers pass isDouble() as well.
    if (!p.isObject() || !p["line"].isDouble() || !p["character"].isDouble())
        return false;
    const double l = p["line"].toDouble(), c = p["character"].toDouble();
    // The upper bound keeps the casts to int in range; a fraction is cut off by them.
    if (l < 0 || c < 0 || l > 1e9 || c > 1e9)
        return false;
    *line = static_cast<int>(l);
    *column = static_cast<int>(c);
    return true;
}

QString uri_param(const QJsonObject& params) {
    // A missing or mistyped member ends as an empty string. open() stores no document under an
    // empty URI, so the lookup then finds nothing.
    return params.value("textDocument").toObject().value("uri").toString();
}

QJsonObject completion_item(const QString& label, int kind, const QString& detail, const QString& insert, int line,
                            int from, int to) {
    QJsonObject item{{"label", label}, {"kind", kind}};
    if (!detail.isEmpty())
        item.insert("detail", detail);
    // The edit replaces the text from `from` to `to`, which completion() sets to the start of the
    // word and the cursor. filterText is the inserted text, not the label, because the two can
    // differ, as with a chat name inserted with its dot.
    item.insert("textEdit", QJsonObject{{"range", range(Span{line, from, to})}, {"newText", insert}});
    item.insert("filterText", insert);
    return item;
}

// The roster's chat names.
QStringList roster() {
    QStringList names;
    // Names keep the order of the roster's rows; chat_files() compares them with a lower-cased
    // name.
    for (const QJsonObject& row : ChatAppConstants::characters())
        names.append(row.value("name").toString());
    return names;
}

}  // namespace

LanguageServer::LanguageServer(Send send) : _send(std::move(send)) {}

void LanguageServer::respond(const QJsonValue& id, const QJsonValue& result) {
    QJsonObject message{{"jsonrpc", "2.0"}, {"id", id}};
    // A null result is still written as a member, since a successful response must carry `result`
    // even when there is nothing to tell.
    message.insert("result", result);
    // Only the bare JSON is passed on; no header is put before it here.
    _send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void LanguageServer::respond_error(const QJsonValue& id, int code, const QString& text) {
    const QJsonObject message{
        {"jsonrpc", "2.0"}, {"id", id}, {"error", QJsonObject{{"code", code}, {"message", text}}}};
    _send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void LanguageServer::notify(const QString& method, const QJsonObject& params) {
    // Without an id the message is a notification, and no answer to it is expected.
    const QJsonObject message{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
    _send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void LanguageServer::refuse(const QString& problem) {
    // There is no message to take an id from, so the error carries a null one.
    respond_error(QJsonValue::Null, PARSE_ERROR, problem);
}

void LanguageServer::handle(const QByteArray& body) {
    if (_exited)
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        respond_error(QJsonValue::Null, PARSE_ERROR, error.errorString());
        return;
    }
    if (!doc.isObject()) {
        respond_error(QJsonValue::Null, INVALID_REQUEST, QStringLiteral("a message is one JSON object"));
        return;
    }
    const QJsonObject message = doc.object();
    const QJsonValue id = message.value("id");
    const bool is_request = message.contains("id");
    // This also refuses an id that is present but null. The answer uses a null id because the
    // given one cannot be echoed as a valid id.
    if (is_request && !id.isString() && !id.isDouble()) {
        respond_error(QJsonValue::Null, INVALID_REQUEST, QStringLiteral("a request's id is a number or a text"));
        return;
    }
    // Without a method the message is either a response, which is dropped, or a malformed request,
    // which is answered only when it has an id.
    if (!message.value("method").isString()) {
        // A response to a request of ours: the server sends none.
        if (is_request && !message.contains("result") && !message.contains("error"))
            respond_error(id, INVALID_REQUEST, QStringLiteral("a request names its method"));
        return;
    }
    // Absent params arrive as an undefined value, which dispatch() turns into an empty object.
    dispatch(message.value("method").toString(), message.value("params"), id, is_request);
}

void LanguageServer::dispatch(const QString& method, const QJsonValue& params_value, const QJsonValue& id,
                              bool is_request) {
    // Tested before the state checks, so exit ends the session before initialize and after
    // shutdown alike.
    if (method == u"exit") {
        _exited = true;
        return;
    }
    // Until initialize has been answered, other requests get an error and notifications are
    // dropped, since a notification has no id to answer.
    if (!_initialized) {
        if (is_request && method == u"initialize") {
            _initialized = true;
            // These promises have to match the code: change 2 asks for incremental edits, which
            // change() applies by range, and utf-16 is what QString indexes count. The trigger
            // characters start the contexts completion() knows: a quote for a text argument, '['
            // for a tag, '=' and '.' for the parts of block-until, a space after a word such as
            // goto.
            const QJsonObject capabilities{
                {"positionEncoding", "utf-16"},
                {"textDocumentSync", QJsonObject{{"openClose", true}, {"change", 2}}},
                {"definitionProvider", true},
                {"hoverProvider", true},
                {"documentSymbolProvider", true},
                {"renameProvider", QJsonObject{{"prepareProvider", true}}},
                {"completionProvider", QJsonObject{{"triggerCharacters", QJsonArray{"\"", "[", ".", "=", " "}}}},
            };
            respond(id,
                    QJsonObject{{"capabilities", capabilities}, {"serverInfo", QJsonObject{{"name", "zel-dialogue"}}}});
        } else if (is_request) {
            respond_error(id, SERVER_NOT_INITIALIZED, QStringLiteral("initialize comes first"));
        }
        return;
    }
    if (_shut_down) {
        if (is_request)
            respond_error(id, INVALID_REQUEST, QStringLiteral("the server is shut down; exit is all that is left"));
        return;
    }
    // Params that are missing or not an object become an empty object, so the methods below only
    // have to deal with missing members.
    const QJsonObject params = params_value.toObject();
    if (!is_request) {
        if (method == u"textDocument/didOpen")
            open(params);
        else if (method == u"textDocument/didChange")
            change(params);
        else if (method == u"textDocument/didClose")
            close(params);
        // Any other notification, $/cancelRequest included, has nothing to
        // undo here: every request is answered before the next is read.
        return;
    }
    if (method == u"initialize") {
        respond_error(id, INVALID_REQUEST, QStringLiteral("initialize comes once"));
        return;
    }
    if (method == u"shutdown") {
        _shut_down = true;
        // With nothing left dirty, publish_pending() sends no diagnostics after shutdown.
        _dirty.clear();
        respond(id, QJsonValue::Null);
        return;
    }
    // Checked before the document is looked up, so an unknown method is reported as such and not
    // as a document that is not open. A method added here needs its own branch below, because the
    // last `else` takes whatever remains as a rename.
    static const QSet<QString> on_documents{"textDocument/definition", "textDocument/completion",
                                            "textDocument/hover",      "textDocument/documentSymbol",
                                            "textDocument/rename",     "textDocument/prepareRename"};
    if (!on_documents.contains(method)) {
        respond_error(id, METHOD_NOT_FOUND, QStringLiteral("no method %1").arg(method));
        return;
    }
    const auto it = _documents.constFind(uri_param(params));
    if (it == _documents.cend()) {
        respond_error(id, INVALID_PARAMS, QStringLiteral("the document is not open"));
        return;
    }
    // The reference stays good for the whole request: the request methods fill the caches but
    // never add or remove documents.
    const Document& doc = *it;
    // Answered before the position is read, since this request has none.
    if (method == u"textDocument/documentSymbol") {
        respond(id, symbols(doc));
        return;
    }
    int line = 0, column = 0;
    if (!read_position(params, &line, &column)) {
        respond_error(id, INVALID_PARAMS, QStringLiteral("a position is {line, character}"));
        return;
    }
    if (method == u"textDocument/definition") {
        // Nothing found is a null result, not an error.
        respond(id, definition(doc, line, column).value_or(QJsonValue::Null));
    } else if (method == u"textDocument/completion") {
        respond(id, completion(doc, line, column));
    } else if (method == u"textDocument/hover") {
        respond(id, hover(doc, line, column));
    } else if (method == u"textDocument/prepareRename") {
        respond(id, prepare_rename(doc, line, column));
    } else {
        QString problem;
        if (!params.value("newName").isString()) {
            respond_error(id, INVALID_PARAMS, QStringLiteral("rename needs a newName"));
            return;
        }
        // On failure rename() leaves the reason in `problem`, which goes to the editor as the
        // error's message.
        const auto edit = rename(doc, line, column, params.value("newName").toString(), &problem);
        if (edit)
            respond(id, *edit);
        else
            respond_error(id, REQUEST_FAILED, problem);
    }
}

// Documents.

void LanguageServer::open(const QJsonObject& params) {
    const QJsonObject item = params.value("textDocument").toObject();
    const QString uri = item.value("uri").toString();
    // A notification cannot be answered, so one without a URI or text is passed over.
    if (uri.isEmpty() || !item.value("text").isString())
        return;
    Document doc;
    doc.uri = uri;
    const QUrl url(uri);
    // A document with another kind of URI, such as an unsaved one, keeps an empty path and
    // therefore an empty root. It is still linted and outlined, but only on its own.
    if (url.isLocalFile())
        doc.path = QDir::cleanPath(url.toLocalFile());
    doc.root = asset_root_of(doc.path);
    doc.version = item.value("version").toInt();
    doc.text = item.value("text").toString();
    // Opening a URI again replaces the stored document. It has to be stored before touched(),
    // which marks what it finds in _documents.
    _documents.insert(uri, doc);
    touched(doc);
}

void LanguageServer::change(const QJsonObject& params) {
    auto it = _documents.find(uri_param(params));
    if (it == _documents.end())
        return;
    Document& doc = *it;
    // Changes apply in order, and each range refers to the text the previous change left, so
    // offsets are worked out anew in every round.
    for (const QJsonValue& change : params.value("contentChanges").toArray()) {
        const QJsonObject c = change.toObject();
        if (!c.value("text").isString())
            continue;
        const QString text = c.value("text").toString();
        // A change without a range is the whole new text.
        if (!c.contains("range")) {
            doc.text = text;
            continue;
        }
        const QJsonObject r = c.value("range").toObject();
        int start_line = 0, start_column = 0, end_line = 0, end_column = 0;
        // Each end is wrapped as a `position` so that read_position() can check it; a change with
        // a malformed end is skipped and the others still apply.
        if (!read_position({{"position", r.value("start")}}, &start_line, &start_column) ||
            !read_position({{"position", r.value("end")}}, &end_line, &end_column))
            continue;
        const qsizetype from = offset_of(doc.text, start_line, start_column);
        // If the end lies before the start, the length becomes 0 and the text is inserted at the
        // start. Normally, on "abc", columns 1 to 2 with the text "XY" give "aXYc".
        const qsizetype to = std::max(from, offset_of(doc.text, end_line, end_column));
        doc.text.replace(from, to - from, text);
    }
    // Without a version in the message the old one is kept.
    doc.version = params.value("textDocument").toObject().value("version").toInt(doc.version);
    touched(doc);
}

void LanguageServer::close(const QJsonObject& params) {
    const QString uri = uri_param(params);
    const auto it = _documents.constFind(uri);
    if (it == _documents.cend())
        return;
    // A copy, because erasing ends the stored document while touched() still needs its URI and
    // root.
    const Document doc = *it;
    _documents.erase(it);
    _dirty.remove(uri);
    _open_outlines.remove(uri);
    // An empty list makes the editor drop the problems it still shows for this document.
    notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", QJsonArray()}});
    // The other open scripts of the story now see this file as it is on disk, so they are checked
    // again. The closed one is already out of _documents and is not marked.
    touched(doc);
}

// A document of a story changed: what the others say about it may have too.
void LanguageServer::touched(const Document& changed) {
    // Documents without a root share no story: a change to one marks only itself, even though
    // their empty roots are equal.
    for (const Document& doc : std::as_const(_documents))
        if (doc.uri == changed.uri || (!changed.root.isEmpty() && doc.root == changed.root))
            _dirty.insert(doc.uri);
}

void LanguageServer::publish_pending() {
    // The set is emptied in one step, so several edits to a document between two calls cost a
    // single check.
    const QSet<QString> due = std::exchange(_dirty, {});
    for (const QString& uri : due) {
        const auto it = _documents.constFind(uri);
        if (it == _documents.cend())
            continue;
        // The version tells the editor which state of the text these problems belong to.
        notify("textDocument/publishDiagnostics",
               {{"uri", uri}, {"version", it->version}, {"diagnostics", diagnostics(*it)}});
    }
}

QJsonArray LanguageServer::diagnostics(const Document& doc) {
    LintOptions options;
    options.asset_root = doc.root;
    // Checks across chats need the rest of the story, which can only be found with a root.
    options.across_chats = !doc.root.isEmpty();
    // Other scripts come to the linter through this callback, so it sees unsaved text in open
    // buffers too.
    options.story_script = [this](const QString& file) { return story_script(file); };
    const QString file = doc.path.isEmpty() ? doc.uri : doc.path;
    const QList<dialogue::Diagnostics> found = lint_sources({LintSource{file, doc.text.toUtf8()}}, options);
    const QList<QStringView> lines = split_text_lines(doc.text);
    QJsonArray out;
    // One source goes in, so its findings are entry 0; value() gives an empty list if there is
    // none.
    for (const dialogue::Diagnostic& d : found.value(0)) {
        // Findings count lines from 1 and the protocol from 0. The clamp keeps a finding outside
        // the text on an existing line, and relies on split_text_lines() giving at least one line.
        const int line = std::clamp(d.line - 1, 0, static_cast<int>(lines.size()) - 1);
        const QStringView text = lines[line];
        qsizetype end = text.size();
        while (end > 0 && text[end - 1].isSpace())
            --end;
        const int start = static_cast<int>(std::clamp<qsizetype>(d.column - 1, 0, text.size()));
        // The mark runs from the finding's column to the last character that is not a space. In
        // "goto x  " that end is 6, so column 6 gives 5 to 6. Column 8 lies in the trailing
        // blanks, and the max turns it into the empty span 7 to 7.
        const Span span{line, start, static_cast<int>(std::max<qsizetype>(start, end))};
        out.append(QJsonObject{{"range", range(span)},
                               {"severity", d.severity == dialogue::Severity::Error ? 1 : 2},
                               {"code", d.code},
                               {"source", "zel-dialogue"},
                               {"message", d.message}});
    }
    return out;
}

// The story.

const LanguageServer::Document* LanguageServer::open_document(const QString& file) const {
    // Paths are compared as text, so `file` must be cleaned the way open() cleans doc.path. An
    // empty path would match an open document that has no local file; completion() and hover()
    // therefore use the document's own outline for an empty path and do not come here.
    for (const Document& doc : _documents)
        if (doc.path == file)
            return &doc;
    return nullptr;
}

QString LanguageServer::uri_of(const QString& file) const {
    // An open document is named by the URI the editor gave it, since the same path can be escaped
    // in more than one way.
    if (const Document* doc = open_document(file))
        return doc->uri;
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}

QStringList LanguageServer::story_files(const QString& root) const {
    if (root.isEmpty())
        return {};
    QStringList files;
    // Cleaned so that open_document() can match these paths.
    for (const QString& f : scripts_under(root))
        files.append(QDir::cleanPath(f));
    return files;
}

LanguageServer::StoryFile* LanguageServer::disk_file(const QString& file) {
    // Size and modification time decide whether the cached entry still holds. The pointer returned
    // leads into _disk, whose entries later calls may replace or remove, so use it before the
    // files are looked up again.
    const QFileInfo info(file);
    if (!info.isFile()) {
        _disk.remove(file);
        return nullptr;
    }
    StoryFile& entry = _disk[file];
    if (entry.size != info.size() || entry.modified != info.lastModified()) {
        QByteArray bytes;
        QString ignored;
        // The reader wants a stream to write to; here its output is collected and dropped, and a
        // failed read shows only as a null result.
        QTextStream quiet(&ignored);
        if (!read_script_bytes(file, &bytes, quiet)) {
            _disk.remove(file);
            return nullptr;
        }
        // Text and script are replaced together and the outline is reset, so outline_of_file()
        // builds it from the new text when next asked.
        entry = StoryFile{info.lastModified(), info.size(), QString::fromUtf8(bytes),
                          dialogue::parse_script_utf8(bytes, file), std::nullopt};
    }
    return &entry;
}

QString LanguageServer::text_of(const QString& file) {
    if (const Document* doc = open_document(file))
        return doc->text;
    const StoryFile* f = disk_file(file);
    return f ? f->text : QString();
}

dialogue::ScriptPtr LanguageServer::story_script(const QString& file) {
    // A buffer is parsed anew at each call, while a file on disk keeps its parsed script until it
    // changes.
    if (const Document* doc = open_document(file))
        return dialogue::parse_script_utf8(doc->text.toUtf8(), file);
    const StoryFile* f = disk_file(file);
    return f ? f->script : nullptr;
}

const Outline& LanguageServer::outline_of_file(const QString& file) {
    if (const Document* doc = open_document(file)) {
        // The outline is stored with the text it was made from, and comparing the two shows
        // whether it is stale, so change() need not clear it.
        auto it = _open_outlines.find(doc->uri);
        if (it == _open_outlines.end() || it->first != doc->text)
            it = _open_outlines.insert(doc->uri, {doc->text, outline_of(doc->text)});
        return it->second;
    }
    // A lasting empty outline, so that a reference can be returned for a file that cannot be read.
    static const Outline none;
    StoryFile* f = disk_file(file);
    if (!f)
        return none;
    // Built on first use, because a file may be wanted for its script alone.
    if (!f->outline)
        f->outline = outline_of(f->text);
    return *f->outline;
}

// The scripts of a chat: the one the roster starts it with and those its
// chapters jump to, read from the editor's buffers first.
QStringList LanguageServer::chat_files(const QString& root, const QString& chat) {
    QStringList files;
    if (root.isEmpty())
        return files;
    QStringList todo;
    // The name is lower-cased before it is compared, so a script may write the chat in capitals,
    // provided the roster holds it in lower case.
    for (const QJsonObject& row : ChatAppConstants::characters())
        if (row.value("name").toString() == chat.toLower())
            todo.append(file_of_asset(row.value("dialogue").toString(), root));
    while (!todo.isEmpty()) {
        const QString file = todo.takeLast();
        // `files` also serves as the record of visited scripts, which ends loops: if a jumps to b
        // and b back to a, the second a is skipped. Jumps leading out of the root come as an empty
        // path. A script must exist on disk to count, even if its text is then read from a buffer.
        if (file.isEmpty() || files.contains(file) || !QFileInfo(file).isFile())
            continue;
        files.append(file);
        // Only a jump whose path is a plain text literal can be followed; a computed one is passed
        // over.
        for (const CommandCall& call : outline_of_file(file).calls)
            if (call.name == u"jump_chapter" && !call.args.isEmpty() && call.args[0].is_string)
                todo.append(file_of_asset(call.args[0].text, root));
    }
    return files;
}

QStringList LanguageServer::chats_of(const Document& doc) {
    QStringList chats;
    if (doc.root.isEmpty())
        return chats;
    // A script can be reached by several chats, so each chat's jumps are followed in full. One
    // that no chat reaches gives an empty list.
    for (const QString& chat : roster())
        if (chat_files(doc.root, chat).contains(doc.path))
            chats.append(chat);
    return chats;
}

// Requests.

std::optional<QJsonValue> LanguageServer::definition(const Document& doc, int line, int column) {
    const Outline outline = outline_of(doc.text);
    // Finds the register_marker calls with this exact literal name in the chat's scripts. A single
    // match is returned as one location, several as an array for the editor to choose from.
    auto markers = [&](const QString& chat, const QString& marker) -> std::optional<QJsonValue> {
        QJsonArray found;
        for (const QString& file : chat_files(doc.root, chat))
            for (const CommandCall& call : outline_of_file(file).calls)
                if (call.name == u"register_marker" && !call.args.isEmpty() && call.args[0].is_string &&
                    call.args[0].text == marker)
                    found.append(location(uri_of(file), call.args[0].span));
        if (found.isEmpty())
            return std::nullopt;
        return found.size() == 1 ? found[0] : QJsonValue(found);
    };
    // Span::contains() also accepts the end column, so a cursor right behind the last letter still
    // counts.
    for (const GotoJump& g : outline.gotos)
        if (g.span.contains(line, column)) {
            // A goto is looked up in its own script only.
            if (const SectionHeader* s = outline.section(g.target))
                return location(doc.uri, s->name_span);
            return std::nullopt;
        }
    for (const CommandCall& call : outline.calls) {
        if (call.name == u"jump_chapter" && !call.args.isEmpty() && call.args[0].is_string &&
            call.args[0].span.contains(line, column)) {
            const QString file = file_of_asset(call.args[0].text, doc.root);
            if (file.isEmpty() || !QFileInfo(file).isFile())
                return std::nullopt;
            // A chapter has no single spot to point at, so the jump goes to the top of its file.
            return location(uri_of(file), Span{0, 0, 0});
        }
        // Both arguments must be literals: the chat decides which scripts are searched for the
        // marker.
        if (is_marker_call(call.name) && call.args.size() > 1 && call.args[0].is_string && call.args[1].is_string &&
            call.args[1].span.contains(line, column))
            return markers(call.args[0].text, call.args[1].text);
    }
    for (const LineTag& tag : outline.tags) {
        if (tag.name != u"block-until" || !tag.value_span.contains(line, column))
            continue;
        // The value is split at its first dot, so chat1.day.2 means marker day.2 of chat1. No dot,
        // or nothing before it, names no chat and finds nothing.
        const qsizetype dot = tag.value.indexOf(u'.');
        if (dot <= 0)
            return std::nullopt;
        return markers(tag.value.left(dot), tag.value.mid(dot + 1));
    }
    return std::nullopt;
}

QJsonValue LanguageServer::completion(const Document& doc, int line, int column) {
    const QStringView text = line_at(doc.text, line);
    // The clamped column is also where each item's replacement ends, so it must not lie beyond the
    // line.
    column = std::clamp(column, 0, static_cast<int>(text.size()));
    const QStringView before = text.left(column);
    QJsonArray items;
    QSet<QString> seen;
    // The first item with a label wins and later ones are dropped, so the order of the add() calls
    // decides which detail is shown. `from` is where the typed part begins; text to the right of
    // the cursor is left alone.
    auto add = [&](const QString& label, int kind, const QString& detail, const QString& insert, int from) {
        if (seen.contains(label))
            return;
        seen.insert(label);
        items.append(completion_item(label, kind, detail, insert, line, from, column));
    };
    const Outline own = outline_of(doc.text);
    auto add_markers = [&](const QString& chat, int from) {
        for (const QString& file : chat_files(doc.root, chat))
            for (const CommandCall& call : outline_of_file(file).calls)
                if (call.name == u"register_marker" && !call.args.isEmpty() && call.args[0].is_string &&
                    !call.args[0].text.isEmpty())
                    add(call.args[0].text, KIND_CONSTANT, QStringLiteral("marker of %1").arg(chat.toLower()),
                        call.args[0].text, from);
    };
    // Names are gathered from writing and initializing calls, so a name that is only read, perhaps
    // misspelled, is not offered.
    auto add_variables = [&](const QStringList& files, bool globals, const QString& owner, int from) {
        for (const QString& file : files) {
            // The current document uses the outline made above; the empty path stands for a
            // document without a local file. Both sides are lvalues of the same type, so the
            // reference binds without a copy.
            const Outline& o = file == doc.path || file.isEmpty() ? own : outline_of_file(file);
            for (const CommandCall& call : o.calls) {
                const bool writes = globals ? (call.name == u"write_global" || call.name == u"init_global")
                                            : (call.name == u"write" || call.name == u"init");
                if (writes && !call.args.isEmpty() && call.args[0].is_string && !call.args[0].text.isEmpty())
                    add(call.args[0].text, KIND_VARIABLE, owner, call.args[0].text, from);
            }
        }
    };

    const CodeContext code = code_context(text, column);
    // Inside quotes only arguments known to name something get suggestions; for others the list
    // stays empty.
    if (code.in_code && code.in_string) {
        const int from = code.token_start;
        // The call's first argument as typed so far, empty if it is not a text literal; it names
        // the chat for the marker and read_chat branches.
        const QString first = code.string_args.value(0);
        if (code.call == u"jump_chapter" && code.arg == 0) {
            for (const QString& file : story_files(doc.root))
                add(asset_of_file(file, doc.root), KIND_FILE, QString(), asset_of_file(file, doc.root), from);
        } else if (takes_chat_first(code.call) && code.arg == 0) {
            for (const QString& chat : roster())
                add(chat, KIND_VALUE, QStringLiteral("chat"), chat, from);
        } else if (is_marker_call(code.call) && code.arg == 1) {
            add_markers(first, from);
        } else if (code.call == u"read_chat" && code.arg == 1) {
            add_variables(chat_files(doc.root, first), false, QStringLiteral("variable of %1").arg(first), from);
        } else if (is_chat_variable_call(code.call) && code.arg == 0) {
            // The document itself comes first, so its variables are offered even when no chat
            // reaches it. Scripts listed twice do no harm, as add() drops repeated labels.
            QStringList files{doc.path};
            for (const QString& chat : chats_of(doc))
                files.append(chat_files(doc.root, chat));
            add_variables(files, false, QStringLiteral("chat variable"), from);
        } else if (is_global_call(code.call) && code.arg == 0) {
            QStringList files{doc.path};
            files.append(story_files(doc.root));
            add_variables(files, true, QStringLiteral("global"), from);
        }
    } else if (code.in_code) {
        const dialogue::CommandSignatures& commands = core::command_table::game_commands();
        QStringList names = commands.keys();
        // Sorting gives a fixed order that does not depend on the container.
        names.sort();
        for (const QString& name : names) {
            const CommandDoc d = command_doc(name);
            add(name, KIND_FUNCTION,
                QStringLiteral("%1, %2 argument(s)")
                    .arg(d.signature.isEmpty() ? name : d.signature, commands.value(name).describe()),
                name, code.token_start);
        }
    } else {
        // The tag patterns read only what follows the last '[': anchored
        // there, a long line full of brackets costs one pass.
        static const QRegularExpression goto_target(QStringLiteral("^\\s*goto\\s+([A-Za-z0-9_-]*)$"));
        static const QRegularExpression tag_name(QStringLiteral("^\\[([a-z-]*)$"));
        static const QRegularExpression until_chat(QStringLiteral("^\\[block-until=([^\\]\\s.]*)$"));
        static const QRegularExpression until_marker(QStringLiteral("^\\[block-until=([^\\]\\s.]+)\\.([^\\]\\s]*)$"));
        static const QRegularExpression statement(QStringLiteral("^\\s*(-\\s+)?([\\w '.-]*)$"));
        const QString b = before.toString();
        // Without a '[' the -1 becomes 0 and `tag` is the whole line, which the tag patterns then
        // refuse because they want '[' first. For "A: hi [block-until=chat1.da", open is 6 and the
        // marker part starts at 19 within the tag, so the replacement begins at column 25.
        const qsizetype open = std::max<qsizetype>(b.lastIndexOf(u'['), 0);
        const QString tag = b.mid(open);
        QRegularExpressionMatch m;
        // Has to come before the statement pattern, which would also match "goto x" and offer
        // speakers there.
        if ((m = goto_target.match(b)).hasMatch()) {
            for (const SectionHeader& s : own.sections)
                if (!s.name.isEmpty())
                    add(s.name, KIND_MODULE, QStringLiteral("section, line %1").arg(s.name_span.line + 1), s.name,
                        static_cast<int>(m.capturedStart(1)));
        } else if ((m = until_marker.match(tag)).hasMatch()) {
            add_markers(m.captured(1), static_cast<int>(open + m.capturedStart(2)));
        } else if ((m = until_chat.match(tag)).hasMatch()) {
            // The dot is inserted with the chat, so the next completion falls into the marker
            // branch above.
            for (const QString& chat : roster())
                add(chat, KIND_VALUE, QStringLiteral("chat"), chat + u'.', static_cast<int>(open + m.capturedStart(1)));
        } else if ((m = tag_name.match(tag)).hasMatch()) {
            const int from = static_cast<int>(open + m.capturedStart(1));
            add("block-until", KIND_PROPERTY, QStringLiteral("hold this line until CHAT registers MARKER"),
                "block-until=", from);
            add("key", KIND_PROPERTY, QStringLiteral("the line's own translation key"), "key=", from);
            add("id", KIND_PROPERTY, QStringLiteral("the line's fixed id"), "id=", from);
        } else if ((m = statement.match(b)).hasMatch()) {
            const int from = static_cast<int>(m.capturedStart(2));
            // These two are offered even if no script uses them yet; names repeated across scripts
            // are dropped by add().
            QStringList speakers{"Player", "System"};
            for (const Speaker& s : own.speakers)
                speakers.append(s.name);
            for (const QString& file : story_files(doc.root))
                for (const Speaker& s : outline_of_file(file).speakers)
                    speakers.append(s.name);
            for (const QString& s : speakers)
                add(s, KIND_REFERENCE, QStringLiteral("speaker"), s + QStringLiteral(": "), from);
            // Keywords are offered only without a leading "- "; speakers are offered in both
            // cases.
            if (m.captured(1).isEmpty())
                for (const char* keyword : {"section", "goto", "end", "do", "if", "elif", "else"})
                    add(QString::fromLatin1(keyword), KIND_KEYWORD, QString(), QString::fromLatin1(keyword) + u' ',
                        from);
        }
    }
    // The list is complete, so the editor may narrow it by itself as typing goes on.
    return QJsonObject{{"isIncomplete", false}, {"items", items}};
}

QJsonValue LanguageServer::hover(const Document& doc, int line, int column) {
    // Made from the current buffer, so the line numbers shown fit unsaved text.
    const Outline own = outline_of(doc.text);
    auto markdown = [](const QString& value, const Span& span) {
        return QJsonObject{{"contents", QJsonObject{{"kind", "markdown"}, {"value", value}}}, {"range", range(span)}};
    };
    // Where a variable is written: in this script, and in the other scripts
    // of the chat (or of the story, for a global).
    auto writes = [&](const QString& name, const QStringList& files, bool global) {
        QStringList places;
        for (const QString& file : files) {
            // Writes in the current document are listed by line alone, those in other scripts with
            // their path relative to the root.
            const bool mine = file == doc.path || file.isEmpty();
            const Outline& o = mine ? own : outline_of_file(file);
            for (const CommandCall& call : o.calls) {
                const bool write = global ? (call.name == u"write_global" || call.name == u"init_global")
                                          : (call.name == u"write" || call.name == u"init");
                if (!write || call.args.isEmpty() || !call.args[0].is_string || call.args[0].text != name)
                    continue;
                // Spans count lines from 0, while people read them from 1.
                const QString where = mine ? QStringLiteral("line %1").arg(call.name_span.line + 1)
                                           : QStringLiteral("%1:%2")
                                                 .arg(QDir(doc.root).relativeFilePath(file))
                                                 .arg(call.name_span.line + 1);
                places.append(QStringLiteral("- %1 (`%2`)").arg(where, call.name));
            }
        }
        // The callers put the document first and its path usually comes again among the chat's or
        // story's scripts, so its writes are gathered twice.
        places.removeDuplicates();
        if (places.isEmpty())
            return QStringLiteral("`%1` is never written%2").arg(name, global ? "" : " in this chat");
        return QStringLiteral("`%1` is written at:\n%2").arg(name, places.join(u'\n'));
    };
    for (const CommandCall& call : own.calls) {
        if (call.name_span.contains(line, column)) {
            const CommandDoc d = command_doc(call.name);
            const auto& commands = core::command_table::game_commands();
            // A name that is not a game command gets no hover at all.
            if (!commands.contains(call.name))
                return QJsonValue::Null;
            // Passing the three texts to one arg() call fills them in a single pass, so a "%1"
            // inside a signature or summary is not taken for a placeholder.
            return markdown(QStringLiteral("```\n%1\n```\n%2 Takes %3 argument(s).")
                                .arg(d.signature.isEmpty() ? call.name + "(...)" : d.signature, d.summary,
                                     commands.value(call.name).describe()),
                            call.name_span);
        }
        // Which argument the cursor is in: 0, 1 or -1 for neither. A first argument that is no
        // literal gives -1 even with the cursor in the second, because read_chat then names no
        // chat whose scripts could be searched.
        const int argument =
            call.args.isEmpty() || !call.args[0].is_string                                               ? -1
            : call.args[0].span.contains(line, column)                                                   ? 0
            : call.args.size() > 1 && call.args[1].is_string && call.args[1].span.contains(line, column) ? 1
                                                                                                         : -1;
        if (argument < 0)
            continue;
        if (is_chat_variable_call(call.name) && argument == 0) {
            QStringList files{doc.path};
            for (const QString& chat : chats_of(doc))
                files.append(chat_files(doc.root, chat));
            return markdown(writes(call.args[0].text, files, false), call.args[0].span);
        }
        if (is_global_call(call.name) && argument == 0) {
            QStringList files{doc.path};
            files.append(story_files(doc.root));
            return markdown(writes(call.args[0].text, files, true), call.args[0].span);
        }
        if (call.name == u"read_chat" && argument == 1)
            return markdown(writes(call.args[1].text, chat_files(doc.root, call.args[0].text), false),
                            call.args[1].span);
    }
    return QJsonValue::Null;
}

QJsonValue LanguageServer::symbols(const Document& doc) {
    const Outline o = outline_of(doc.text);
    const QList<QStringView> lines = split_text_lines(doc.text);
    QJsonArray out;
    for (qsizetype i = 0; i < o.sections.size(); ++i) {
        const SectionHeader& s = o.sections[i];
        if (s.name.isEmpty())
            continue;
        int last = i + 1 < o.sections.size() ? o.sections[i + 1].name_span.line - 1 : int(lines.size()) - 1;
        last = std::max(last, s.name_span.line);
        // The whole range starts at column 0 of the header line, so it encloses the name, as the
        // protocol requires of selectionRange.
        const QJsonObject whole{{"start", position(s.name_span.line, 0)},
                                {"end", position(last, static_cast<int>(lines.value(last).size()))}};
        out.append(QJsonObject{
            {"name", s.name}, {"kind", SYMBOL_NAMESPACE}, {"range", whole}, {"selectionRange", range(s.name_span)}});
    }
    return out;
}

namespace {

// The section name under the cursor: a header's or a goto's.
std::optional<QString> section_at(const Outline& o, int line, int column) {
    // Names still empty are skipped, so a header or goto that is being typed offers nothing to
    // rename.
    for (const SectionHeader& s : o.sections)
        if (!s.name.isEmpty() && s.name_span.contains(line, column))
            return s.name;
    for (const GotoJump& g : o.gotos)
        if (!g.target.isEmpty() && g.span.contains(line, column))
            return g.target;
    return std::nullopt;
}

}  // namespace

QJsonValue LanguageServer::prepare_rename(const Document& doc, int line, int column) {
    const Outline o = outline_of(doc.text);
    const std::optional<QString> name = section_at(o, line, column);
    // Makes the same demand as rename(): a goto to a section that is not defined in this script
    // cannot be renamed.
    if (!name || !o.section(*name))
        return QJsonValue::Null;
    // section_at() gives only the name, so the place is looked up again, headers first as it does.
    for (const SectionHeader& s : o.sections)
        if (s.name_span.contains(line, column))
            return QJsonObject{{"range", range(s.name_span)}, {"placeholder", s.name}};
    for (const GotoJump& g : o.gotos)
        if (g.span.contains(line, column))
            return QJsonObject{{"range", range(g.span)}, {"placeholder", g.target}};
    return QJsonValue::Null;
}

std::optional<QJsonValue> LanguageServer::rename(const Document& doc, int line, int column, const QString& name,
                                                 QString* problem) {
    const Outline o = outline_of(doc.text);
    const std::optional<QString> old = section_at(o, line, column);
    if (!old || !o.section(*old)) {
        *problem = QStringLiteral("rename a section at its header or at a goto to it");
        return std::nullopt;
    }
    // Uses the parser's own rule for names, so the edit does not introduce a name the parser
    // rejects.
    if (!dialogue::parsing::is_name(name)) {
        *problem = QStringLiteral("a section name is made of letters, digits, '_' and '-': %1").arg(name);
        return std::nullopt;
    }
    // Another section's name is refused because gotos to the two could no longer be told apart.
    // The unchanged name is let through and gives edits that change nothing.
    if (name != *old && o.section(name)) {
        *problem = QStringLiteral("section %1 is already defined").arg(name);
        return std::nullopt;
    }
    QJsonArray edits;
    // Every header and goto with the old name is changed, not just the one under the cursor;
    // leaving one out would break a jump.
    for (const SectionHeader& s : o.sections)
        if (s.name == *old)
            edits.append(QJsonObject{{"range", range(s.name_span)}, {"newText", name}});
    for (const GotoJump& g : o.gotos)
        if (g.target == *old)
            edits.append(QJsonObject{{"range", range(g.span)}, {"newText", name}});
    // The edits cover this document only, as gotos do not leave their script. The stored text
    // stays as it is until the editor applies them and reports the change.
    return QJsonObject{{"changes", QJsonObject{{doc.uri, edits}}}};
}

}  // namespace dialogue_tool::lsp
