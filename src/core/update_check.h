#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "core/http_getter.h"
#include "core/update_check_settings.h"
#include "core/save/save_layout.h"

// The logic behind the home screen's update banner: asks the storefront for
// the latest build of this system's channel and fetches the override
// document, both at once, and decides what the banner shows. A good
// storefront answer is remembered in `save_info`; for ten minutes after it the
// remembered version is used and nothing is requested.
//
// Only two things of an answer ever leave this class: a version text of three
// plain numbers and an https link. Everything else is logged (escaped) and
// dropped. Every log line goes to standard output.
//
// The requests go through a core::HttpGetter made with the first live check;
// without the network module both requests fail as with no network.
class UpdateCheck : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 THROTTLE_SECONDS = 600;
    static inline const QString SAVE_INFO = core::save_layout::SAVE_INFO;
    static inline const QString LAST_CHECK_TIME = QStringLiteral("last_update_check_time");
    static inline const QString LAST_CHECK_SEMVER = QStringLiteral("last_update_check_semver");

    // `own_version` is the game's version text ("0.29.4 [abc1234]"); only its
    // part before the first blank counts.
    explicit UpdateCheck(UpdateSettings settings, const QString& own_version, QObject* parent = nullptr);
    ~UpdateCheck() override;

    void update_check();
    void handle_version(const QString& latest_semver);
    // Compares the first three dot-separated parts as numbers; parts after the
    // third are ignored. A part that is not 1 to 9 digits makes the answer false.
    static bool is_version_newer(const QString& version_to_check, const QString& current_version);
    // Exactly three dot-separated parts of 1 to 9 digits each, or nothing.
    static std::optional<std::array<int, 3>> parse_version(const QString& text);

    // What the banner shows: hidden until a newer version or the override turns it on.
    bool banner_visible() const { return _banner_visible; }
    // The newer version for "Update available! (%s)"; empty for plain "Update available!".
    const QString& banner_version() const { return _banner_version; }
    // An https link or empty.
    const QString& banner_link() const { return _banner_link; }

    bool storefront_in_flight() const { return _storefront != nullptr; }
    bool override_in_flight() const { return _override != nullptr; }

signals:
    void update_check_finished();
    void update_check_failed();
    void banner_changed();

private:
    using Answer = core::HttpAnswer;
    using AnswerHandler = void (UpdateCheck::*)(const Answer&);

    // Starts the request into `slot`, which is empty again when its answer is handled.
    void _get(std::unique_ptr<core::HttpRequest>& slot, const QUrl& url, AnswerHandler handler);
    void _on_storefront_answer(const Answer& answer);
    void _on_override_answer(const Answer& answer);
    void _report_bad_storefront_answer(const Answer& answer);
    void _show_banner(const QString& version, const QString& link);

    UpdateSettings _settings;
    QString _own_version;
    // Before the requests, which must end before it.
    std::unique_ptr<core::HttpGetter> _getter;
    std::unique_ptr<core::HttpRequest> _storefront;
    std::unique_ptr<core::HttpRequest> _override;
    bool _banner_visible = false;
    QString _banner_version;
    QString _banner_link;
};
