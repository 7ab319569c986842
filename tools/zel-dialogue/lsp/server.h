#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "dialogue/dialogue_script.h"
#include "zel-dialogue/lsp/outline.h"

// The language server of dialogue scripts, without its transport: it takes
// the body of each message and hands the bodies it answers with to `send`.
// The transport (stdio.cpp) frames them; the tests and the fuzz target call
// it directly.
//
// Lint runs on the text in the editor: a document's own findings, and for
// every script of the story (the scripts under the asset root above the
// document, the folder holding its `assets/`) the open buffer before the
// file on disk. Diagnostics wait for publish_pending(), which the transport
// calls once the editor has gone quiet: a writer typing sends a change for
// every key, and linting the story for each one would fall behind.
//
// Positions are UTF-16 code units, as the protocol's default and QString
// count them, clamped to the document. No input ends in anything worse than
// an error answer: bad JSON, a message that is no request, a request before
// `initialize` or after `shutdown`, wrong parameters, a document never opened.
namespace dialogue_tool::lsp {

class LanguageServer {
public:
    using Send = std::function<void(const QByteArray& body)>;
    explicit LanguageServer(Send send);

    void handle(const QByteArray& body);
    // The framing could not deliver a message: answered as a parse error.
    void refuse(const QString& problem);

    bool has_pending() const { return !_dirty.isEmpty(); }
    void publish_pending();

    bool exited() const { return _exited; }
    // 0 after shutdown then exit, 1 for an exit (or end of input) without it.
    int exit_code() const { return _shut_down ? 0 : 1; }

private:
    struct Document {
        QString uri;
        QString path;  // empty for a document that is no local file
        QString root;  // its asset root, empty without one
        int version = 0;
        QString text;
    };
    // A script of the story on disk, kept while the file stays as it was.
    struct StoryFile {
        QDateTime modified;
        qint64 size = -1;
        QString text;
        dialogue::ScriptPtr script;
        std::optional<Outline> outline;
    };

    void dispatch(const QString& method, const QJsonValue& params, const QJsonValue& id, bool is_request);
    void respond(const QJsonValue& id, const QJsonValue& result);
    void respond_error(const QJsonValue& id, int code, const QString& message);
    void notify(const QString& method, const QJsonObject& params);

    void open(const QJsonObject& params);
    void change(const QJsonObject& params);
    void close(const QJsonObject& params);
    void touched(const Document& doc);

    std::optional<QJsonValue> definition(const Document& doc, int line, int column);
    QJsonValue completion(const Document& doc, int line, int column);
    QJsonValue hover(const Document& doc, int line, int column);
    QJsonValue symbols(const Document& doc);
    QJsonValue prepare_rename(const Document& doc, int line, int column);
    std::optional<QJsonValue> rename(const Document& doc, int line, int column, const QString& name, QString* problem);
    QJsonArray diagnostics(const Document& doc);

    // The story around a document.
    QStringList story_files(const QString& root) const;
    QString text_of(const QString& file);
    StoryFile* disk_file(const QString& file);
    const Outline& outline_of_file(const QString& file);
    dialogue::ScriptPtr story_script(const QString& file);
    QStringList chat_files(const QString& root, const QString& chat);
    QStringList chats_of(const Document& doc);
    const Document* open_document(const QString& file) const;
    QString uri_of(const QString& file) const;

    Send _send;
    bool _initialized = false;
    bool _shut_down = false;
    bool _exited = false;
    QHash<QString, Document> _documents;                     // by URI
    QSet<QString> _dirty;                                    // URIs whose diagnostics are due
    QHash<QString, StoryFile> _disk;                         // by path
    QHash<QString, QPair<QString, Outline>> _open_outlines;  // URI -> the text it was read from, outline
};

// Runs the server on standard input and output until `exit` or the end of
// the input; the exit code as exit_code().
int serve_stdio();

}  // namespace dialogue_tool::lsp
