#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where the update check asks, and how careful it is with the answers. The
// hosts and the storefront target are not code: they come from a small JSON
// file of the packaged content, `assets/config/update_check.json`, whose
// members another file (--update-hosts FILE or ZEL_UPDATE_HOSTS) can replace,
// so tests and forks point the check elsewhere.
//
// Both answers are outside input. A host must be an https origin; plain http
// is accepted only for a loopback address written as a number (127.0.0.1,
// ::1), which is what the tests serve on. A settings file that breaks this
// turns the check off (logged), it never downgrades it.
struct UpdateSettings {
    // Origins, "https://host[:port]" without a path.
    QString storefront_host;
    QString override_host;
    // "account/product" of the storefront.
    QString target;
    // The system's storefront channel; empty means no request at all.
    QString channel;
    // The banner's link until the override document names another (https only;
    // empty hides the link button).
    QString download_page;
    // Whole time one request may take, in seconds, before it counts as not completed.
    double transfer_timeout = 10.0;
    // An answer larger than this is cut off and treated as a failed answer.
    qint64 max_body_bytes = 64 * 1024;
    // False when a host setting is unsafe or missing; then nothing is requested.
    bool usable = false;

    QUrl storefront_query() const;
    QUrl override_document() const;
};

namespace core::update_check_settings {

inline constexpr auto PACKAGED_FILE = "asset://assets/config/update_check.json";
inline constexpr auto HOSTS_ENV = "ZEL_UPDATE_HOSTS";

// "android", "windows", "mac"; empty on every other system.
QString system_channel();

// The command line's --update-hosts FILE and --update-channel NAME (either may
// be empty: the environment variable, and the system's channel, apply then).
void configure(const QString& hosts_file, const QString& channel);

// The packaged settings, with the replacing file's members over them and the
// channel of this run. Problems are logged on standard output.
UpdateSettings current();

// `packaged` and `replacing` are the two files' bytes (`replacing` may be empty).
UpdateSettings parse(const QByteArray& packaged, const QByteArray& replacing, const QString& channel);

// An address the check may talk to (also the target of a redirect): https, or
// http on a numeric loopback address; never with a user name or password.
bool is_allowed_url(const QUrl& url);
// A link the banner may show: a well-formed https:// URL with a host.
bool is_https_link(const QString& link);

}  // namespace core::update_check_settings
