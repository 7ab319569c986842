#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/chat_app_global.h"
#include "core/http_getter.h"
#include "core/save/archives.h"
#include "core/save/backup_manager.h"
#include "core/locale/util_locale.h"
#include "core/save/save_lock.h"
#include "core/services.h"
#include "core/update_check_settings.h"
#include "platform/dev_build.h"
#include "platform/first_frame.h"
#include "platform/frame_stats.h"
#include "platform/timed_application.h"
#include "platform/font_config.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/resource_loader.h"
#include "platform/save_files.h"
#include "platform/scene_tree.h"
#include "platform/screen_navigator.h"
#include "platform/verbose.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/gallery/media_module.h"
#include "ui/locale/locale_font.h"
#include "ui/locale/user_locale.h"
#include "ui/locale/locale_select.h"
#include "platform/translation_server.h"
#include "ui/scene_paths.h"
#include "ui/settings/settings_app.h"
#include "ui/sound_cues.h"
#include "platform/termination_signals.h"
#include "ui/shell/already_running_screen.h"
#include "ui/shell/game_routes.h"
#include "ui/shell/save_failure_notice.h"
#include "ui/shell/start_zel_phone.h"
#include "ui/shell/theme_scaler.h"
#include "ui/shell/window_resizer.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

#include <future>
#include <optional>
#include <memory>

namespace {

// The story folder given has no roster the game can read.
constexpr int STORY_UNREADABLE_EXIT_CODE = 4;

// --open: go straight on from the start screen, for screenshots and checks.
void open_after_start(platform::SceneTree& window, Services& services, const QString& what) {
    QTimer::singleShot(200, &window, [&window, &services, what] {
        if (what == QLatin1String("language")) {
            locale_select::open(services);
            return;
        }
        platform::Navigator& navigator = services.navigator();
        if (what == QLatin1String("home"))
            navigator.open(ui::scene_paths::MAIN_GAME);
        else if (what == QLatin1String("contacts"))
            navigator.open(ui::scene_paths::CHAT_APP_CONTACTS);
        else
            navigator.open(what);
    });
}

// The navigator over the window, lent to the services while it lives: the
// screens the window frees when it goes find none, rather than a freed one.
class WindowNavigator {
public:
    WindowNavigator(platform::SceneTree& window, Services& services) : _navigator(window), _services(services) {
        ui::game_routes::add_to(_navigator, services);
        services.set_navigator(&_navigator);
    }
    ~WindowNavigator() { _services.set_navigator(nullptr); }
    WindowNavigator(const WindowNavigator&) = delete;
    WindowNavigator& operator=(const WindowNavigator&) = delete;

private:
    platform::ScreenNavigator _navigator;
    Services& _services;
};

// A second game on a save that another one holds: it says so on the phone's
// screen and quits when the player leaves, having written nothing. Its log
// goes to the terminal only: the log file and its older runs are the running
// game's.
int run_notice(bool quit_after_first_frame, const QImage& icon, AlreadyRunningScreen::Notice notice) {
    SettingsApp::apply_text_size();
    const AlreadyRunningScreen::Choices choices = AlreadyRunningScreen::read_choices();
    util_locale::check_and_load_current_locale(choices.locale);
    platform::SceneTree window;
    window.setWindowTitle(QStringLiteral("ZEL Phone"));
    if (quit_after_first_frame)
        platform::watch_first_frame(&window, true);
    window_resizer resizer(&window);
    ThemeScaler scaler(&window);
    ui::locale_font::apply_theme_and_font(platform::TranslationServer::instance().locale());
    platform::close_window_on_termination_signals(&window);
    window.show_with(new AlreadyRunningScreen(choices.wallpaper, window.viewport(), notice));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    QApplication::exec();
    return notice == AlreadyRunningScreen::Notice::AlreadyRunning ? SaveLock::IN_USE_EXIT_CODE
                                                                  : STORY_UNREADABLE_EXIT_CODE;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Read while Qt connects to the display; the first font registered waits for it.
    platform::font_config::start_loading();
    platform::TimedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zel-phone"));
    QApplication::setOrganizationName(QStringLiteral("zel-phone"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZEL Phone"));
    QApplication::setDesktopFileName(QStringLiteral("zel-phone"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ZEL Phone, a story told on a phone."));
    parser.addHelpOption();
    const QCommandLineOption user_data(
        {QStringLiteral("user-data-dir")},
        QStringLiteral("Keep the save in <dir> (default: ZEL_USER_DATA or the system's app data folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption asset_root(
        {QStringLiteral("asset-root")},
        QStringLiteral("Read packaged content from <dir> (default: ZEL_ASSET_ROOT or the installed content)."),
        QStringLiteral("dir"));
    const QCommandLineOption downloads(
        {QStringLiteral("downloads-dir")},
        QStringLiteral("Save pictures, backups and log archives into <dir> (default: ZEL_DOWNLOADS_DIR or the "
                       "system's downloads folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption dev({QStringLiteral("dev")}, QStringLiteral("Run as a developer build."));
    const QCommandLineOption open(
        {QStringLiteral("open")},
        QStringLiteral("Right after start-up, open <screen>: home, contacts, language or a screen's asset path."),
        QStringLiteral("screen"));
    const QCommandLineOption open_chat(
        {QStringLiteral("open-chat")},
        QStringLiteral("Developer aid: open the conversation of the roster chat <name> instead of the lock screen."),
        QStringLiteral("name"));
    const QCommandLineOption first_frame(
        {QStringLiteral("quit-after-first-frame")},
        QStringLiteral("Log when the first frame is painted and quit (for start-up measurements)."));
    const QCommandLineOption frame_stats(
        {QStringLiteral("frame-stats")},
        QStringLiteral("Write every frame's time and the longest stalls to <file> when the game ends (for "
                       "measurements)."),
        QStringLiteral("file"));
    const QCommandLineOption verbose({QStringLiteral("verbose")},
                                     QStringLiteral("Log more detail (contact list changes and the like)."));
    const QCommandLineOption update_hosts(
        {QStringLiteral("update-hosts")},
        QStringLiteral(
            "Read the update check's hosts from <file> (default: ZEL_UPDATE_HOSTS or the packaged settings)."),
        QStringLiteral("file"));
    const QCommandLineOption update_channel(
        {QStringLiteral("update-channel")},
        QStringLiteral("Ask the storefront about channel <name> (default: the system's; none on Linux)."),
        QStringLiteral("name"));
    parser.addOptions({user_data, asset_root, downloads, dev, verbose, open, open_chat, first_frame});
    parser.addOptions({update_hosts, update_channel, frame_stats});
    parser.process(app);

    if (parser.isSet(dev))
        platform::set_dev_build(true);
    if (parser.isSet(verbose))
        platform::set_verbose(true);
    platform::paths::init(parser.value(user_data), parser.value(asset_root), parser.value(downloads));
    core::update_check_settings::configure(parser.value(update_hosts), parser.value(update_channel));
    // Every language shows the default font's names in the picker and falls
    // back to the emoji font: both load while the save is read and the window made.
    ui::locale_font::start_loading({util_locale::DEFAULT_FONT, ui::locale_font::EMOJI_FONT});
    // Decoded while the window is made, and given to it once it is shown.
    std::future<QImage> window_icon = std::async(std::launch::async, [] {
        // Read as the PNG it is: asked to guess, the reader loads every image
        // plugin there is, to hear whether one of them claims ".png" first.
        QImageReader icon(platform::paths::resolve_asset(QStringLiteral("asset://assets/images/icons/zel-phone.png")),
                          "png");
        icon.setAutoDetectImageFormat(false);
        return icon.read();
    });
    // One game per save, taken before anything of the folder is read or written.
    SaveLock save_lock(platform::paths::user_data_root());
    if (save_lock.acquire() == SaveLock::State::HeldElsewhere) {
        platform::log::error(QStringLiteral("ZEL Phone is already running with this save (") +
                             platform::paths::user_data_root() + QStringLiteral(", held by ") +
                             save_lock.describe_holder() + QStringLiteral("); not starting a second game on it"));
        return run_notice(parser.isSet(first_frame), window_icon.get(), AlreadyRunningScreen::Notice::AlreadyRunning);
    }
    if (!platform::log::open_file(platform::paths::user_data_root()))
        platform::log::warning(QStringLiteral("couldn't open the log file under ") + platform::paths::user_data_root());

    platform::log::info(QStringLiteral("ZEL Phone starting, user data in ") + platform::paths::user_data_root() +
                        QStringLiteral(", assets from ") + platform::paths::asset_root());
    if (save_lock.state() == SaveLock::State::Unguarded)
        platform::log::warning(QStringLiteral("couldn't lock the save folder (") + save_lock.problem() +
                               QStringLiteral("); nothing keeps a second game off it"));
    // A story whose roster cannot be read would start an empty phone and could
    // rewrite the contact list with nobody in it: refuse it before the save is read.
    if (!ChatAppConstants::roster_file().readable) {
        const int refused =
            run_notice(parser.isSet(first_frame), window_icon.get(), AlreadyRunningScreen::Notice::StoryUnreadable);
        platform::log::close_file();
        save_lock.release();
        return refused;
    }
    // What a killed write left behind is no save file; clear it before anything reads the folders.
    platform::save_files::remove_stale_temp_files();
    // Nor is half a restore or half an archive: the save is whole again before
    // the settings and the services read it.
    BackupManager::clean_up_after_interruptions();
    // Only the factor yet: the style sheet is applied once the window's scale is known too.
    SettingsApp::apply_text_size();
    // Messenger, gallery and background loader, before the first screen.
    auto started = std::make_unique<StartedServices>();
    Services& services = started->services();

    int code = 0;
    // Made before the window and gone after it, so every frame of the run counts.
    std::optional<platform::FrameStats> frames;
    if (parser.isSet(frame_stats)) {
        frames.emplace(parser.value(frame_stats), platform::ms_since_process_start());
        app.set_frame_stats(&*frames);
    }
    {
        platform::SceneTree window;
        window.setWindowTitle(QStringLiteral("ZEL Phone"));
        WindowNavigator navigator(window, services);
        if (parser.isSet(first_frame))
            platform::watch_first_frame(&window, true);
        // Lives as long as the window, so the aspect lock holds for the whole run.
        // Made before the window is shown, so it opens at its size for this desktop.
        window_resizer resizer(&window);
        ThemeScaler scaler(&window);
        // Once, at the scale the window opens at and before any screen is
        // made: a later style sheet repolishes every widget there is, and a
        // font registered after text has been laid out makes Qt list all
        // fonts again. The font is that of the language the lock screen is
        // about to load, which then finds both on already.
        ui::locale_font::apply_theme_and_font(
            util_locale::get_current_locale_checked(ui::user_locale::stored(services.chat_app_global)));
        // Stopped from a terminal, the game closes like its window: the open chat is saved.
        platform::close_window_on_termination_signals(&window);
        SaveFailureNotice notice;
        // The chats' sounds; they load the media stack only when the first one
        // plays, after the window's first frame.
        SoundCues sounds(&window);
        // The chat is opened on a checked save only: skipping the check would
        // leave no save_info, and the next ordinary start would wipe the save.
        bool save_usable = true;
        if (parser.isSet(open_chat)) {
            const Services::SaveStatus status = services.check_and_convert_save();
            save_usable = status == Services::SaveStatus::OK || status == Services::SaveStatus::CONVERT;
            if (!save_usable)
                platform::log::error(QStringLiteral("the save cannot be used; not opening chat ") +
                                     parser.value(open_chat).toLower());
        }
        if (parser.isSet(open_chat) && save_usable) {
            const QString chat = parser.value(open_chat).toLower();
            const QJsonObject* character = services.chat_app_global.chats_helper.get_character(chat);
            if (character) {
                // The lock screen is skipped, not the player's language.
                ui::user_locale::load(services.chat_app_global);
                ui::locale_font::apply_theme_and_font(platform::TranslationServer::instance().locale());
                auto* conversation = new ChatAppDM(services);
                conversation->initialize(chat, character->value(QStringLiteral("dialogue")).toString());
                window.show_with(conversation);
            } else {
                platform::log::error(QStringLiteral("no chat named ") + chat + QStringLiteral(" in the roster"));
                code = 2;
            }
        } else {
            // Started up (save checked, language and font set) before the window maps.
            window.show_with(new start_zel_phone(services, window.viewport()));
            if (parser.isSet(open))
                open_after_start(window, services, parser.value(open));
        }
        // Told in the log from the start, though the module loads only with the
        // first clip: a missing one shows before a player misses a clip.
        media_module::location();
        core::http_getter::module_location();  // and the update check's network module
        core::archives::module_location();     // and the backups' module
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(window_icon.get())));
        if (code == 0)
            code = QApplication::exec();
    }  // the screens go (and save) before the services and the log close
    app.set_frame_stats(nullptr);
    frames.reset();
    // The last chat was saved on the save worker; it is on disk before the game ends.
    platform::save_files::wait_for_background_writes();
    // A picture still decoding must not run on into the application's teardown.
    platform::ResourceLoader::instance().wait_for_workers();
    started.reset();
    platform::log::info(QStringLiteral("ZEL Phone closed"));
    platform::log::close_file();
    // Last: the next game may rotate the log only once this one has closed it.
    save_lock.release();
    return code;
}
