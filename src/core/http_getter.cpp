#include "core/http_getter.h"

#include "platform/module_loader.h"

#include <QCoreApplication>
#include <QTimer>

namespace core {
namespace {

HttpGetter::Factory& factory() {
    static HttpGetter::Factory f;
    return f;
}

platform::ModuleLoader& module() {
    static platform::ModuleLoader loader(QStringLiteral("network"), QStringLiteral("libzel-net.so"),
                                         {"zel_net_make_http_getter"}, QStringLiteral("the update check will not run"));
    return loader;
}

using MakeGetter = HttpGetter* (*)();

// Shared by a request and its queued answer, so the answer reaches no one
// once the request is gone.
struct Pending {
    HttpGetter::Handler handler;
};

class UnreachableRequest : public HttpRequest {
public:
    explicit UnreachableRequest(std::shared_ptr<Pending> pending) : _pending(std::move(pending)) {}
    ~UnreachableRequest() override { _pending->handler = nullptr; }

private:
    std::shared_ptr<Pending> _pending;
};

class UnreachableGetter : public HttpGetter {
public:
    std::unique_ptr<HttpRequest> get(const HttpGet& request, Handler handler) override {
        (void)request;
        auto pending = std::make_shared<Pending>(Pending{std::move(handler)});
        QTimer::singleShot(0, QCoreApplication::instance(), [weak = std::weak_ptr<Pending>(pending)] {
            const std::shared_ptr<Pending> still = weak.lock();
            if (!still || !still->handler)
                return;
            const Handler call = std::exchange(still->handler, nullptr);
            call(HttpAnswer{});
        });
        return std::make_unique<UnreachableRequest>(pending);
    }
};

}  // namespace

HttpRequest::~HttpRequest() = default;

HttpGetter::~HttpGetter() = default;

std::unique_ptr<HttpGetter> HttpGetter::create() {
    if (factory())
        return factory()();
    const QList<QFunctionPointer>& entries = module().entries();
    if (!entries.isEmpty())
        return std::unique_ptr<HttpGetter>(reinterpret_cast<MakeGetter>(entries[0])());
    return unreachable();
}

void HttpGetter::set_factory(Factory f) {
    factory() = std::move(f);
}

std::unique_ptr<HttpGetter> HttpGetter::unreachable() {
    return std::make_unique<UnreachableGetter>();
}

QString HttpGetter::module_location() {
    return module().location();
}

}  // namespace core
