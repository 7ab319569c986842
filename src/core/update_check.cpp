/*
 * Finds out whether a newer version exists and raises a banner with a link to it. Within the
 * throttle time the last saved version is compared again without any request; otherwise two
 * requests run side by side and may answer in either order. The storefront answer is validated,
 * saved with its time and compared with the own version. The override answer can cancel a
 * storefront request still running, or replace the banner it led to, with a link of its own. A
 * failed or refused answer saves nothing, so the next call asks again.
 */
#include "core/update_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "core/store/kv_store.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace {

constexpr int MAX_VERSION_DIGITS = 9;  // 999999999 still fits an int
constexpr int MAX_REDIRECTS = 5;

qint64 now_seconds() {
    return static_cast<qint64>(std::floor(platform::clock::unix_time()));
}

// A stored time is whatever the file says; anything that is no sane number
// counts as never checked instead of overflowing the subtraction.
qint64 whole_seconds(const QJsonValue& value) {
    if (!value.isDouble())
        return 0;
    const double seconds = value.toDouble();
    // Within this limit the cast to qint64 is exact enough and subtracting from the present time
    // cannot overflow. A key never written arrives as null and gives 0, which lies far enough back
    // for a new check.
    constexpr double LIMIT = 9007199254740992.0;  // 2^53
    if (!std::isfinite(seconds) || seconds > LIMIT || seconds < -LIMIT)
        return 0;
    return static_cast<qint64>(seconds);
}

// A value that is not a string still becomes text here; a number such as 1.2 then fails
// parse_version, which wants three parts.
QString stored_text(const QJsonValue& value) {
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// One part of a version: 1 to 9 ASCII digits.
std::optional<int> version_part(QStringView part) {
    // The length limit comes first because the loop below has no overflow check of its own.
    if (part.isEmpty() || part.size() > MAX_VERSION_DIGITS)
        return std::nullopt;
    int value = 0;
    for (const QChar c : part) {
        // Compares with ASCII digits instead of asking isDigit, which would also accept digits of
        // other scripts. Signs and spaces fail here too, while leading zeros pass: "007" gives 7.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The first three dot-separated parts as numbers; with `exactly`, there may be no more.
std::optional<std::array<int, 3>> first_three_parts(const QString& text, bool exactly) {
    const QList<QStringView> parts = QStringView(text).split(QLatin1Char('.'));
    if (parts.size() < 3 || (exactly && parts.size() != 3))
        return std::nullopt;
    std::array<int, 3> numbers{};
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::optional<int> part = version_part(parts[static_cast<qsizetype>(i)]);
        if (!part)
            return std::nullopt;
        numbers[i] = *part;
    }
    return numbers;
}

// Outside text on its way into the log: one line, no terminal control codes.
QString escaped(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Two is the least number of hex digits, not the most: a line feed becomes \x0a, a line
        // separator \x2028. Backslashes already in the text stay as they are, so the result is for
        // reading and cannot be turned back.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

// Truthiness of the override's switch: false, 0, "", null, [] and {} are off.
bool counts_as_true(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool();
        case QJsonValue::Double:
            return value.toDouble() != 0.0;
        // Any text with a character in it is on, even "false" or "0".
        case QJsonValue::String:
            return !value.toString().isEmpty();
        case QJsonValue::Array:
            return !value.toArray().isEmpty();
        case QJsonValue::Object:
            return !value.toObject().isEmpty();
        default:
            return false;
    }
}

}  // namespace

UpdateCheck::UpdateCheck(UpdateSettings settings, const QString& own_version, QObject* parent)
    : QObject(parent), _settings(std::move(settings)), _own_version(own_version) {}

// The requests end, unanswered, before the getter goes.
UpdateCheck::~UpdateCheck() = default;

std::optional<std::array<int, 3>> UpdateCheck::parse_version(const QString& text) {
    return first_three_parts(text, true);
}

bool UpdateCheck::is_version_newer(const QString& version_to_check, const QString& current_version) {
    // Both are read whole before comparing: "1.x.0" is no version, not a newer one.
    const auto check = first_three_parts(version_to_check, false);
    // Arrays compare part by part from the left, as numbers: 1.10.0 is newer than 1.9.5, which a
    // text comparison would get wrong. Equal versions are not newer.
    const auto current = first_three_parts(current_version, false);
    return check && current && *check > *current;
}

void UpdateCheck::update_check() {
    KVStore save_info(SAVE_INFO);
    const qint64 last_check = whole_seconds(save_info.read(LAST_CHECK_TIME));
    const qint64 now = now_seconds();
    // The throttle comes before the look at the settings, so a saved version is still compared
    // when no request could be made.
    if (now - last_check < THROTTLE_SECONDS) {
        platform::log::info(QStringLiteral("Skipping live update check (last checked less than 10 minutes ago)."));
        if (save_info.exists(LAST_CHECK_SEMVER)) {
            platform::log::info(QStringLiteral("using previously saved semver to do update check"));
            handle_version(stored_text(save_info.read(LAST_CHECK_SEMVER)));
        } else {
            platform::log::info(QStringLiteral("no previously saved semver found to do update check, SKIPPING!"));
            emit update_check_finished();
        }
        return;
    }
    // Leaves without a signal, as does the return below for a check under way.
    if (_settings.channel.isEmpty() || !_settings.usable)
        return;
    if (_storefront || _override)
        return;  // a check is already under way
    if (!_getter)
        _getter = core::http_getter::create();
    _get(_storefront, _settings.storefront_query(), &UpdateCheck::_on_storefront_answer);
    _get(_override, _settings.override_document(), &UpdateCheck::_on_override_answer);
}

void UpdateCheck::handle_version(const QString& latest_semver) {
    // Drops what follows the first space, so "1.4.2 beta" is compared as 1.4.2.
    const QString own_version = _own_version.section(QLatin1Char(' '), 0, 0);
    // Only a plain three-number version may reach the label.
    if (parse_version(latest_semver) && is_version_newer(latest_semver, own_version)) {
        platform::log::info(QStringLiteral("latest available version is greater than current version! (%1 > %2)")
                                .arg(latest_semver, own_version));
        platform::log::write(platform::log::Stream::Out, QStringLiteral("      showing update notice"));
        // A link from an earlier banner is kept, so one set by the override is not replaced by the
        // download page.
        _show_banner(latest_semver, _banner_link.isEmpty() ? _settings.download_page : _banner_link);
    }
    emit update_check_finished();
}

// `slot` must be a member of this object: the callback holds a reference to it long after this
// call returns. A filled slot marks a running request, which is what update_check tests.
void UpdateCheck::_get(std::unique_ptr<core::HttpRequest>& slot, const QUrl& url, AnswerHandler handler) {
    core::HttpGet request;
    request.url = url;
    request.max_body_bytes = _settings.max_body_bytes;
    request.timeout_seconds = _settings.transfer_timeout;
    request.max_redirects = MAX_REDIRECTS;
    // Asked about redirect targets, so that an answer cannot lead the request on to an address the
    // settings do not allow.
    request.may_follow = [](const QUrl& target) {
        if (core::update_check_settings::is_allowed_url(target))
            return true;
        platform::log::warning_to_stdout(
            QStringLiteral("update check answer redirects to an address that is not https, not followed"));
        return false;
    };
    slot = _getter->get(request, [this, &slot, handler](const Answer& answer) {
        slot.reset();
        (this->*handler)(answer);
    });
}

void UpdateCheck::_on_storefront_answer(const Answer& answer) {
    // A request that did not complete ends with the log line alone; update_check_failed is kept
    // for answers that arrived but cannot be used.
    if (!answer.completed) {
        platform::log::error_to_stdout(QStringLiteral("Config itch update check request failed"));
        return;
    }
    // A body that is not JSON gives a null document with an empty object, so the lookups below
    // need no check before them.
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    const QJsonObject result = document.object();
    const QJsonValue latest = result.value(QStringLiteral("latest"));
    // The status code is not tested, only logged: an HTML error page fails as no object. An
    // "error" key outweighs a version beside it, and "2.1" is refused for having two parts.
    if (answer.oversized || !document.isObject() || result.contains(QStringLiteral("error")) || !latest.isString() ||
        !parse_version(latest.toString())) {
        _report_bad_storefront_answer(answer);
        emit update_check_failed();
        return;
    }
    KVStore save_info(SAVE_INFO);
    // Each write saves the whole file. Should the program stop between the two, the new time
    // stands beside an older version or none, and update_check handles the latter by testing for
    // the key.
    save_info.write(LAST_CHECK_TIME, static_cast<double>(now_seconds()));
    save_info.write(LAST_CHECK_SEMVER, latest.toString());
    handle_version(latest.toString());
}

void UpdateCheck::_report_bad_storefront_answer(const Answer& answer) {
    QStringList headers;
    for (const auto& header : answer.headers)
        headers << QString::fromUtf8(header.first) + QStringLiteral(": ") + QString::fromUtf8(header.second);
    const QString body = answer.oversized
                             ? QStringLiteral("(more than %1 bytes, not read)").arg(_settings.max_body_bytes)
                             : QString::fromUtf8(answer.body);
    platform::log::warning_to_stdout(QStringLiteral("Error in update check!"));
    platform::log::write(
        platform::log::Stream::Out,
        QStringLiteral("         result: %1 ; response code: %2").arg(answer.error).arg(answer.status));
    platform::log::write(platform::log::Stream::Out,
                         QStringLiteral("         headers: ") + escaped(headers.join(QStringLiteral(", "))));
    platform::log::write(platform::log::Stream::Out, QStringLiteral("         body: ") + escaped(body));
}

void UpdateCheck::_on_override_answer(const Answer& answer) {
    if (!answer.completed) {
        platform::log::error_to_stdout(QStringLiteral("Config page check request failed"));
        return;
    }
    if (answer.oversized) {
        platform::log::warning_to_stdout(QStringLiteral("Config Page check answer is larger than %1 bytes, ignoring it")
                                             .arg(_settings.max_body_bytes));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    if (!document.isObject()) {
        platform::log::warning_to_stdout(QStringLiteral("Error Config Page check, JSON is empty!"));
        return;
    }
    const QJsonObject config = document.object();
    if (!config.contains(QStringLiteral("overwrite"))) {
        platform::log::warning_to_stdout(QStringLiteral("Config Page check JSON does not have overwrite key"));
        return;
    }
    if (!counts_as_true(config.value(QStringLiteral("overwrite")))) {
        platform::log::info(QStringLiteral("config page does not overwrite update check"));
        return;
    }
    // Like the returns above, this leaves the storefront request running, so its answer still
    // decides about the banner.
    if (!config.contains(QStringLiteral("download-url")))
        return;
    const QJsonValue url = config.value(QStringLiteral("download-url"));
    if (!url.isString() || !core::update_check_settings::is_https_link(url.toString())) {
        platform::log::warning_to_stdout(
            QStringLiteral("Config Page check download-url is not an https link, ignoring it"));
        return;
    }
    platform::log::info(QStringLiteral("overwriting update check and showing banner!"));
    // Cancelled, its answer is never handled, so nothing reaches save_info.
    _storefront.reset();
    // The override names a link but no version, so the banner's version is cleared, even one the
    // storefront answer had just set.
    _show_banner(QString(), url.toString());
    emit update_check_finished();
}

void UpdateCheck::_show_banner(const QString& version, const QString& link) {
    // All three fields are set before the signal, so a listener never sees a new version with an
    // old link.
    _banner_visible = true;
    _banner_version = version;
    _banner_link = link;
    emit banner_changed();
}
