#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <utility>

class QTcpSocket;

namespace test {

// A real HTTP/1.1 server on 127.0.0.1 with canned answers per path, so the
// network code under test runs against real sockets. Each answer can come at
// once, after a delay, when the test releases it, never (the connection
// stalls), or not at all (the connection closes early or mid-body).
class HttpTestServer {
public:
    enum class Kind {
        Reply,         // the answer, after `delay_ms`
        Hold,          // the answer once release() is called
        Stall,         // read the request, never answer
        CloseEarly,    // close the connection without answering
        CloseMidBody,  // announce more body than is sent, then close
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        Kind kind = Kind::Reply;
        int delay_ms = 0;
        QList<std::pair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
    };

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // "http://127.0.0.1:<port>"
    QString origin() const;
    // Paths without answers get 404.
    void set_answer(const QString& path, const Answer& answer);
    // Sends the held answers of `path`, to the clients still connected.
    void release(const QString& path);

    // "/path?query" of every request in the order they arrived.
    const QStringList& requests() const { return _requests; }
    int request_count(const QString& path) const;
    // How many requests of `path` the client gave up before they were answered.
    int abandoned(const QString& path) const { return _abandoned.value(path); }

private:
    struct Pending {
        QTcpSocket* socket;
        QString path;
    };
    void _on_connection();
    void _on_request(QTcpSocket* socket, const QString& target);
    void _send(QTcpSocket* socket, const Answer& answer);

    QTcpServer _server;
    QHash<QString, Answer> _answers;
    QStringList _requests;
    QHash<QString, int> _abandoned;
    QList<Pending> _held;
};

}  // namespace test
