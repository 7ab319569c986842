// The way into the network module; core/http_getter.cpp in the game looks it
// up by this name.
#include "net/qt_http_getter.h"

extern "C" {

Q_DECL_EXPORT core::HttpGetter* zel_net_make_http_getter() {
    return new QtHttpGetter;
}
}
