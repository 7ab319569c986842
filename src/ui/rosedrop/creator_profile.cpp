/*
 * Shows one creator's page: banner, description, fan and message buttons, and a grid of posts that
 * stays pixelated until the player becomes a fan. The constructor builds an empty page;
 * initialize() must follow with the creator's record, which creates profile_data and fills in the
 * labels and tiles. Until then profile_data is null, and the handlers that need it do nothing. Fan
 * status and the post list are read from profile_data whenever they are needed, so the tiles, the
 * viewer and the buttons work from the same source.
 */
#include "ui/rosedrop/creator_profile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "core/chat_app/util_dialogue.h"
#include "core/rosedrop/creator_profile_data.h"
#include "core/rosedrop/rosedrop_rules.h"
#include "core/services.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/translation_server.h"
#include "ui/app_screen_frame.h"
#include "ui/gallery/gallery_item.h"
#include "ui/gallery/image_grid.h"
#include "ui/gallery/media_viewer.h"
#include "ui/rosedrop/rosedrop_banner.h"
#include "ui/scene_paths.h"
#include "ui/theme.h"

namespace {

QString record_text(const QJsonObject& record) {
    return QString::fromUtf8(platform::json::stringify(record));
}

}  // namespace

// The page has no creator yet: the labels are filled by initialize(), and the texts that don't
// depend on the creator by _retranslate() at the end.
CreatorProfile::CreatorProfile(Services& services, QWidget* parent)
    : platform::Screen(parent),
      FAN_BUTTON_TEXT_NOTFAN(platform::tr_ctx("Become a fan", "rosedrop")),
      FAN_BUTTON_TEXT_FAN(platform::tr_ctx("You're a fan!", "rosedrop")),
      _services(services) {
    setObjectName(QStringLiteral("CreatorProfile"));
    setAttribute(Qt::WA_StyledBackground);
    using ui::theme::px;

    // The name sits on the banner below, so the top bar holds the back button alone.
    const ui::AppScreenFrame frame =
        ui::build_app_screen_frame(this,
                                   {QStringLiteral("RosedropTopBar"), QStringLiteral("BackButton"), QString(),
                                    QStringLiteral("ProfileScroll"), QStringLiteral("ProfilePage")},
                                   QMargins(8, 2, 16, 6));
    _back = frame.back;
    connect(_back, &QPushButton::clicked, this, &CreatorProfile::_on_back_pressed);
    _scroll = frame.scroll;
    QWidget* page = frame.list;
    auto* page_column = new QVBoxLayout(page);
    page_column->setContentsMargins(0, 0, 0, px(16));
    page_column->setSpacing(0);

    _banner = new RosedropBanner(page);
    _banner->banner_aspect = 3.0;
    _banner->avatar_size = 104;
    page_column->addWidget(_banner);

    auto* about = new QVBoxLayout;
    about->setContentsMargins(px(18), px(8), px(18), px(10));
    about->setSpacing(px(6));
    _name = new QLabel(page);
    _name->setObjectName(QStringLiteral("NameLabel"));
    about->addWidget(_name);
    _description = new QLabel(page);
    _description->setObjectName(QStringLiteral("DescriptionLabel"));
    _description->setWordWrap(true);
    about->addWidget(_description);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, px(8), 0, 0);
    buttons->setSpacing(px(10));
    _fan_button = new QPushButton(page);
    _fan_button->setObjectName(QStringLiteral("FanButton"));
    _fan_button->setCursor(Qt::PointingHandCursor);
    connect(_fan_button, &QPushButton::clicked, this, &CreatorProfile::_on_fan_button_pressed);
    // Both buttons have stretch 1, so they share the row equally. While the message button is
    // hidden, the fan button takes the whole width.
    buttons->addWidget(_fan_button, 1);
    _message_button = new QPushButton(page);
    _message_button->setObjectName(QStringLiteral("MessageButton"));
    _message_button->setCursor(Qt::PointingHandCursor);
    // Shown by _show_fan_state() for fans only.
    _message_button->hide();
    connect(_message_button, &QPushButton::clicked, this, &CreatorProfile::_on_message_button_pressed);
    buttons->addWidget(_message_button, 1);
    about->addLayout(buttons);
    page_column->addLayout(about);

    _posts_title = new QLabel(page);
    _posts_title->setObjectName(QStringLiteral("PostsTitle"));
    page_column->addWidget(_posts_title);
    _no_images = new QLabel(page);
    _no_images->setObjectName(QStringLiteral("NoImagesLabel"));
    _no_images->setAlignment(Qt::AlignCenter);
    _no_images->setWordWrap(true);
    _no_images->hide();
    page_column->addWidget(_no_images);
    _grid = new ImageGrid(page);
    _grid->setObjectName(QStringLiteral("MediaGridContainer"));
    page_column->addWidget(_grid);
    page_column->addStretch(1);
    _scroll->setWidget(page);

    // A child of the screen and not of the scrolled page, so it doesn't move with the posts, and
    // no layout here places it.
    _viewer = new MediaViewer(this);
    _viewer->setObjectName(QStringLiteral("MediaViewer"));
    connect(_viewer, &MediaViewer::next_image_request, this, &CreatorProfile::_on_next_image_request);
    connect(_viewer, &MediaViewer::prev_image_request, this, &CreatorProfile::_on_prev_image_request);
    _retranslate();
}

// Defaulted here, where creator_profile_data.h is included, because deleting the owned
// CreatorProfileData needs its complete type.
CreatorProfile::~CreatorProfile() = default;

// Meant to be called once for each screen: tiles are added to the grid and to _tiles, and none are
// removed first.
void CreatorProfile::initialize(const QJsonObject& record) {
    character = record;
    const QString name = record.value(QStringLiteral("name")).toString();
    // Without a name there is no profile to load. On a new page profile_data then stays null, so
    // the fan button, the message button and taps on posts have no effect.
    if (name.isEmpty()) {
        platform::log::error(
            QStringLiteral("RD creator profile could not find character name! character dictionary: ") +
            record_text(record));
        return;
    }
    platform::log::info(QStringLiteral("RD creator profile, loading profile data of ") + name);
    profile_data = std::make_unique<CreatorProfileData>(name);

    // The raw name is the key for the profile data and the chat; the label shows it mapped to a
    // character name and translated.
    _name->setText(platform::tr_ctx(util_dialogue::rosedrop_chat_to_char_name(name)));
    // Taken from the label, so the initial fits the translated name and not the key.
    _banner->set_initial(_name->text());
    // Picture, banner and description are optional; a missing key leaves that part as the
    // constructor made it.
    if (record.contains(QStringLiteral("image")))
        _banner->set_picture(record.value(QStringLiteral("image")).toString());
    if (record.contains(QStringLiteral("rd_creator_banner")))
        _banner->set_banner(record.value(QStringLiteral("rd_creator_banner")).toString());
    if (record.contains(QStringLiteral("rd_creator_description")))
        _description->setText(platform::tr_ctx(record.value(QStringLiteral("rd_creator_description")).toString()));

    const bool fan = profile_data->get_fan_status();
    platform::log::info(QStringLiteral("RD creator profile, fan status: ") +
                        (fan ? QStringLiteral("true") : QStringLiteral("false")));
    _show_fan_state(fan);

    QStringList posted = profile_data->get_image_paths();
    // Works on a local copy: stored posts a, b, c fill the grid as c, b, a, while the stored order
    // is left for stepping and counting.
    std::reverse(posted.begin(), posted.end());
    platform::log::info(QStringLiteral("RD creator profile, posted pictures: ") + QString::number(posted.size()));
    _no_images->setVisible(posted.isEmpty());
    for (const QString& path : posted) {
        auto* tile = new GalleryItemImg(_services);
        tile->long_press_enabled = false;
        tile->set_item_path(path);
        // Set on the new tile before it joins the grid. Tiles already shown are changed through
        // set_image_pixelate() instead.
        tile->pixelate = !fan;
        connect(tile, &GalleryItem::short_pressed, this, &CreatorProfile::_on_tile_pressed);
        _grid->add_tile(tile);
        _tiles.append(tile);
    }
    // Again, now that _tiles is filled, because the posts title holds their number: with four
    // tiles it ends in 4, where the constructor's call gave 0.
    _retranslate();
    platform::log::info(QStringLiteral("RD creator profile ready: ") + name);
}

bool CreatorProfile::_is_fan() const {
    return profile_data && profile_data->get_fan_status();
}

// Only changes the buttons and stores nothing. The fan button is disabled for a fan, so this page
// offers no way back.
void CreatorProfile::_show_fan_state(bool fan) {
    _fan_button->setText(fan ? FAN_BUTTON_TEXT_FAN : FAN_BUTTON_TEXT_NOTFAN);
    _fan_button->setEnabled(!fan);
    _fan_button->setProperty("fan", fan);
    // Qt does not work out property selectors of a style sheet again when a property changes;
    // unpolishing and polishing makes the new "fan" value count.
    _fan_button->style()->unpolish(_fan_button);
    _fan_button->style()->polish(_fan_button);
    _message_button->setVisible(fan);
}

void CreatorProfile::_retranslate() {
    using platform::tr_ctx;
    _back->setText(QStringLiteral("‹ ") + tr_ctx("rosedrop", "home"));
    _message_button->setText(tr_ctx("Message", "rosedrop"));
    _no_images->setText(tr_ctx("No posts yet.", "rosedrop"));
    _posts_title->setText(tr_ctx("Posts", "rosedrop") + QStringLiteral("  ·  ") + QString::number(_tiles.size()));
}

void CreatorProfile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    platform::Screen::changeEvent(event);
}

void CreatorProfile::_on_fan_button_pressed() {
    if (!profile_data)
        return;
    // The button is disabled right after this, so a second click can't run the handler again.
    platform::log::info(QStringLiteral("RD creator profile, became a fan of ") +
                        character.value(QStringLiteral("name")).toString());
    _show_fan_state(true);
    profile_data->set_fan_status(true);
    // The tiles are changed in place, so the grid and the scroll position stay as they are.
    for (GalleryItemImg* tile : _tiles)
        tile->set_image_pixelate(false);
}

void CreatorProfile::_on_message_button_pressed() {
    if (!profile_data)
        return;
    _services.navigator().open(ui::scene_paths::ROSEDROP_DM,
                               ui::scene_paths::Chat{character.value(QStringLiteral("name")).toString(),
                                                     character.value(QStringLiteral("dialogue")).toString()});
}

void CreatorProfile::_on_tile_pressed(GalleryItem* item) {
    // For anyone else a tap does nothing, so the viewer can't show a picture that the grid still
    // pixelates.
    if (_is_fan())
        _show_post(item->item_path());
}

void CreatorProfile::_on_next_image_request(const QString& path) {
    // The list goes in as stored, oldest first, and the last argument picks the direction: true
    // here for next, false for previous.
    if (profile_data)
        _show_post(core::rosedrop_rules::profile_step(profile_data->get_image_paths(), path, true));
}

void CreatorProfile::_on_prev_image_request(const QString& path) {
    if (profile_data)
        _show_post(core::rosedrop_rules::profile_step(profile_data->get_image_paths(), path, false));
}

// Posts are stored oldest first and shown newest first; the position counts
// in the grid's order, as stepping does.
void CreatorProfile::_show_post(const QString& path) {
    _viewer->show_image(path);
    const QStringList stored = profile_data ? profile_data->get_image_paths() : QStringList();
    const int at = static_cast<int>(stored.indexOf(path));
    // Turns the stored index into a position from 1 in the grid's order: of five posts, the newest
    // is at 4 and gives 5 - 4 = 1, the oldest at 0 gives 5. A path that is not in the list gives
    // 0.
    _viewer->set_position_in_list(at < 0 ? 0 : static_cast<int>(stored.size()) - at, static_cast<int>(stored.size()));
}

void CreatorProfile::_on_back_pressed() {
    _services.navigator().open(ui::scene_paths::ROSEDROP_HOME);
}
