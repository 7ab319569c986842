/*
 * Builds the home screen in one pass: wallpaper, status bar, update banner, date, a grid of app
 * icons and a dock. A single table of entries drives the icons, and each click runs a handler that
 * mostly just opens a route in the navigator. The icons start without text; the retranslation step
 * fills in labels and date, at the end of construction and again on a language change. The creator
 * app is the special case: while inactive it answers a tap with a shake and a note instead of
 * opening.
 */
#include "ui/shell/main_game.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include <iterator>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/util_dialogue.h"
#include "core/services.h"
#include "platform/clock.h"
#include "platform/dev_build.h"
#include "platform/translation_server.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/locale/locale_date.h"
#include "ui/locale/locale_launcher.h"
#include "ui/scene_paths.h"
#include "ui/shell/home_app_icon.h"
#include "ui/shell/open_link.h"
#include "ui/shell/phone_background_image.h"
#include "ui/phone_status_bar.h"
#include "ui/shell/update_banner.h"
#include "ui/theme.h"

#ifndef ZEL_COMMUNITY_LINK
// A build that defines no link gets an empty one, and the constructor then leaves the community
// icon out.
#define ZEL_COMMUNITY_LINK ""
#endif

namespace {

QString icon_path(const char* name) {
    return QStringLiteral("asset://assets/images/icons/") + QLatin1String(name) + QStringLiteral(".png");
}

}  // namespace

bool main_game::creator_app_active(const QList<QJsonObject>& contacts) {
    for (const QJsonObject& entry : contacts) {
        // Both conditions must hold for the same entry. A missing name or state reads as an empty
        // string, and an empty list gives false.
        if (util_dialogue::is_rosedrop_chat(entry.value(QStringLiteral("name")).toString()) &&
            entry.value(QStringLiteral("state")).toString() == QLatin1String("unlocked"))
            return true;
    }
    return false;
}

QString main_game::community_link() {
    return QStringLiteral(ZEL_COMMUNITY_LINK);
}

main_game::main_game(Services& services, QWidget* parent) : platform::Screen(parent), _services(services) {
    setObjectName(QStringLiteral("MainGame"));
    const QList<QJsonObject> contacts = _services.chat_app_global.chats_helper.state();
    // Set only here, so the icon's picture and the answer to a tap agree for as long as this
    // screen lives.
    _creator_app_active = creator_app_active(contacts);

    // Made before the content because later siblings stack on top: the wallpaper has to stay
    // underneath.
    _background = new phone_background_image(_services, this);
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* status_bar = new PhoneStatusBar(_content);
    column->addWidget(status_bar);
    // Refreshing with the status bar's minute keeps the date right when the screen stays open past
    // midnight.
    connect(status_bar, &PhoneStatusBar::minute_passed, this, [this] { _show_date(); });
    auto* banner_row = new QHBoxLayout;
    // Sizes go through _sizes instead of being set once, because changeEvent() asks it to apply
    // them again on a style change.
    _sizes.on_scale(
        [banner_row] { banner_row->setContentsMargins(ui::theme::px(14), ui::theme::px(6), ui::theme::px(14), 0); });
    banner_row->addWidget(new UpdateBanner(_content));
    column->addLayout(banner_row);

    auto* clock = new QLabel(_content);
    _date = clock;
    clock->setObjectName(QStringLiteral("HomeClock"));
    clock->setAlignment(Qt::AlignCenter);
    _sizes.set(clock, QStringLiteral("color: rgba(255,255,255,0.85); font-size: 15px; padding-top: 18px;"));
    column->addWidget(clock);

    auto* grid_holder = new QWidget(_content);
    auto* grid = new QGridLayout(grid_holder);
    _sizes.on_scale([grid] {
        using ui::theme::px;
        grid->setContentsMargins(px(18), px(28), px(18), 0);
        grid->setHorizontalSpacing(px(6));
        grid->setVerticalSpacing(px(22));
    });
    // Four equal columns, matching the division and remainder by 4 that place the icons below.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    column->addWidget(grid_holder);
    column->addStretch(1);

    // The dock: the apps a player reaches for most, on a frosted strip.
    auto* dock = new QWidget(_content);
    dock->setObjectName(QStringLiteral("Dock"));
    dock->setAttribute(Qt::WA_StyledBackground);
    _sizes.set(dock, QStringLiteral("QWidget#Dock { background: rgba(255,255,255,0.16); border-radius: 30px; }"));
    auto* dock_row = new QHBoxLayout(dock);
    auto* dock_holder = new QHBoxLayout;
    _sizes.on_scale([dock_row, dock_holder] {
        using ui::theme::px;
        dock_row->setContentsMargins(px(12), px(12), px(12), px(4));
        dock_holder->setContentsMargins(px(14), 0, px(14), px(18));
    });
    dock_holder->addWidget(dock);
    column->addLayout(dock_holder);

    struct Entry {
        const char* object_name;
        QString picture;
        void (main_game::*handler)();
    };
    // The order matters. The first DOCKED entries go into the dock, and the messenger must stay
    // first because the badge, the accessible name and the initial focus all use _icons.first().
    const Entry entries[] = {
        {"MessengerButton", icon_path("messenger"), &main_game::_on_messenger_pressed},
        {"GalleryButton", icon_path("gallery"), &main_game::_on_gallery_pressed},
        {"CreatorAppButton", _creator_app_active ? CREATOR_ICON_ACTIVE : CREATOR_ICON_INACTIVE,
         &main_game::_on_creator_app_pressed},
        {"SettingsButton", icon_path("settings"), &main_game::_on_settings_pressed},
        {"ResetButton", icon_path("reset"), &main_game::_on_reset_pressed},
        {"CreditsButton", icon_path("credits"), &main_game::_on_credits_pressed},
        {"CommunityButton", icon_path("community"), &main_game::_on_community_pressed},
        {"ExitButton", icon_path("exit"), &main_game::_on_exit_pressed},
    };
    constexpr int DOCKED = 3;  // messenger, gallery and the creator app
    int index = 0;
    for (const Entry& entry : entries) {
        // Without an address of the build the community icon has nowhere to go.
        if (entry.handler == &main_game::_on_community_pressed && community_link().isEmpty())
            continue;
        const bool docked = index < DOCKED;
        auto* button = new HomeAppIcon(entry.picture, QString(), docked ? dock : grid_holder);
        button->setObjectName(QLatin1String(entry.object_name));
        connect(button, &QAbstractButton::clicked, this, entry.handler);
        if (docked)
            dock_row->addWidget(button, 1, Qt::AlignHCenter);
        else
            grid->addWidget(button, (index - DOCKED) / 4, (index - DOCKED) % 4, Qt::AlignHCenter | Qt::AlignTop);
        _icons.append(button);
        // A skipped entry does not get here, so no hole is left in the grid. With the community
        // icon, exit has index 7 and cell 4, the start of the second row; without it, index 6 and
        // cell 3, the end of the first.
        ++index;
    }
    // Until the player picks a language, the launcher opens the picker itself.
    const int launcher_cell = index - DOCKED;
    auto* launcher = new locale_launcher(_services, grid_holder);
    grid->addWidget(launcher, launcher_cell / 4, launcher_cell % 4, Qt::AlignHCenter | Qt::AlignTop);
    // Tab walks the screen as the eye reads it: the grid row by row, then the dock.
    QList<QWidget*> order;
    for (int i = DOCKED; i < _icons.size(); ++i)
        order << _icons[i];
    order << launcher;
    for (int i = 0; i < DOCKED; ++i)
        order << _icons[i];
    // Each call puts the second widget right after the first, so the chain has to be linked from
    // front to back.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // The messenger's count: the chats with a line the player has not seen,
    // by the same rule as the contacts screen's dots.
    const QList<QJsonObject> listed = chat_app_contacts::listed_characters(contacts);
    // Must come before _retranslate(), which reads the badge for the messenger's accessible name.
    _icons.first()->set_badge(core::chat_activity::count_new(listed, core::chat_activity::shown_summaries(listed)));
    _retranslate();
}

void main_game::_retranslate() {
    using platform::tr_ctx;
    const std::pair<const char*, QString> labels[] = {
        {"MessengerButton", tr_ctx("Messenger", "home")}, {"GalleryButton", tr_ctx("Gallery", "home")},
        {"CreatorAppButton", tr_ctx("rosedrop", "home")}, {"SettingsButton", tr_ctx("Settings", "home")},
        {"ResetButton", tr_ctx("Reset", "home")},         {"CreditsButton", tr_ctx("Credits", "home")},
        {"CommunityButton", tr_ctx("Community", "home")}, {"ExitButton", tr_ctx("Exit", "home")},
    };
    // Matched by object name, not position, since the community icon may be absent. A label
    // without an icon is passed over.
    for (HomeAppIcon* icon : _icons)
        for (const auto& [name, label] : labels)
            if (icon->objectName() == QLatin1String(name))
                icon->setText(label);
    HomeAppIcon* messenger = _icons.first();
    // Uses the text set just above, so a badge of 3 reads as "Messenger, 3 new". At zero the empty
    // name clears an earlier one.
    messenger->setAccessibleName(messenger->badge() > 0 ? messenger->text() + QStringLiteral(", ") +
                                                              tr_ctx("%1 new", "home").arg(messenger->badge())
                                                        : QString());
    _show_date();
}

void main_game::on_screen_entered() {
    // Unless something over the screen (the language picker) already took it.
    const QWidget* focused = window()->focusWidget();
    // A focus widget that is hidden does not count as taken, or the keyboard would be left on
    // something the player cannot see.
    if (!_icons.isEmpty() && (!focused || focused == this || !focused->isVisible()))
        _icons.first()->setFocus(Qt::OtherFocusReason);
}

void main_game::_show_date() {
    _date->setText(ui::locale_date::weekday_and_day(platform::clock::now_local().date()));
}

void main_game::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    if (event->type() == QEvent::StyleChange)
        _sizes.reapply();
    platform::Screen::changeEvent(event);
}

void main_game::resizeEvent(QResizeEvent* event) {
    platform::Screen::resizeEvent(event);
    // Neither child is in a layout, so both are sized by hand to the same full area.
    _background->setGeometry(rect());
    _content->setGeometry(rect());
}

void main_game::_open(const QString& route) {
    _services.navigator().open(route);
}

void main_game::_on_messenger_pressed() {
    _open(ui::scene_paths::CHAT_APP_CONTACTS);
}
void main_game::_on_gallery_pressed() {
    _open(ui::scene_paths::GALLERY);
}
void main_game::_on_reset_pressed() {
    _open(ui::scene_paths::RESET);
}

void main_game::_on_creator_app_pressed() {
    // A development build opens the app even while its icon still shows the inactive picture.
    if (_creator_app_active || platform::is_dev_build()) {
        _open(ui::scene_paths::ROSEDROP_HOME);
        return;
    }
    _show_creator_app_locked();
}

void main_game::_show_creator_app_locked() {
    // A tap that does nothing reads as a broken phone: the icon shakes its
    // head and a note says what opens the app.
    QWidget* icon = findChild<QWidget*>(QStringLiteral("CreatorAppButton"));
    // _shake turns null once the animation deletes itself. Starting a second one during the first
    // would record a displaced position as home.
    if (icon && !_shake) {
        auto* shake = new QVariantAnimation(this);
        _shake = shake;
        const QPoint home = icon->pos();
        shake->setDuration(platform::clock::timer_ms(0.36));
        shake->setStartValue(0.0);
        shake->setEndValue(1.0);
        connect(shake, &QVariantAnimation::valueChanged, icon, [icon, home](const QVariant& value) {
            const double t = value.toDouble();
            // Three full swings that fade to nothing. With px(8) equal to 8, t = 1/12 gives 1 *
            // 11/12 * 8, about 7.3, cut to 7 pixels.
            const double offset = std::sin(t * 3.14159265 * 6) * (1.0 - t) * ui::theme::px(8);
            icon->move(home + QPoint(static_cast<int>(offset), 0));
        });
        connect(shake, &QVariantAnimation::finished, icon, [icon, home] { icon->move(home); });
        shake->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Made at the first locked tap and reused afterwards.
    if (!_toast) {
        _toast = new QLabel(_content);
        _toast->setObjectName(QStringLiteral("HomeToast"));
        _toast->setAlignment(Qt::AlignCenter);
        _toast->setWordWrap(true);
    }
    _toast->setText(platform::tr_ctx("Chat with your friends to discover creators first.", "home"));
    const int margin = ui::theme::px(36);
    const int width = _content->width() - 2 * margin;
    // The width is fixed before adjustSize() because the wrapped text's height depends on it, and
    // the move below needs that height. At scale 1, a content width of 400 gives 328, while 180
    // would give 108 and is raised to 120.
    _toast->setFixedWidth(std::max(width, ui::theme::px(120)));
    _toast->adjustSize();
    _toast->move(margin, _content->height() - ui::theme::px(190) - _toast->height());
    _toast->show();
    _toast->raise();
    QTimer::singleShot(platform::clock::timer_ms(2.2), _toast, &QWidget::hide);
}

void main_game::_on_settings_pressed() {
    _open(ui::scene_paths::SETTINGS);
}

void main_game::_on_credits_pressed() {
    _open(ui::scene_paths::CREDITS);
}

void main_game::_on_community_pressed() {
    // No check for an empty link: the button that leads here exists only when there is one.
    ui::open_link::open(community_link());
}

void main_game::_on_exit_pressed() {
    QApplication::quit();
}
