/*
 * Decides where a getter comes from: the factory that was set, then the network module, then a
 * local getter that answers each request as not completed. The factory and the module loader are
 * function-local statics, built on first use and shared by the functions below.
 */
#include "core/http_getter.h"

#include "platform/module_loader.h"

#include <QCoreApplication>
#include <QTimer>

namespace core::http_getter {
namespace {

Factory& factory() {
    static Factory f;
    return f;
}

platform::ModuleLoader& module() {
    static platform::ModuleLoader loader(QStringLiteral("network"), QStringLiteral("libzel-net.so"),
                                         platform::net_api::ENTRY, QStringLiteral("the update check will not run"));
    return loader;
}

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
        // The zero timer answers from the event loop, so the handler runs after get has returned.
        // The weak pointer leaves the request as the owner of Pending.
        QTimer::singleShot(0, QCoreApplication::instance(), [weak = std::weak_ptr<Pending>(pending)] {
            const std::shared_ptr<Pending> still = weak.lock();
            if (!still || !still->handler)
                return;
            // Emptied before the call, so the handler may destroy its own request: the destructor
            // then clears the stored handler, not the one running.
            const Handler call = std::exchange(still->handler, nullptr);
            call(HttpAnswer{});
        });
        return std::make_unique<UnreachableRequest>(pending);
    }
};

}  // namespace

std::unique_ptr<HttpGetter> create() {
    if (factory())
        return factory()();
    if (const QFunctionPointer entry = module().entry()) {
        // Asked once; the module lives as long as the process.
        static platform::net_api::Module* const network = reinterpret_cast<platform::net_api::Entry>(entry)();
        // A null module is remembered too, and each later call falls through to the unreachable
        // getter.
        if (network)
            return network->make_http_getter();
    }
    return unreachable();
}

void set_factory(Factory f) {
    factory() = std::move(f);
}

std::unique_ptr<HttpGetter> unreachable() {
    return std::make_unique<UnreachableGetter>();
}

QString module_location() {
    return module().location();
}

}  // namespace core::http_getter
