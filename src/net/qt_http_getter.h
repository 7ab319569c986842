#pragma once

#include "core/http_getter.h"

#include <QNetworkAccessManager>

// A core::HttpGetter on one QNetworkAccessManager. Every request is careful
// the same way: redirects only as the request allows them and at most as
// many as it says, a body past the size limit not read (announced or not),
// and the whole transfer within its time-out.
class QtHttpGetter : public core::HttpGetter {
public:
    std::unique_ptr<core::HttpRequest> get(const core::HttpGet& request, Handler handler) override;

private:
    QNetworkAccessManager _network;
};
