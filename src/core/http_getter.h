#pragma once

#include "platform/net_module_api.h"

#include <functional>
#include <memory>

namespace core {

// The request, answer and getter types are the network module's interface
// (platform/net_module_api.h); the update check uses them under these names.
using HttpGet = platform::net_api::HttpGet;
using HttpAnswer = platform::net_api::HttpAnswer;
using HttpRequest = platform::net_api::HttpRequest;
using HttpGetter = platform::net_api::HttpGetter;

// HTTP GET for the update check. The game's getter runs on Qt Network from
// the network module (libzel-net.so), loaded when the first one is made, so
// Qt Network and the libraries it brings do not load before the first frame.
// Tests may put their own in its place.
namespace http_getter {

using Factory = std::function<std::unique_ptr<HttpGetter>()>;

// The factory's getter when one is set, else the network module's; when
// the module cannot be loaded (one ERROR logged), a getter whose every
// request ends as not completed, as with no network.
std::unique_ptr<HttpGetter> create();
// An empty factory brings the network module back.
void set_factory(Factory factory);
// The getter that answers every request as not completed.
std::unique_ptr<HttpGetter> unreachable();
// Where the network module is (logged once), or empty (with one ERROR logged).
QString module_location();

}  // namespace http_getter
}  // namespace core
