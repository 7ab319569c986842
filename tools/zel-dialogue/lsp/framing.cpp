/*
 * Cuts a byte stream into messages: feed() adds bytes and next() takes out one message or one
 * problem, so after each feed() a caller repeats next() until it returns nothing. Between calls
 * the reader remembers how far it has read, the length announced by a finished header, and how
 * much of a dropped body is still to come.
 */
#include "zel-dialogue/lsp/framing.h"

#include <QList>

namespace dialogue_tool::lsp {

void MessageReader::feed(const char* data, qsizetype size) {
    if (_broken || size <= 0)
        return;
    if (_skipping > 0) {
        const qsizetype dropped = std::min(_skipping, size);
        _skipping -= dropped;
        data += dropped;
        size -= dropped;
    }
    // Keep the buffer from growing with what is already read.
    if (_at > 0 && _at >= _buffer.size() / 2) {
        // Waiting until about half the buffer is read keeps the cost of shifting the rest in
        // proportion to what was consumed.
        _buffer.remove(0, _at);
        _at = 0;
    }
    _buffer.append(data, size);
}

std::optional<MessageReader::Frame> MessageReader::next() {
    if (_broken || _skipping > 0)
        return std::nullopt;
    if (_length < 0) {
        const qsizetype end = _buffer.indexOf("\r\n\r\n", _at);
        if (end < 0) {
            if (_buffer.size() - _at > MAX_HEADER_BYTES) {
                _broken = true;
                _buffer.clear();
                _at = 0;
                return Frame{Frame::Kind::BadHeader, {}, QStringLiteral("a message header without its end")};
            }
            return std::nullopt;
        }
        const QByteArray header = _buffer.mid(_at, end - _at);
        _at = end + 4;
        qint64 length = -1;
        for (const QByteArray& line : header.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0 || line.left(colon).trimmed().toLower() != "content-length")
                continue;
            bool ok = false;
            const QByteArray value = line.mid(colon + 1).trimmed();
            length = value.toLongLong(&ok);
            if (!ok || length < 0 || value.startsWith('+'))
                length = -2;
        }
        // The header is already stepped past, so the following call reads on behind it. Here -1
        // means no length line was found and -2 an unusable one.
        if (length < 0)
            return Frame{Frame::Kind::BadHeader,
                         {},
                         length == -1 ? QStringLiteral("a message header without Content-Length")
                                      : QStringLiteral("a Content-Length that is no length")};
        if (length > MAX_BODY_BYTES) {
            // With 1,000 bytes of a 60,000,000 byte body buffered, those are stepped over and
            // feed() discards the other 59,999,000.
            const qsizetype here = std::min<qsizetype>(length, _buffer.size() - _at);
            _at += here;
            _skipping = static_cast<qsizetype>(length) - here;
            return Frame{Frame::Kind::TooLarge,
                         {},
                         QStringLiteral("a message of %1 bytes; at most %2 are read").arg(length).arg(MAX_BODY_BYTES)};
        }
        // Kept across calls, so the header is not parsed again while its body arrives in pieces.
        _length = static_cast<qsizetype>(length);
    }
    if (_buffer.size() - _at < _length)
        return std::nullopt;
    Frame frame{Frame::Kind::Body, _buffer.mid(_at, _length), {}};
    _at += _length;
    _length = -1;
    return frame;
}

QByteArray frame(const QByteArray& body) {
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

}  // namespace dialogue_tool::lsp
