// The one way into the network module: core/http_getter.cpp in the game looks
// it up by platform::net_api::ENTRY.
#include "net/qt_http_getter.h"
#include "platform/net_module_api.h"

namespace {

class QtNetModule final : public platform::net_api::Module {
public:
    std::unique_ptr<platform::net_api::HttpGetter> make_http_getter() override {
        return std::make_unique<QtHttpGetter>();
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT platform::net_api::Module* zel_net_module_v1() {
    static QtNetModule module;
    return &module;
}
