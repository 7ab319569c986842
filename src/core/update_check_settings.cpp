/*
 * Turns two JSON texts and a channel name into the settings of one update check, and builds the
 * two request addresses from them. `current` picks the files and the channel, and `parse` lays the
 * replacing members over the packaged ones and tests the result. The command line's values wait in
 * one shared record, so `configure` has to run before `current` for them to count. Bad input never
 * stops the program: it is logged, and either a default stays or `usable` turns false.
 */
#include "core/update_check_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <cmath>

#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace core::update_check_settings {
namespace {

// A loopback address written as a number, as QUrl leaves a host: IPv4 in
// 127.0.0.0/8, IPv6 ::1 (with or without a zone) or an IPv4-mapped 127 one.
bool is_numeric_loopback(const QString& host) {
    // toLatin1 puts another character where it has no match, so a host that does not survive the
    // way there and back is refused.
    QByteArray text = host.toLatin1();
    if (QString::fromLatin1(text) != host)
        return false;
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    // inet_pton does not take a zone, so "::1%lo" is cut to "::1" first.
    if (const qsizetype zone = text.indexOf('%'); zone >= 0)
        text.truncate(zone);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

struct CommandLine {
    QString hosts_file;
    QString channel;
};

CommandLine& command_line() {
    static CommandLine values;
    return values;
}

// Empty bytes give an empty object without a warning, because having no replacing file is a normal
// case.
QJsonObject object_of(const QByteArray& bytes, const QString& what) {
    if (bytes.isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An array at the top parses without an error, hence the separate test for an object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        platform::log::warning_to_stdout(QStringLiteral("update check settings in ") + what +
                                         QStringLiteral(" are not a JSON object"));
        return {};
    }
    return document.object();
}

QByteArray read_or_warn(const QString& path) {
    QByteArray bytes;
    if (!platform::read_file(path, &bytes))
        platform::log::warning_to_stdout(QStringLiteral("couldn't read the update check settings ") + path);
    return bytes;
}

// An origin: an allowed address and nothing after the host and port.
bool is_origin(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    // `url_of` sets its own path, so a path in the setting would be lost without a word, while a
    // query or fragment would stay in the override document's address. A lone "/" does no harm.
    return is_allowed_url(url) && (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery() &&
           !url.hasFragment();
}

// QUrlQuery reads "%xx" in a value as already encoded and a server reads "+" as
// a blank; both are written out so the text arrives as it was given.
QString query_value(const QString& text) {
    // "%" has to go first, or the "%" of a fresh "%2B" would be escaped again. "a+b%" becomes
    // "a+b%25" and then "a%2Bb%25".
    return QString(text)
        .replace(QLatin1Char('%'), QStringLiteral("%25"))
        .replace(QLatin1Char('+'), QStringLiteral("%2B"));
}

QUrl url_of(const QString& origin, const QString& path) {
    QUrl url(origin, QUrl::StrictMode);
    url.setPath(path);
    return url;
}

}  // namespace
}  // namespace core::update_check_settings

// Builds an address whatever `usable` and `channel` say, so both must be tested before it is
// requested.
QUrl UpdateSettings::storefront_query() const {
    QUrl url = core::update_check_settings::url_of(storefront_host, QStringLiteral("/api/1/x/wharf/latest"));
    // Encoded, so a target or channel name can only ever be a value.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("target"), core::update_check_settings::query_value(target));
    query.addQueryItem(QStringLiteral("channel_name"), core::update_check_settings::query_value(channel));
    url.setQuery(query);
    return url;
}

QUrl UpdateSettings::override_document() const {
    return core::update_check_settings::url_of(override_host, QStringLiteral("/v1.json"));
}

namespace core::update_check_settings {

QString system_channel() {
#if defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("mac");
#else
    return {};
#endif
}

void configure(const QString& hosts_file, const QString& channel) {
    // Both values are replaced together, so an empty argument clears one set by an earlier call.
    command_line() = {hosts_file, channel};
}

UpdateSettings current() {
    const QByteArray packaged = read_or_warn(platform::paths::resolve_asset(QLatin1String(PACKAGED_FILE)));
    QString replacing_file = command_line().hosts_file;
    // The environment variable counts only when the command line named no file.
    if (replacing_file.isEmpty())
        replacing_file = qEnvironmentVariable(HOSTS_ENV);
    const QByteArray replacing = replacing_file.isEmpty() ? QByteArray() : read_or_warn(replacing_file);
    const QString channel = command_line().channel.isEmpty() ? system_channel() : command_line().channel;
    return parse(packaged, replacing, channel);
}

UpdateSettings parse(const QByteArray& packaged, const QByteArray& replacing, const QString& channel) {
    QJsonObject values = object_of(packaged, QStringLiteral("the packaged content"));
    const QJsonObject replaced = object_of(replacing, QStringLiteral("the replacing file"));
    // Members are replaced whole. A replacing null also wins: it reads as an empty text, and for a
    // host that turns the check off.
    for (auto it = replaced.begin(); it != replaced.end(); ++it)
        values.insert(it.key(), it.value());

    UpdateSettings settings;
    settings.storefront_host = values.value(QStringLiteral("storefront_api_host")).toString();
    settings.override_host = values.value(QStringLiteral("override_host")).toString();
    settings.target = values.value(QStringLiteral("target")).toString();
    settings.channel = channel;
    settings.download_page = values.value(QStringLiteral("download_page")).toString();
    // An empty page is a valid choice and is not logged.
    if (!settings.download_page.isEmpty() && !is_https_link(settings.download_page)) {
        platform::log::warning_to_stdout(
            QStringLiteral("update check download_page is not an https link, the banner shows none"));
        settings.download_page.clear();
    }
    const QJsonValue timeout = values.value(QStringLiteral("transfer_timeout_seconds"));
    if (!timeout.isUndefined()) {
        // Anything but a JSON number reads as -1 and fails the range, so the text "5" is refused
        // while 5 is taken. 0 is out and 600 is in; on failure the struct's default stays.
        const double seconds = timeout.toDouble(-1);
        if (std::isfinite(seconds) && seconds > 0 && seconds <= 600)
            settings.transfer_timeout = seconds;
        else
            platform::log::warning_to_stdout(
                QStringLiteral("update check transfer_timeout_seconds must be between 0 and 600, using 10"));
    }

    settings.usable = true;
    // One bad host turns off both requests, but the loop goes on so that the log names the other
    // one too.
    for (const QString* host : {&settings.storefront_host, &settings.override_host}) {
        if (!is_origin(*host)) {
            platform::log::warning_to_stdout(
                QStringLiteral("update check host \"") + *host +
                QStringLiteral("\" is not an https origin (nor a loopback one); the update check is off"));
            settings.usable = false;
        }
    }
    return settings;
}

bool is_allowed_url(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // Only a number: a name such as "localhost" could be made to resolve elsewhere.
    return is_numeric_loopback(url.host());
}

bool is_https_link(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && link.startsWith(QLatin1String("https://"));
}

}  // namespace core::update_check_settings
