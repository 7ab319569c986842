#pragma once

#include "platform/net_module_api.h"

#include <QNetworkAccessManager>

// An HTTP getter on one QNetworkAccessManager. Every request is careful
// the same way: redirects only as the request allows them and at most as
// many as it says, a body past the size limit not read (announced or not),
// and the whole transfer within its time-out.
class QtHttpGetter : public platform::net_api::HttpGetter {
public:
    std::unique_ptr<platform::net_api::HttpRequest> get(const platform::net_api::HttpGet& request,
                                                        Handler handler) override;

private:
    QNetworkAccessManager _network;
};
