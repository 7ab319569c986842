/*
 * Runs the language server over standard input and output. Bytes read from descriptor 0 feed a
 * frame reader, each finished frame goes to the server, and the bodies it sends are framed and
 * written to descriptor 1. One loop does all of it, so the send callback runs inside the server's
 * calls and tells the loop of a closed output through a flag.
 */
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "zel-dialogue/dialogue_tool.h"
#include "zel-dialogue/lsp/framing.h"
#include "zel-dialogue/lsp/server.h"

namespace dialogue_tool {

namespace lsp {

namespace {

// How long the editor has to stay quiet before the findings are published.
constexpr int QUIET_MS = 150;

bool write_all(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
#ifdef Q_OS_WIN
        // The count is unsigned but the result an int, so at most 1 MiB goes out at a time.
        const int n = _write(1, data, static_cast<unsigned>(std::min<qsizetype>(left, 1 << 20)));
#else
        const ssize_t n = ::write(1, data, static_cast<size_t>(left));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A pipe may take only part of the bytes.
        data += n;
        left -= n;
    }
    return true;
}

// True when input arrives within `ms`; on platforms without poll, always.
bool input_within(int ms) {
#ifdef Q_OS_WIN
    Q_UNUSED(ms);
    return true;
#else
    pollfd fd{0, POLLIN, 0};
    int r = 0;
    do {
        r = ::poll(&fd, 1, ms);
    } while (r < 0 && errno == EINTR);
    // An error counts as input too: the read that follows then meets it and decides.
    return r != 0;
#endif
}

}  // namespace

int serve_stdio() {
#ifdef Q_OS_WIN
    // Text mode would translate line ends and upset the byte counts of the frames.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#else
    // An editor that goes away closes the pipe: the write fails and the
    // server ends, instead of the signal ending it unasked.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    bool output_closed = false;
    LanguageServer server([&](const QByteArray& body) {
        if (!output_closed && !write_all(frame(body)))
            output_closed = true;
    });
    MessageReader reader;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (!server.exited() && !output_closed) {
        // The wait applies only while findings are due; otherwise the loop blocks in the read.
        if (server.has_pending() && !input_within(QUIET_MS)) {
            server.publish_pending();
            continue;
        }
#ifdef Q_OS_WIN
        const int n = _read(0, buffer.data(), static_cast<unsigned>(buffer.size()));
#else
        const ssize_t n = ::read(0, buffer.data(), static_cast<size_t>(buffer.size()));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reader.feed(buffer.constData(), n);
        // One read may complete several messages, or none.
        while (std::optional<MessageReader::Frame> f = reader.next()) {
            if (f->kind == MessageReader::Frame::Kind::Body)
                server.handle(f->body);
            else
                server.refuse(f->problem);
            if (server.exited())
                break;
        }
        if (reader.broken())
            break;
#ifdef Q_OS_WIN
        // Without poll there is no quiet to wait for, so findings go out after each read.
        if (server.has_pending())
            server.publish_pending();
#endif
    }
    return server.exit_code();
}

}  // namespace lsp

int language_server(const QStringList& args, QTextStream& out, QTextStream& err) {
    Q_UNUSED(out);
    if (!args.isEmpty() && args != QStringList{QStringLiteral("--stdio")}) {
        err << "zel-dialogue lsp: takes no arguments (it speaks on standard input and output)\n";
        return EXIT_USAGE;
    }
    return lsp::serve_stdio();
}

}  // namespace dialogue_tool
