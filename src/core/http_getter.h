#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace core {

// What to get, and how careful to be with the answer.
struct HttpGet {
    QUrl url;
    // A larger answer is not read: its transfer ends and it comes back oversized.
    qint64 max_body_bytes = 0;
    // Whole time the request may take before it ends as not completed.
    double timeout_seconds = 0;
    int max_redirects = 0;
    // Asked before each redirect is followed; a refused one (or none given)
    // ends the request as not completed.
    std::function<bool(const QUrl& target)> may_follow;
};

// One answer, whatever came of the request.
struct HttpAnswer {
    // An HTTP answer arrived whole and in time, or was cut off for its size.
    bool completed = false;
    bool oversized = false;
    // The transport's own error code, 0 for none; only ever logged.
    int error = 0;
    // The HTTP status, 0 when no answer came.
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Empty when oversized.
    QByteArray body;
};

// A request under way. Destroying it cancels it: its handler is not called then.
class HttpRequest {
public:
    HttpRequest() = default;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    virtual ~HttpRequest();
};

// HTTP GET for the update check. The game's getter runs on Qt Network from
// the network module (libzel-net.so), loaded when the first one is made, so
// Qt Network and the libraries it brings do not load before the first frame.
// Tests may put their own in its place.
class HttpGetter {
public:
    using Handler = std::function<void(const HttpAnswer&)>;
    using Factory = std::function<std::unique_ptr<HttpGetter>()>;

    HttpGetter() = default;
    HttpGetter(const HttpGetter&) = delete;
    HttpGetter& operator=(const HttpGetter&) = delete;
    virtual ~HttpGetter();

    // Starts the request; `handler` is called once, from the event loop, and
    // may destroy the request. The getter must outlive its requests.
    virtual std::unique_ptr<HttpRequest> get(const HttpGet& request, Handler handler) = 0;

    // The factory's getter when one is set, else the network module's; when
    // the module cannot be loaded (one ERROR logged), a getter whose every
    // request ends as not completed, as with no network.
    static std::unique_ptr<HttpGetter> create();
    // An empty factory brings the network module back.
    static void set_factory(Factory factory);
    // The getter that answers every request as not completed.
    static std::unique_ptr<HttpGetter> unreachable();
    // Where the network module is (logged once), or empty (with one ERROR logged).
    static QString module_location();
};

}  // namespace core
