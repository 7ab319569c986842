/*
 * Shows the phone's lock screen and is the gate into the game. The constructor only lays out the
 * widgets; the first time the screen is entered, start_up() checks the save, loads the locale and
 * fills the cards of waiting chats. A save that cannot be used sets _refused, which blocks the
 * slider, the unlock keys and the cards alike, and a damaged one also offers the two rescue
 * buttons. The slider and the keys meet in the slider's valueChanged signal, while a card opens
 * its chat directly. _unlocking is shared by both routes, so that only the first one opens a
 * screen.
 */
#include "ui/shell/start_zel_phone.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSlider>
#include <QSysInfo>
#include <QVBoxLayout>

#include <cstdlib>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_global.h"
#include "core/services.h"
#include "core/settings/user_settings.h"
#include "core/version.h"
#include "platform/clock.h"
#include "platform/dev_build.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/scene_tree.h"
#include "platform/translation_server.h"
#include "ui/accessibility.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/reset/backup_dialogs.h"
#include "ui/scene_paths.h"
#include "ui/shell/os_name.h"
#include "ui/locale/locale_date.h"
#include "ui/locale/locale_font.h"
#include "ui/locale/user_locale.h"
#include "ui/shell/phone_background_image.h"
#include "ui/phone_status_bar.h"
#include "ui/shell/window_sizing.h"
#include "ui/theme.h"

#ifdef Q_OS_ANDROID
#include "core/util/util_misc.h"
#endif

QString start_zel_phone::time_zone_line(const QDateTime& local, const QString& zone_name, int offset_minutes) {
    // Whole hours cut toward zero, always signed: +330 minutes is "+5".
    const int hours = offset_minutes / 60;
    // An offset of -210 minutes gives -3 hours and so "(UTC-3h)": the sign is taken here and the
    // number is printed without it.
    const QString sign = hours < 0 ? QStringLiteral("-") : QStringLiteral("+");
    // The three texts go in with one arg() call and fill %1 to %3; the number needs its own call
    // and takes the %4 that is left.
    return QStringLiteral("INFO: %1 %2 (UTC%3%4h)")
        .arg(local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), zone_name, sign)
        .arg(std::abs(hours));
}

QString start_zel_phone::word_size_text(int bits) {
    if (bits == 32)
        return QStringLiteral("32");
    if (bits == 64)
        return QStringLiteral("64");
    return QStringLiteral("unknown");
}

namespace {

// The power symbol drawn like the bar's other icons: white strokes, no tile.
QIcon power_icon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 235), 6, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. Starting at
    // 120 and sweeping 300 degrees ends at 60, which leaves a gap of 60 degrees at the top for the
    // stroke drawn next.
    p.drawArc(QRectF(12, 14, 40, 40), 120 * 16, 300 * 16);
    p.drawLine(QPointF(32, 8), QPointF(32, 30));
    // The painter has to finish before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

// A gap of the 540 x 960 layout that grows and shrinks with the phone.
void add_spacing(QVBoxLayout* column, int logical, ScaledStyles& sizes) {
    // A widget and not a layout spacer, so that its height can simply be set again when the scale
    // changes. It lets the mouse through because it is only empty room.
    auto* gap = new QWidget(column->parentWidget());
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    sizes.on_scale([gap, logical] { gap->setFixedHeight(ui::theme::px(logical)); });
    column->addWidget(gap);
}

// One card of what is waiting: the name over what came, on a frosted tile.
// A button, so Tab reaches it, Space and Return press it and a screen reader
// calls it one; it says the card as one line.
QPushButton* make_card(const core::LockScreenCard& card, QWidget* parent, ScaledStyles& sizes) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("LockCard"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    // The button has no text of its own, as the words are in child labels, so a screen reader
    // needs this name.
    button->setAccessibleName(core::LockScreenCards::spoken(card));
    sizes.set(button, QStringLiteral("QPushButton { background: rgba(255,255,255,0.20); border: none;"
                                     " border-radius: 16px; text-align: left; }"
                                     "QPushButton:pressed { background: rgba(255,255,255,0.12); }"));
    auto* lines = new QVBoxLayout(button);
    sizes.on_scale([lines, button] {
        lines->setContentsMargins(ui::theme::px(16), ui::theme::px(10), ui::theme::px(16), ui::theme::px(10));
        lines->setSpacing(ui::theme::px(2));
        button->setMinimumHeight(ui::theme::px(62));
    });
    auto* name = new QLabel(card.shown_name, button);
    name->setObjectName(QStringLiteral("LockCardName"));
    auto* caption = new QLabel(core::LockScreenCards::caption(card), button);
    caption->setObjectName(QStringLiteral("LockCardCaption"));
    for (QLabel* label : {name, caption}) {
        // Names and captions are shown letter for letter; with automatic detection a text that
        // looks like markup would be rendered as such.
        label->setTextFormat(Qt::PlainText);
        // Without this a press on the words would land on the label and not on the button beneath
        // it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(label);
    }
    sizes.set(name, QStringLiteral("color: white; font-size: 16px; font-weight: bold; background: transparent;"));
    sizes.set(caption, QStringLiteral("color: rgba(255,255,255,0.88); font-size: 15px; background: transparent;"));
    // A card without a valid time gets no third line. The time is converted to the player's time
    // zone before it is shown.
    if (card.at.isValid()) {
        auto* at = new QLabel(card.at.toLocalTime().toString(QStringLiteral("HH:mm")), button);
        at->setObjectName(QStringLiteral("LockCardTime"));
        at->setAttribute(Qt::WA_TransparentForMouseEvents);
        sizes.set(at, QStringLiteral("color: rgba(255,255,255,0.7); font-size: 13px; background: transparent;"));
        lines->addWidget(at);
    }
    ui::accessibility::add_focus_ring(button, 16);
    return button;
}

}  // namespace

start_zel_phone::start_zel_phone(Services& services, QWidget* parent) : platform::Screen(parent), _services(services) {
    setObjectName(QStringLiteral("StartZelPhone"));

    // The background is created before the content, and of two siblings the later one is drawn on
    // top. Swapping them would hide the controls behind the picture.
    _background = new phone_background_image(_services, this);
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar's minute signal is the only timer this screen uses; the clock label has none of its
    // own.
    auto* status_bar = new PhoneStatusBar(_content);
    // The lock screen's big clock is what a player looks at, so it keeps time too.
    connect(status_bar, &PhoneStatusBar::minute_passed, this, [this] { _show_time(); });
    _exit = new QPushButton;
    _exit->setIcon(power_icon());
    _exit->setObjectName(QStringLiteral("ExitButton"));
    _exit->setCursor(Qt::PointingHandCursor);
    _exit->setFocusPolicy(Qt::TabFocus);
    _exit->setAccessibleName(platform::tr_ctx("Turn off", "start"));
    _sizes.on_scale([this] {
        _exit->setFixedSize(ui::theme::px(26), ui::theme::px(26));
        _exit->setIconSize(QSize(ui::theme::px(18), ui::theme::px(18)));
    });
    _sizes.set(_exit, QStringLiteral("QPushButton { background: transparent; border: none; }"));
    connect(_exit, &QPushButton::clicked, this, &start_zel_phone::_on_exit_button_pressed);
    status_bar->set_trailing_control(_exit);
    column->addWidget(status_bar);

    add_spacing(column, 70, _sizes);
    _clock = new QLabel(_content);
    _clock->setObjectName(QStringLiteral("LockClock"));
    _clock->setAlignment(Qt::AlignCenter);
    _sizes.set(_clock, QStringLiteral("color: white; font-size: 84px; font-weight: 300;"));
    column->addWidget(_clock);
    _date = new QLabel(_content);
    _date->setAlignment(Qt::AlignCenter);
    _sizes.set(_date, QStringLiteral("color: rgba(255,255,255,0.85); font-size: 18px;"));
    column->addWidget(_date);
    add_spacing(column, 40, _sizes);

    // What is waiting: filled once the save has been checked.
    _cards = new QWidget(_content);
    _cards->setObjectName(QStringLiteral("LockCards"));
    auto* cards_column = new QVBoxLayout(_cards);
    _sizes.on_scale([cards_column] {
        cards_column->setContentsMargins(ui::theme::px(20), 0, ui::theme::px(20), ui::theme::px(16));
        cards_column->setSpacing(ui::theme::px(8));
    });
    _more = new QLabel(_cards);
    _more->setObjectName(QStringLiteral("LockCardsMore"));
    _more->setAlignment(Qt::AlignCenter);
    _sizes.set(_more, QStringLiteral("color: rgba(255,255,255,0.8); font-size: 14px;"));
    // Added first but meant to stay last: _show_cards() inserts the cards at index 0 and up, which
    // pushes this label down.
    cards_column->addWidget(_more);
    _cards->hide();
    column->addWidget(_cards);

    _message = new QLabel(_content);
    _message->setObjectName(QStringLiteral("Message"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _sizes.set(_message, QStringLiteral("color: #ffd7d7; font-size: 17px; background: rgba(120,0,0,0.35);"
                                        " border-radius: 14px; padding: 14px; margin: 0 28px;"));
    _message->hide();
    column->addWidget(_message);

    // Shown only for a damaged save: the player chooses how to go on.
    _rescue = new QWidget(_content);
    auto* rescue_column = new QVBoxLayout(_rescue);
    _sizes.on_scale([rescue_column] {
        rescue_column->setContentsMargins(ui::theme::px(36), ui::theme::px(14), ui::theme::px(36), 0);
        rescue_column->setSpacing(ui::theme::px(10));
    });
    _load_backup = new QPushButton(_rescue);
    _load_backup->setObjectName(QStringLiteral("LoadBackupButton"));
    _new_save = new QPushButton(_rescue);
    _new_save->setObjectName(QStringLiteral("NewSaveButton"));
    const QString rescue_style = QStringLiteral(
        "QPushButton { color: white; font-size: 16px; font-weight: bold; min-height: 46px; border-radius: 23px;"
        " background: rgba(255,255,255,0.22); border: none; }"
        "QPushButton:pressed { background: rgba(255,255,255,0.12); }");
    for (QPushButton* button : {_load_backup, _new_save}) {
        button->setCursor(Qt::PointingHandCursor);
        _sizes.set(button, rescue_style);
        rescue_column->addWidget(button);
    }
    connect(_load_backup, &QPushButton::clicked, this, &start_zel_phone::_on_load_backup_pressed);
    connect(_new_save, &QPushButton::clicked, this, &start_zel_phone::_on_new_save_pressed);
    _rescue->hide();
    column->addWidget(_rescue);
    // The stretch takes the spare height, so the slider and the version sit at the bottom and the
    // clock and the cards stay at the top.
    column->addStretch(1);

    _slider_hint = new QLabel(_content);
    _slider_hint->setAlignment(Qt::AlignCenter);
    _sizes.set(_slider_hint, QStringLiteral("color: rgba(255,255,255,0.75); font-size: 15px;"));
    column->addWidget(_slider_hint);
    add_spacing(column, 10, _sizes);

    _slider = new QSlider(Qt::Horizontal, _content);
    _slider->setObjectName(QStringLiteral("UnlockPhone"));
    _slider->setRange(0, SLIDER_STEPS);
    _sizes.on_scale([this] { _slider->setFixedHeight(ui::theme::px(64)); });
    _slider->setCursor(Qt::OpenHandCursor);
    _sizes.set(
        _slider,
        QStringLiteral(
            "QSlider { margin: 0 36px; }"
            "QSlider::groove:horizontal { height: 60px; border-radius: 30px; background: rgba(255,255,255,0.16); }"
            "QSlider::handle:horizontal { width: 52px; height: 52px; margin: 4px; border-radius: 26px;"
            " background: white; }"));
    // valueChanged also fires when code or an animation moves the handle, which is how the unlock
    // keys work. The cast comes before the division; as integers the result would be 0 until the
    // very end.
    connect(_slider, &QSlider::valueChanged, this,
            [this](int value) { _on_unlock_phone_value_changed(static_cast<double>(value) / SLIDER_STEPS); });
    // Released at the end there is nothing to do, since valueChanged has already reported the full
    // value.
    connect(_slider, &QSlider::sliderReleased, this, [this] {
        if (_slider->value() >= SLIDER_STEPS)
            return;
        // Not far enough: the handle slides back like a real lock screen's.
        if (core::user_settings::reduced_motion()) {
            _slider->setValue(0);
            return;
        }
        // No start value is set, so the animation begins where the handle was let go. The values
        // on the way are below the end, and the unlock handler ignores them.
        auto* back = new QPropertyAnimation(_slider, "value", _slider);
        back->setDuration(180);
        back->setEndValue(0);
        back->start(QAbstractAnimation::DeleteWhenStopped);
    });
    column->addWidget(_slider);
    add_spacing(column, 22, _sizes);

    _version = new QLabel(_content);
    _version->setObjectName(QStringLiteral("VersionLabel"));
    _version->setAlignment(Qt::AlignCenter);
    _version->hide();
    _sizes.set(_version, QStringLiteral("color: rgba(255,255,255,0.55); font-size: 12px;"));
    column->addWidget(_version);
    add_spacing(column, 14, _sizes);

    // Comes last because it writes into labels and buttons made throughout the constructor. The
    // texts are provisional: start_up() sets them again once the player's locale is loaded.
    _retranslate();
}

// Called for each minute signal and from _retranslate(), because the name of the weekday depends
// on the language.
void start_zel_phone::_show_time() {
    const QDateTime now = platform::clock::now_local();
    _clock->setText(now.toString(QStringLiteral("HH:mm")));
    _date->setText(ui::locale_date::weekday_and_day(now.date()));
}

// Entering the screen again must not repeat the save check, so start_up() runs once for each start
// screen object.
void start_zel_phone::on_screen_entered() {
    if (!_started)
        start_up();
}

// The order matters: the save is judged first, then the locale is read from the globals, and only
// then are the texts and cards made, since they depend on both.
void start_zel_phone::start_up() {
    // Set before anything else, because _show_cards() hides the cards as long as this is false.
    _started = true;
    const QDateTime local = platform::clock::now_local();
    // Qt gives the offset in seconds, so 19800 becomes the 330 minutes that time_zone_line()
    // expects.
    platform::log::write(platform::log::Stream::Out,
                         time_zone_line(local, local.timeZoneAbbreviation(), local.offsetFromUtc() / 60));
    platform::log::info(QStringLiteral("running on ") + ui::os_name() + QStringLiteral(" ") +
                        word_size_text(QSysInfo::WordSize) + QStringLiteral("-bit"));
    // Qt answers "unknown" when it cannot tell the version; that is logged like an empty one.
    const QString os_version = QSysInfo::productVersion();
    platform::log::info(QStringLiteral("OS version: ") + (os_version.isEmpty() || os_version == QLatin1String("unknown")
                                                              ? QStringLiteral("<empty>")
                                                              : os_version));
    // Without a scene tree the screen's own window and size are logged instead.
    platform::SceneTree* tree = platform::SceneTree::instance();
    const QSize window_size = tree ? tree->size() : window()->size();
    const QSize viewport_size = tree ? tree->viewport()->size() : size();
    platform::log::info(QStringLiteral("window_size: ") + ui::window_sizing::size_text(window_size));
    platform::log::info(QStringLiteral("viewport_size: ") + ui::window_sizing::size_text(viewport_size));

    _version->setText(Version::VERSION);
    // Small, and only for developers: players find it in the credits.
    _version->setVisible(platform::is_dev_build());
    platform::log::info(QStringLiteral("running game version ") + Version::VERSION);

    switch (_services.check_and_convert_save()) {
        case Services::SaveStatus::OK:
            platform::log::info(QStringLiteral("save version OK"));
            break;
        // Nothing more is needed here: _refused stays false, so the phone unlocks as it does for
        // OK.
        case Services::SaveStatus::CONVERT:
            break;
        case Services::SaveStatus::DAMAGED:
            // Nothing is guessed or wiped: the player decides, with a backup
            // of what is there made before anything is replaced.
            platform::log::error(QStringLiteral("damaged save!"));
            // The two flags do different work: _refused blocks the ways into the game, while
            // _damaged selects the message that explains the rescue buttons.
            _damaged = true;
            _refused = true;
            _slider->hide();
            _slider_hint->hide();
            _message->show();
            _rescue->show();
            break;
        case Services::SaveStatus::ERROR:
            if (!_damaged)
                platform::log::error(QStringLiteral("unknown save format!"));
            // The slider goes, but the rescue buttons stay hidden: for an unknown format the
            // player gets the message alone.
            _refused = true;
            _slider->hide();
            _slider_hint->hide();
            _message->show();
            break;
    }

    platform::log::info(QStringLiteral("running with locale ") + platform::TranslationServer::instance().locale());
    ui::user_locale::load(_services.chat_app_global);
    // Asks for the locale again, because the load before it may have changed the current one.
    ui::locale_font::apply_theme_and_font(platform::TranslationServer::instance().locale());
    _retranslate();
    _show_cards();

    if (platform::is_dev_build()) {
        platform::log::dev(QStringLiteral("running dev build"));
        platform::log::dev(QStringLiteral("save files are saved under: \"") +
                           QDir(platform::paths::user_data_root()).absolutePath() + QStringLiteral("\""));
    }
    platform::log::info(QStringLiteral("start-up done"));
    platform::log::write(platform::log::Stream::Out, QString());
}

// Writes the translated texts again from the present state, so it serves a change of language as
// well as a change in the save's condition. It only sets the text of _message; showing it is left
// to start_up().
void start_zel_phone::_retranslate() {
    using platform::tr_ctx;
    _slider_hint->setText(tr_ctx("slide to unlock", "start"));
    _show_time();
    _load_backup->setText(tr_ctx("Load a backup", "start"));
    _new_save->setText(tr_ctx("Start a new save", "start"));
    // Tested first: a backup path means the rescue succeeded, and the player has to be told where
    // the old save went. After that come the damaged save and the unknown format. With none of
    // them the message keeps its text.
    if (!_rescue_backup.isEmpty()) {
        // The path is put in after the translation, so the lookup uses a fixed text and a
        // translation may place {path} where its grammar wants it.
        _message->setText(tr_ctx("Your old save was kept in the backup\n{path}\nA new save has been set up.", "start")
                              .replace(QStringLiteral("{path}"), _rescue_backup));
    } else if (_damaged) {
        QString text = tr_ctx(
            "Your save can't be read: its file save_info is damaged.\nNothing has been deleted. "
            "Load a backup, or start a new save (your current save is backed up first).",
            "start");
        // A failed attempt adds a paragraph below the explanation, which still applies because the
        // save is as it was.
        if (_rescue_failed)
            text += QStringLiteral("\n\n") +
                    tr_ctx("The backup couldn't be written to your downloads folder, so nothing was changed.", "start");
        _message->setText(text);
    } else if (_refused) {
        _message->setText(
            tr_ctx("Unknown save format!\nDid you start an older version of the Game?\n"
                   "Try downloading the latest version.",
                   "start"));
    }
}

// Rebuilds the cards from the contact list and the stored chat activity. It runs at the end of
// start-up, after a change of language and after a new save has been set up.
void start_zel_phone::_show_cards() {
    for (QPushButton* old : _cards->findChildren<QPushButton*>(QStringLiteral("LockCard"), Qt::FindDirectChildrenOnly))
        delete old;
    // A refused or damaged save is not read for them: the phone stays locked.
    if (!_started || _refused) {
        _cards->hide();
        return;
    }
    const core::LockScreenCards cards(core::LockScreenCards::chat_cards(
        chat_app_contacts::listed_characters(_services.chat_app_global.chats_helper.state()),
        core::chat_activity::load_all()));
    auto* cards_column = static_cast<QVBoxLayout*>(_cards->layout());
    QWidget* previous = nullptr;
    for (int i = 0; i < cards.shown().size(); ++i) {
        const core::LockScreenCard card = cards.shown()[i];
        QPushButton* button = make_card(card, _cards, _sizes);
        // The card is captured by value, because the list it comes from is local and gone by the
        // time of the click.
        connect(button, &QPushButton::clicked, this, [this, card] { _on_card_pressed(card); });
        // Index i keeps the order of shown() and puts the card ahead of the _more label.
        cards_column->insertWidget(i, button);
        // Links each card to the one before it. With two cards the order becomes first, second,
        // slider, power button.
        if (previous)
            QWidget::setTabOrder(previous, button);
        previous = button;
    }
    // The first Tab reaches the newest card; the slider and the power button
    // come after the cards, as the eye reads the screen.
    if (previous) {
        QWidget::setTabOrder(previous, _slider);
        QWidget::setTabOrder(_slider, _exit);
    }
    // The text is set even when nothing is left over; the label is then hidden.
    _more->setText(core::LockScreenCards::more_text(cards.more()));
    _more->setAccessibleName(_more->text());
    _more->setVisible(cards.more() > 0);
    _cards->setVisible(!cards.isEmpty());
}

// Opens a chat straight from the lock screen, without passing through the home screen. A press is
// ignored while the save is refused or another opening is under way.
void start_zel_phone::_on_card_pressed(const core::LockScreenCard& card) {
    if (_refused || _unlocking)
        return;
    // The contact list's record decides, as the contacts screen's does.
    const QJsonObject* entry = _services.chat_app_global.chats_helper.get_character(card.chat_name);
    if (!entry) {
        platform::log::error(QStringLiteral("couldn't open chat: character doesn't exist: ") + card.chat_name);
        return;
    }
    // Set only after the record was found, so a card whose character is missing leaves the slider
    // and the other cards working.
    _unlocking = true;
    // Both values are copied out of the record first, so the calls below do not depend on the
    // pointer into the contact list.
    const QString chat_name = entry->value(QStringLiteral("name")).toString();
    const QString dialogue_path = entry->value(QStringLiteral("dialogue")).toString();
    // Opened from here as from the chat list: what was new is seen now.
    core::chat_activity::mark_opened(chat_name);
    _services.navigator().open(ui::scene_paths::CHAT_APP_DM, ui::scene_paths::Chat{chat_name, dialogue_path});
#ifdef Q_OS_ANDROID
    util_misc::_hide_android_navigation();
#endif
}

void start_zel_phone::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        _retranslate();
        // Before start-up the save has not been checked, so a change of language renews only the
        // texts.
        if (_started)
            _show_cards();
    }
    // Sent when a style sheet or the theme changes; reapply() itself returns early if the scale is
    // the same.
    if (event->type() == QEvent::StyleChange)
        _sizes.reapply();
    platform::Screen::changeEvent(event);
}

// The two layers overlap and so cannot share a layout; they are stretched over the whole screen by
// hand.
void start_zel_phone::resizeEvent(QResizeEvent* event) {
    platform::Screen::resizeEvent(event);
    _background->setGeometry(rect());
    _content->setGeometry(rect());
}

void start_zel_phone::_on_unlock_phone_value_changed(double value) {
    if (value < 1.0 || _refused || _unlocking)
        return;
    _unlocking = true;
    _services.navigator().open(ui::scene_paths::MAIN_GAME);
#ifdef Q_OS_ANDROID
    util_misc::_hide_android_navigation();
#endif
}

void start_zel_phone::_on_load_backup_pressed() {
    // A restored backup opens a new start screen, which checks it.
    ui::backup_dialogs::open_load_backup_dialog(this, _services);
}

void start_zel_phone::_on_new_save_pressed() {
    const QString backup = _services.start_new_save();
    // An empty path means no backup was written. The flags and the buttons stay as they are, so
    // the player can try again or load a backup.
    if (backup.isEmpty()) {
        _rescue_failed = true;
        _retranslate();
        return;
    }
    _rescue_backup = backup;
    // Both flags have to be cleared before _retranslate() and _show_cards() below: the slider
    // works again, and the cards are no longer held back. _message stays visible and now names the
    // backup.
    _damaged = false;
    _refused = false;
    _rescue->hide();
    // The handle starts from the left again; the signal this may send carries 0 and does not
    // unlock.
    _slider->setValue(0);
    _slider->show();
    _slider_hint->show();
    _retranslate();
    _show_cards();
}

void start_zel_phone::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool unlock_key = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up;
    // Other keys, combinations with a modifier and the repeats of a held key go on to the base
    // class, so holding a key down starts one run and not many.
    if (!unlock_key || event->modifiers() != Qt::NoModifier || event->isAutoRepeat()) {
        platform::Screen::keyPressEvent(event);
        return;
    }
    // Accepted before the checks below, so an unlock key that has no effect is still not passed on
    // to a parent.
    event->accept();
    // isVisibleTo() asks whether the slider would show within this screen, which does not depend
    // on the window itself being visible.
    if (_refused || _unlocking || !_slider->isVisibleTo(this))
        return;
    // The handle runs to its end as if dragged, and the end opens the phone.
    if (core::user_settings::reduced_motion()) {
        // setValue() emits valueChanged with the full value, so this opens the home screen through
        // the same handler as a drag.
        _slider->setValue(SLIDER_STEPS);
        return;
    }
    // The handler ignores each value until the last one, so the phone opens when the run ends.
    // InQuad starts slowly: from 0, after 80 of the 160 ms, the handle has covered a quarter of
    // the way.
    auto* run = new QPropertyAnimation(_slider, "value", _slider);
    run->setDuration(160);
    run->setEasingCurve(QEasingCurve::InQuad);
    run->setEndValue(SLIDER_STEPS);
    run->start(QAbstractAnimation::DeleteWhenStopped);
}

void start_zel_phone::_on_exit_button_pressed() {
    QApplication::quit();
}
