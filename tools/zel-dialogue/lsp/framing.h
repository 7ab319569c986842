#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The framing of the language server's messages on a byte stream: a header
// of "Name: value" lines, each ending in \r\n, then an empty line, then
// Content-Length bytes of JSON. Editors send many messages in one write and
// one message over many, so the reader keeps what it has been fed.
namespace dialogue_tool::lsp {

class MessageReader {
public:
    // A header never comes near this; a stream that sends more without an
    // empty line is not speaking the protocol.
    static constexpr qsizetype MAX_HEADER_BYTES = 8 * 1024;
    // A script is at most 16 MiB, and JSON escapes may double it.
    static constexpr qsizetype MAX_BODY_BYTES = 48 * 1024 * 1024;

    struct Frame {
        enum class Kind { Body, BadHeader, TooLarge } kind = Kind::Body;
        QByteArray body;  // Body only
        QString problem;  // the others
    };

    void feed(const char* data, qsizetype size);
    // The next message, or a problem with it, once enough has been fed.
    // A message that is too large is dropped as it arrives, not held.
    std::optional<Frame> next();
    // After a header that never ends there is no telling where the next
    // message starts: the reader gives nothing more.
    bool broken() const { return _broken; }

private:
    QByteArray _buffer;
    qsizetype _at = 0;        // what is read of _buffer
    qsizetype _length = -1;   // of the body whose header was read
    qsizetype _skipping = 0;  // bytes of a dropped body still to come
    bool _broken = false;
};

// `body` with its header, ready to write.
QByteArray frame(const QByteArray& body);

}  // namespace dialogue_tool::lsp
