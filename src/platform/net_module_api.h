#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

// What the network module (libzel-net.so) and the game share. The module is
// built against this header alone: every type here is defined in it, down to
// the destructors, so the module takes no symbol from the program that loads
// it and no list of names has to be kept for the linker. The module needs
// nothing of the game, so its entry takes no host.
//
// The module offers one C function, named by ENTRY, that returns its Module;
// the version in the name keeps a module built against an older form of this
// header from being taken for a current one.
namespace platform::net_api {

inline constexpr char ENTRY[] = "zel_net_module_v1";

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
    virtual ~HttpRequest() = default;
};

// HTTP GET for the update check.
class HttpGetter {
public:
    using Handler = std::function<void(const HttpAnswer&)>;

    HttpGetter() = default;
    HttpGetter(const HttpGetter&) = delete;
    HttpGetter& operator=(const HttpGetter&) = delete;
    virtual ~HttpGetter() = default;

    // Starts the request; `handler` is called once, from the event loop, and
    // may destroy the request. The getter must outlive its requests.
    virtual std::unique_ptr<HttpRequest> get(const HttpGet& request, Handler handler) = 0;
};

// The module itself; it lives as long as the process.
class Module {
public:
    virtual std::unique_ptr<HttpGetter> make_http_getter() = 0;

protected:
    ~Module() = default;
};

using Entry = Module* (*)();

}  // namespace platform::net_api
