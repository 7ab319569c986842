/*
 * Listens on a loopback port and plays canned answers to requests that arrive over real sockets. A
 * connection's bytes collect until the blank line that ends the headers; then the target is logged
 * and its path decides whether the answer goes out, waits, is held or gives way to a close. Held
 * sockets sit in one list, which both release() and the disconnect handler shrink. Signals and
 * timers drive all of it, so the event loop must run for anything to be answered.
 */
#include "support/http_test_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace test {
namespace {

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

HttpTestServer::HttpTestServer() {
    // Port 0 lets the system pick a free port, so test processes running side by side do not
    // collide; origin() reports the pick.
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] { _on_connection(); });
}

HttpTestServer::~HttpTestServer() {
    _server.close();
    // The sockets go before the lists their handlers update.
    for (QTcpSocket* socket : _server.findChildren<QTcpSocket*>()) {
        // _server is declared first and so destroyed last: left to it, the sockets would outlive
        // _held and _abandoned, which the disconnect handler touches.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        delete socket;
    }
}

QString HttpTestServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

void HttpTestServer::set_answer(const QString& path, const Answer& answer) {
    _answers.insert(path, answer);
}

int HttpTestServer::request_count(const QString& path) const {
    int count = 0;
    for (const QString& request : _requests)
        if (QUrl(request).path() == path)
            ++count;
    return count;
}

void HttpTestServer::_on_connection() {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        // Shared by both handlers of this connection, it keeps a request that arrives in pieces
        // between two readyRead signals.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || buffer->isEmpty())
                return;
            // "GET /a?b=1 HTTP/1.1" splits into three parts, of which the second is the target.
            const QList<QByteArray> first_line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            if (first_line.size() >= 2)
                _on_request(socket, QString::fromLatin1(first_line[1]));
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, buffer] {
            // Runs backwards so that removeAt() does not shift the entries still to be visited.
            for (qsizetype i = _held.size() - 1; i >= 0; --i) {
                if (_held[i].socket == socket) {
                    ++_abandoned[_held[i].path];
                    _held.removeAt(i);
                }
            }
            socket->deleteLater();
        });
    }
}

void HttpTestServer::_on_request(QTcpSocket* socket, const QString& target) {
    _requests << target;
    const QString path = QUrl(target).path();
    const auto found = _answers.constFind(path);
    if (found == _answers.constEnd()) {
        Answer missing;
        missing.status = 404;
        missing.body = "{}";
        _send(socket, missing);
        return;
    }
    const Answer answer = *found;
    switch (answer.kind) {
        case Kind::Reply:
            if (answer.delay_ms <= 0) {
                _send(socket, answer);
            } else {
                // With the socket as context the timer is dropped when the socket is deleted, so
                // the lambda cannot write to a dead one.
                QTimer::singleShot(answer.delay_ms, socket, [this, socket, answer] { _send(socket, answer); });
            }
            break;
        case Kind::Hold:
        case Kind::Stall:
            _held.append({socket, path});
            break;
        case Kind::CloseEarly:
            socket->disconnectFromHost();
            break;
        case Kind::CloseMidBody:
            _send(socket, answer);
            break;
    }
}

void HttpTestServer::release(const QString& path) {
    for (qsizetype i = _held.size() - 1; i >= 0; --i) {
        if (_held[i].path != path)
            continue;
        QTcpSocket* socket = _held[i].socket;
        // Leaves the list before the send, because the disconnect that _send() causes would
        // otherwise count this request as abandoned. The answer is looked up now, so a
        // set_answer() made during the hold takes effect.
        _held.removeAt(i);
        _send(socket, _answers.value(path));
    }
}

void HttpTestServer::_send(QTcpSocket* socket, const Answer& answer) {
    // A 20-byte body is announced as 120 for CloseMidBody, so the client sees the connection end
    // 100 bytes short.
    const qsizetype announced = answer.kind == Kind::CloseMidBody ? answer.body.size() + 100 : answer.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + answer.body);
    socket->disconnectFromHost();  // after the written bytes are out
}

}  // namespace test
