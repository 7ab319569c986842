/*
 * Runs HTTP GETs that end in at most one call of the handler, with limits on body size, time and
 * redirects. The reply's connections and the returned request share one Progress: the connections
 * collect the body and note why a transfer was cut short, and the finished connection turns that
 * into the answer. The caller must keep the returned request, since destroying it cancels the
 * transfer.
 */
#include "net/qt_http_getter.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

// Qt turns an HTTP error status into an error code of these two ranges; the
// answer itself arrived. Everything else means it did not.
bool is_http_answer(QNetworkReply::NetworkError error) {
    // A 404, for instance, arrives as ContentNotFoundError, which is 203, and so counts as an
    // answer.
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

// What a request and its reply's connections share. Once the handler is
// gone (called, or the request cancelled) the reply reaches no one.
struct Progress {
    // Becomes null by itself if the reply is deleted elsewhere, so a request that outlives its
    // reply does not touch it.
    QPointer<QNetworkReply> reply;
    platform::net_api::HttpGetter::Handler handler;
    QByteArray body;
    bool oversized = false;
    bool refused = false;  // timed out or sent somewhere it may not go
};

class QtHttpRequest : public platform::net_api::HttpRequest {
public:
    explicit QtHttpRequest(std::shared_ptr<Progress> progress) : _progress(std::move(progress)) {}
    ~QtHttpRequest() override {
        // Must come before abort(), which emits finished while still inside the call; that
        // connection then sees no handler and returns.
        _progress->handler = nullptr;
        // Aborting finishes the reply at once; with the handler gone that is not an answer.
        if (QNetworkReply* reply = _progress->reply.data()) {
            _progress->reply.clear();
            reply->abort();
            delete reply;
        }
    }

private:
    std::shared_ptr<Progress> _progress;
};

}  // namespace

std::unique_ptr<platform::net_api::HttpRequest> QtHttpGetter::get(const platform::net_api::HttpGet& request,
                                                                  Handler handler) {
    QNetworkRequest http(request.url);
    // With this policy a redirect waits until redirectAllowed is emitted, which lets may_follow
    // judge each target first.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    http.setMaximumRedirectsAllowed(request.max_redirects);
    QNetworkReply* reply = _network.get(http);

    auto progress = std::make_shared<Progress>();
    progress->reply = reply;
    progress->handler = std::move(handler);
    const qint64 limit = request.max_body_bytes;
    auto take_body = [reply, progress, limit] {
        if (progress->oversized || !reply->isOpen())
            return;
        // Reading one byte past the limit is enough to prove the body too long without buffering
        // the rest. With a limit of 10 and 8 bytes held, at most 3 are read: 10 in total pass, 11
        // do not.
        progress->body += reply->read(limit + 1 - progress->body.size());
        if (progress->body.size() > limit) {
            // Set before abort(), because the finished connection runs inside that call and reads
            // this flag.
            progress->oversized = true;
            progress->body.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, progress, limit] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // Stops a body announced as too long before it is downloaded. Without a usable length,
        // take_body still enforces the limit.
        if (known && announced > limit && !progress->oversized) {
            progress->oversized = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take_body);
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, progress, may_follow = request.may_follow](const QUrl& target) {
                         // An empty may_follow refuses every redirect.
                         if (may_follow && may_follow(target)) {
                             emit reply->redirectAllowed();
                             return;
                         }
                         progress->refused = true;
                         reply->abort();
                     });
    // A child of the reply, so it goes when the reply does. It is started once and not restarted
    // by arriving data, so it bounds the whole transfer, redirects included.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, progress] {
        progress->refused = true;
        reply->abort();
    });
    deadline->start(static_cast<int>(std::ceil(request.timeout_seconds * 1000.0)));

    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, progress, take_body] {
        if (!progress->handler)
            return;  // cancelled
        take_body();
        platform::net_api::HttpAnswer answer;
        const QNetworkReply::NetworkError error = reply->error();
        answer.error = static_cast<int>(error);
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.headers = reply->rawHeaderPairs();
        answer.oversized = progress->oversized;
        // An oversized body counts as completed although its abort left an error code, while a
        // timeout or refused redirect does not, whatever else arrived.
        answer.completed = !progress->refused && (progress->oversized || (answer.status > 0 && is_http_answer(error)));
        answer.body = progress->body;
        // Cleared before the handler runs, so a handler that destroys its request does not delete
        // the reply in the middle of its own signal.
        progress->reply.clear();
        reply->deleteLater();
        // Moved to a local first: the request's destructor empties the shared handler, which would
        // otherwise destroy the function while it runs.
        const Handler call = std::exchange(progress->handler, nullptr);
        call(answer);
    });
    return std::make_unique<QtHttpRequest>(progress);
}
