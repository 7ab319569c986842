/*
 * Shows one conversation and turns taps and keys into calls on the ConversationController, which
 * decides what happens in the chat. The controller answers through this class's view methods: it
 * adds and removes bubbles, starts the wait for the next line, and shows typing or choices.
 * Bubbles cover only a window of the history, so day dividers, time captions and the "Seen" mark
 * look beyond the window's ends in the history itself. Text bubbles that scroll out may be kept
 * and used again. initialize() must follow construction, as it names and opens the chat; changing
 * scene and destruction both save it.
 */
#include "ui/chat_app/chat_app_dm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <array>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/chat_app_dm_rules.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_timeline.h"
#include "core/chat_app/live_reload.h"
#include "core/chat_app/util_dialogue.h"
#include "core/services.h"
#include "core/gallery/gallery_global.h"
#include "dialogue/records.h"
#include "platform/clock.h"
#include "platform/dev_build.h"
#include "platform/save_files.h"
#include "platform/translation_server.h"
#include "platform/waits.h"
#include "ui/chat_app/dm_choices.h"
#include "ui/chat_app/header_icons.h"
#include "ui/chat_app/dm_jump_popup.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/chat_app/notification_popup.h"
#include "ui/chat_app/typing_bubble.h"
#include "ui/chat_app/reset_popup.h"
#include "ui/gallery/media_viewer.h"
#include "ui/media_loading.h"
#include "ui/scene_paths.h"
#include "ui/phone_status_bar.h"
#include "ui/sound_cues.h"
#include "ui/theme.h"

namespace rules = core::chat_app_dm_rules;

namespace {

// In design pixels; px() scales it wherever it is used.
constexpr int PROFILE_PICTURE_SIZE = 40;

// Cuts the middle of an image into a circle, at the screen's real pixel count. With size 40 and
// ratio 1.5 the result is 60 pixels wide; a 300 x 200 image is scaled to 90 x 60 and drawn at x =
// -15, so 15 pixels fall away on either side. A null image gives a transparent square of the same
// size.
QPixmap round_picture(const QImage& image, int size, qreal ratio) {
    const int pixels = qRound(size * ratio);
    QPixmap out(pixels, pixels);
    out.fill(Qt::transparent);
    if (image.isNull())
        return out;
    const QImage scaled = image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(0, 0, pixels, pixels);
    painter.setClipPath(clip);
    painter.drawImage((pixels - scaled.width()) / 2, (pixels - scaled.height()) / 2, scaled);
    // Set after the painting, so that the coordinates above count real pixels.
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace

// The controller receives this view before any widget exists. That works because the chat is
// opened later, in initialize(), when _build_ui() has made everything the view methods touch.
ChatAppDM::ChatAppDM(Services& services, QWidget* parent)
    : platform::Screen(parent),
      _services(services),
      _controller(
          new ConversationController(*this, tasks(), &services.chat_app_global, &services.gallery_global, this)) {
    setObjectName(QStringLiteral("ChatAppDM"));
    connect(_controller, &ConversationController::chat_resumed, this, &ChatAppDM::chat_resumed);
    _build_ui();
}

ChatAppDM::~ChatAppDM() {
    // The controller's suspended steps go before the widgets they would touch.
    tasks().clear();
    // A screen freed without leaving (the window went away) still keeps its chat.
    save_chat();
}

void ChatAppDM::_build_ui() {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("ChatHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    _leave_button = new QPushButton(header);
    _leave_button->setObjectName(QStringLiteral("LeaveButton"));

    _profile_picture = new QLabel(header);
    _profile_picture->setObjectName(QStringLiteral("ProfilePicture"));
    _character_name = new QLabel(header);
    _character_name->setObjectName(QStringLiteral("CharacterName"));
    _skip_mode_button = new QPushButton(header);
    _skip_mode_button->setObjectName(QStringLiteral("SkipModeButton"));
    _skip_mode_button->setCheckable(true);

    _jump_back_button = new QPushButton(header);
    _jump_back_button->setObjectName(QStringLiteral("JumpBackButton"));
    const QColor accent = ui::theme::color(QStringLiteral("accent"), QColor(0x3b, 0x82, 0xf6));
    _leave_button->setIcon(ui::header_icons::back(accent));
    _jump_back_button->setIcon(ui::header_icons::jump_back(accent));

    auto* header_row = new QHBoxLayout(header);
    _header_row = header_row;
    header_row->addWidget(_leave_button);
    header_row->addWidget(_profile_picture);
    _presence = new QLabel(header);
    _presence->setObjectName(QStringLiteral("Presence"));
    _presence->hide();
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    names->addWidget(_character_name);
    names->addWidget(_presence);
    header_row->addLayout(names, 1);
    header_row->addWidget(_skip_mode_button);
    header_row->addWidget(_jump_back_button);

    _scroll = new dm_scroll_container(this);
    _scroll->set_host(this);
    // Pictures arrive after their bubbles were placed and make the list taller;
    // a player reading the newest messages keeps them in view meanwhile.
    QScrollBar* bar = _scroll->verticalScrollBar();
    // Being within one step of the end counts as reading the end: with a maximum of 500, the
    // values 499 and 500 follow and 498 does not.
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { _following_end = value >= bar->maximum() - 1; });
    // When the list grows, the bar's value stays put, so `_following_end` still tells where the
    // player was before the growth. A scroll already under way is left to finish by itself.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (_following_end && !_scroll->is_scrolling)
            bar->setValue(maximum);
    });
    _choices = new dm_choices(this);
    _choices->setObjectName(QStringLiteral("Choices"));

    // Two places for the typing bubble: right under the last message while
    // the chat is shorter than the screen, else in a strip of its own above
    // the choices, so it never covers a message.
    _typing = new TypingBubble(this);
    _typing->hide();
    _typing_inline = new TypingBubble(_scroll->viewport());
    _typing_inline->setObjectName(QStringLiteral("TypingBubbleInline"));
    _typing_inline->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PhoneStatusBar(this));
    column->addWidget(header);
    column->addWidget(_scroll, 1);
    column->addWidget(_typing);
    // Stands between the messages and the choices; show_read_only_notice() picks its words and
    // shows it.
    _read_only_notice = new msg_bubble_generic(msg_bubble_generic::SYSTEM, this);
    _read_only_notice->setObjectName(QStringLiteral("ReadOnlyNotice"));
    _read_only_notice->hide();
    column->addWidget(_read_only_notice);
    column->addWidget(_choices);

    _autoadvance_timer = new QTimer(this);
    _autoadvance_timer->setObjectName(QStringLiteral("AutoadvanceTimer"));
    _autoadvance_timer->setSingleShot(true);
    connect(_autoadvance_timer, &QTimer::timeout, this, [this] { _controller->on_autoadvance_timeout(); });

    _long_press_timer = new QTimer(this);
    _long_press_timer->setObjectName(QStringLiteral("JumpBackLongPressTimer"));
    _long_press_timer->setSingleShot(true);
    connect(_long_press_timer, &QTimer::timeout, this, [this] { _on_jump_back_button_long_press(); });
    // A tap and a hold share this button. Pressing starts the timer; a release before it fires
    // stops it and jumps back, while a timer that fires opens the reset question instead. The
    // handler for the release tells the two apart by whether that question is showing.
    connect(_jump_back_button, &QPushButton::pressed, this,
            [this] { _long_press_timer->start(platform::clock::timer_ms(JUMP_BACK_LONG_PRESS)); });
    connect(_jump_back_button, &QPushButton::released, this, [this] { _on_jump_back_button_pressed(); });

    connect(_skip_mode_button, &QPushButton::toggled, this, [this](bool on) { _on_skip_mode_button_toggled(on); });
    connect(_leave_button, &QPushButton::clicked, this, [this] { _on_leave_pressed(); });
    connect(_choices, &dm_choices::reply_pressed, this, [this](int id) { _on_reply_pressed(id); });
    // Starting over undoes the whole chat: the end's restart control asks the
    // same question as holding the jump-back button.
    connect(_choices, &dm_choices::reset_pressed, this, [this] { _on_jump_back_button_long_press(); });

    // The popups and the viewer are not added to the column, so showing one does not move the
    // chat.
    _reset_popup = new ResetPopup(this);
    connect(_reset_popup, &ResetPopup::confirmed, this, [this] { _controller->restart(); });
    _jump_popup = new dm_jump_popup(this);
    _notification_popup = new notification_popup(this);
    _notification_popup->setObjectName(QStringLiteral("NotificationPopup"));
    connect_notification_targets(_notification_popup, this, this);
    _notification_popup->keep_below(header);
    _media_viewer = new MediaViewer(this);
    _media_viewer->setObjectName(QStringLiteral("MediaViewer"));

    // Both calls reach into the header, the bubble list and the notice, so they come after all of
    // these are made.
    _apply_header_metrics();
    _retranslate();

    // Keys belong to the screen's input actions, not to whichever button was
    // clicked last (Space would press it again). The popups' buttons answer
    // the keys while a popup asks.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (!_reset_popup->isAncestorOf(button) && !_jump_popup->isAncestorOf(button))
            button->setFocusPolicy(Qt::NoFocus);
}

// The keyboard actions live in this widget's keyPressEvent(), so the screen itself takes the focus
// on entry.
void ChatAppDM::on_screen_entered() {
    setFocus();
}

// Sets every translated text again, including those drawn from the chat's state. It also serves
// show_read_only_notice(), which changes the reason and then calls this to get the matching words.
void ChatAppDM::_retranslate() {
    using platform::tr_ctx;
    _leave_button->setToolTip(tr_ctx("Back to the contacts"));
    // The header's picture buttons need words for a screen reader.
    _leave_button->setAccessibleName(tr_ctx("Back to the contacts"));
    _jump_back_button->setAccessibleName(tr_ctx("Jump back"));
    _skip_mode_button->setText(tr_ctx("Skip"));
    _skip_mode_button->setToolTip(tr_ctx("Skip the messages you have already read (S)"));
    _jump_back_button->setToolTip(tr_ctx("Tap: back to your last choice (Backspace). Hold: start the chat over."));
    // The chat gets its name in initialize(), while this method already runs during construction.
    if (!chat_data()->chat_name.isEmpty())
        _character_name->setText(_character_display_name());
    // Day dividers, time captions and the "Seen" mark are written in the game's locale, so they
    // change with the language too.
    _decorate_all();
    _update_presence();
    _read_only_notice->set_text(
        _read_only_reason == ReadOnly::CHAT_TOO_LARGE
            ? tr_ctx("This chat has grown larger than the game can open. Its saved file is kept exactly as it is "
                     "and nothing in it is changed.")
            : tr_ctx("This chat's story file could not be read. Your messages are safe; the chat goes on once the "
                     "game is repaired or updated."));
}

void ChatAppDM::_apply_header_metrics() {
    using ui::theme::px;
    // The header grows and shrinks with the phone like the bubbles below it.
    _header_row->setContentsMargins(px(6), px(6), px(10), px(6));
    _header_row->setSpacing(px(8));
    _leave_button->setIconSize(QSize(px(26), px(26)));
    _jump_back_button->setIconSize(QSize(px(26), px(26)));
    _profile_picture->setFixedSize(px(PROFILE_PICTURE_SIZE), px(PROFILE_PICTURE_SIZE));
    // Rounded again from the full image each time; scaling the last pixmap instead would blur it a
    // little more with every change of size.
    if (!_profile_image.isNull())
        _profile_picture->setPixmap(round_picture(_profile_image, px(PROFILE_PICTURE_SIZE), devicePixelRatioF()));
}

void ChatAppDM::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    // The check on the row lets a style change pass that arrives before the header is built.
    if (event->type() == QEvent::StyleChange && _header_row)
        _apply_header_metrics();
    platform::Screen::changeEvent(event);
}

// Names and opens the chat. The name is put in lower case first, and that form serves both the
// contact lookup and the controller. A name the contact list doesn't know still opens; only the
// profile picture is left unset.
void ChatAppDM::initialize(const QString& new_chat_name, const QString& new_dialogue_path) {
    const QString name = new_chat_name.toLower();
    // Named before the chat opens: derived screens title it their own way.
    _controller->chat_data()->chat_name = name;
    _character_name->setText(_character_display_name());
    if (const QJsonObject* character = _services.chat_app_global.chats_helper.get_character(name))
        _set_profile_picture(character->value(QStringLiteral("image")).toString());
    _controller->open(name, new_dialogue_path);
    // In a developer build a writer's saved edit shows in the open chat at once.
    if (platform::is_dev_build()) {
        // Opening a second chat in the same screen must not leave the first one's reloader at work
        // beside the new one.
        delete _live_reload;
        _live_reload = new LiveReload(
            *_controller, _controller->chat_data(),
            [this](const QString& text) { _notification_popup->show_notification(text, QString(), QString()); }, this);
    }
}

QString ChatAppDM::_character_display_name() const {
    return platform::tr_ctx(util_dialogue::chat_to_character_name(_controller->chat_data()->chat_name),
                            QStringLiteral("characters"));
}

void ChatAppDM::roll_back_to_history_index(int rollback_index) {
    _controller->roll_back_to_history_index(rollback_index);
}

void ChatAppDM::load_bubble_from_history_index(int index, bool prepend_instead_of_append) {
    _controller->load_bubble_from_history_index(index, prepend_instead_of_append);
}

// Placement decides more than the position. A LIVE line hides the typing bubble, scrolls to the
// end and may play a sound; a HISTORY_END line is appended without any of that; a HISTORY_TOP line
// goes above the others and has the scroll position corrected afterwards.
void ChatAppDM::add_bubble(const QString& text, const QString& speaker, int history_index, Placement placement) {
    switch (placement) {
        case Placement::LIVE:
            _sound_for(append_bubble(text, speaker, history_index, true));
            break;
        case Placement::HISTORY_END:
            append_bubble(text, speaker, history_index, false);
            break;
        case Placement::HISTORY_TOP:
            prepend_bubble(text, speaker, history_index);
            break;
    }
}

// Takes bubbles off the end until the last one lies before `history_index`, which relies on the
// window being in history order. With bubbles for entries 3, 5, 8 and 9 and an index of 5, the
// bubbles 9, 8 and 5 go and 3 stays.
void ChatAppDM::remove_bubbles_from(int history_index) {
    while (_scroll->bubble_count() > 0 && _scroll->history_index_at(_scroll->bubble_count() - 1) >= history_index)
        _scroll->remove_bubble(_scroll->last_bubble());
    // The remembered reply was rolled back. A new reply may get the same index, and it must not
    // count as seen because of the old one's typing.
    if (_typing_after_reply >= history_index)
        _typing_after_reply = -1;
    // The bubble that is now last has a new neighbour below, so whether it ends a run, and so
    // shows its time, may have changed.
    if (_scroll->bubble_count() > 0)
        _decorate(_scroll->bubble_count() - 1);
    _update_seen();
    _update_presence();
}

void ChatAppDM::clear_bubbles() {
    _scroll->clear_bubbles();
    // The mark must be forgotten with the list, or _update_seen() would go on to clear the caption
    // of a bubble that is no longer shown.
    _seen_bubble.clear();
}

namespace {

namespace timeline = core::chat_timeline;

// Relies on the message types being numbered in a row from MSG_SYSTEM to MSG_CHARACTER; a type
// added between them would count as a line.
bool is_line_type(int type) {
    return (type >= ChatData::MSG_SYSTEM && type <= ChatData::MSG_CHARACTER) || type == ChatData::CHOICE;
}

// A bubble whose index lies outside the history gets no time rather than an invalid read.
timeline::Item item_of(const msg_bubble_generic* bubble, const ChatHistory& history) {
    const int i = bubble->history_index;
    return {bubble->sender, i >= 0 && i < history.size() ? history.time(i) : std::nullopt, bubble->is_time_skip()};
}

// An entry beyond the window's ends, as near as the history alone tells: a
// choice counts as the player's, a system entry as no time skip.
std::optional<timeline::Item> history_item(const ChatHistory& history, int from, int step) {
    // Steps over entries that are not lines, backwards with a step of -1 and forwards with 1. A
    // start already past either end finds nothing.
    for (int i = from; i >= 0 && i < history.size(); i += step) {
        const int type = history.type(i);
        if (!is_line_type(type))
            continue;
        const QString sender = type == ChatData::MSG_SYSTEM      ? QStringLiteral("system")
                               : type == ChatData::MSG_CHARACTER ? QString()
                                                                 : QStringLiteral("player");
        return timeline::Item{sender, history.time(i), false};
    }
    return std::nullopt;
}

// No message or choice came after the entry.
bool is_newest_line(const ChatHistory& history, int index) {
    for (qsizetype i = index + 1; i < history.size(); ++i)
        if (is_line_type(history.type(i)))
            return false;
    return true;
}

}  // namespace

// Works out a bubble's day divider, its time caption and, in a group chat, its place in a run,
// from the lines just before and after it. A position outside the window is ignored, so callers
// may pass a neighbour's position without checking that it exists.
void ChatAppDM::_decorate(int position) {
    if (position < 0 || position >= _scroll->bubble_count())
        return;
    const ChatHistory& history = chat_data()->history;
    auto* bubble = static_cast<msg_bubble_generic*>(_scroll->bubble_at(position));
    const timeline::Item item = item_of(bubble, history);
    // At the window's edge the neighbour comes from the history. If the window starts at entry 20,
    // the search goes back from entry 19, so the top bubble gets no divider merely for being on
    // top.
    const std::optional<timeline::Item> before =
        position > 0
            ? std::optional(item_of(static_cast<msg_bubble_generic*>(_scroll->bubble_at(position - 1)), history))
            : history_item(history, bubble->history_index - 1, -1);
    std::optional<timeline::Item> after;
    if (position + 1 < _scroll->bubble_count())
        after = item_of(static_cast<msg_bubble_generic*>(_scroll->bubble_at(position + 1)), history);
    else
        after = history_item(history, bubble->history_index + 1, 1);
    const QLocale locale = timeline::game_locale();
    const auto now = static_cast<qint64>(platform::clock::unix_time());
    // The time is read without a check here and in the caption below, so divider_before() and
    // ends_run() may say yes only for an item that has one.
    bubble->set_day_divider(timeline::divider_before(before, item) ? timeline::day_label(*item.time, now, locale)
                                                                   : QString());
    bubble->set_time_caption(timeline::ends_run(item, after) ? timeline::time_label(*item.time, locale) : QString());
    if (_controller->is_group_chat)
        bubble->set_run_place(before && timeline::continues_run(*before, item),
                              !after || !timeline::continues_run(item, *after));
}

// Needed when something common to the captions changes, such as the language. It does nothing
// before the bubble list exists.
void ChatAppDM::_decorate_all() {
    if (!_scroll)
        return;
    for (int p = 0; p < _scroll->bubble_count(); ++p)
        _decorate(p);
    _seen_bubble.clear();
    _update_seen();
}

// Moves the "Seen" caption to the player's last reply. It walks up from the newest bubble:
// character bubbles met on the way show that the reply was read, and the first player bubble is
// the reply. With a reply at entry 7 and answers at 8 and 9, the walk passes 9 and 8 and stops at
// 7, which is marked seen at the time of entry 8.
void ChatAppDM::_update_seen() {
    const ChatHistory& history = chat_data()->history;
    msg_bubble_generic* reply = nullptr;
    std::optional<qint64> seen_at;
    bool seen = false;
    // The window must reach the newest message, or its last reply is not the chat's.
    int last_message = -1;
    // Finds the newest message of the whole history; choices don't count here. It stays -1 when
    // there is none.
    for (qsizetype i = history.size() - 1; i >= 0 && last_message < 0; --i)
        if (history.type(i) >= ChatData::MSG_SYSTEM && history.type(i) <= ChatData::MSG_CHARACTER)
            last_message = static_cast<int>(i);
    const int count = _scroll->bubble_count();
    if (count > 0 && _scroll->history_index_at(count - 1) >= last_message) {
        for (int p = count - 1; p >= 0; --p) {
            auto* bubble = static_cast<msg_bubble_generic*>(_scroll->bubble_at(p));
            if (bubble->get_type() == msg_bubble_generic::PLAYER) {
                reply = bubble;
                break;
            }
            if (bubble->get_type() == msg_bubble_generic::CHARACTER) {
                seen = true;
                // Overwritten at each answer on the way up, so the earliest answer after the reply
                // gives the time.
                seen_at = bubble->history_index < history.size() ? history.time(bubble->history_index) : std::nullopt;
            }
        }
    }
    // Typing counts as having read the reply even before an answer is there, and the moment the
    // typing began serves as the time.
    if (reply && !seen && _typing_after_reply == reply->history_index) {
        seen = true;
        seen_at = _typing_started_at;
    }
    // Only one bubble carries the caption, so the one that had it before gives it up when the
    // reply is another.
    if (_seen_bubble && _seen_bubble != reply)
        _seen_bubble->set_seen_caption(QString());
    _seen_bubble = reply;
    if (!reply)
        return;
    const std::optional<qint64> sent =
        reply->history_index < history.size() ? history.time(reply->history_index) : std::nullopt;
    reply->set_seen_caption(seen ? timeline::seen_label(sent, seen_at, timeline::game_locale()) : QString());
}

// Chooses the line under the character's name from three things: whether typing is shown, whether
// a next line is on its way, and when the character last wrote. Group chats pass neither of the
// last two, as no single character stands for the chat. An empty text hides the label.
void ChatAppDM::_update_presence() {
    if (!_presence)
        return;
    std::optional<qint64> last_seen;
    if (!_controller->is_group_chat) {
        const ChatHistory& history = chat_data()->history;
        for (qsizetype i = history.size() - 1; i >= 0; --i)
            if (history.type(i) == ChatData::MSG_CHARACTER) {
                last_seen = history.time(i);
                break;
            }
    }
    // A running autoadvance timer means the next line is already due.
    const bool coming = !_controller->is_group_chat && _autoadvance_timer->isActive();
    const timeline::Presence presence = timeline::presence(_typing_shown, coming, last_seen);
    const QString text = timeline::presence_label(
        presence, last_seen, static_cast<qint64>(platform::clock::unix_time()), timeline::game_locale());
    _presence->setText(text);
    _presence->setVisible(!text.isEmpty());
}

// The newest in the window, which need not be the newest of the history; nullopt when no bubble is
// shown.
std::optional<ConversationView::ShownBubble> ChatAppDM::newest_bubble() const {
    auto* bubble = static_cast<msg_bubble_generic*>(_scroll->last_bubble());
    if (!bubble)
        return std::nullopt;
    return ShownBubble{_scroll->history_index_at(_scroll->bubble_count() - 1),
                       bubble->get_type() == msg_bubble_generic::PLAYER};
}

void ChatAppDM::scroll_to_end() {
    _scroll->scroll_to_end();
}

// The timer starts before the presence is worked out, because the presence asks whether it is
// running.
void ChatAppDM::start_autoadvance(double seconds) {
    _autoadvance_timer->start(platform::clock::timer_ms(seconds));
    _update_presence();
    emit autoadvance_started(seconds);
}

void ChatAppDM::stop_autoadvance() {
    // Stopped before the typing is hidden, so that the presence worked out there no longer finds a
    // line on its way.
    _autoadvance_timer->stop();
    _hide_typing();
}

bool ChatAppDM::autoadvance_running() const {
    return _autoadvance_timer->isActive();
}

// Tells whether the lines since the last manual advance fill the screen. The view's height is
// taken first; the wait of one frame and ensure_layout() then give new bubbles their real heights,
// without which the sum would be wrong. The bubbles are handed over newest first, and
// rules::screen_filled() decides.
platform::Task<bool> ChatAppDM::screen_filled_since(int last_manual) {
    const int view_height = _scroll->view_height();
    co_await platform::next_frame();
    _scroll->ensure_layout();
    QList<rules::FillBubble> bubbles;
    bubbles.reserve(_scroll->bubble_count());
    for (int p = _scroll->bubble_count() - 1; p >= 0; --p) {
        auto* bubble = static_cast<msg_bubble_generic*>(_scroll->bubble_at(p));
        bubbles.append({bubble->height(), bubble->history_index, bubble->get_type() == msg_bubble_generic::PLAYER});
    }
    co_return rules::screen_filled(bubbles, view_height, last_manual);
}

platform::Task<bool> ChatAppDM::should_pause_auto_advance_due_to_ui_fill() {
    return screen_filled_since(_controller->last_manual_advance_history_index);
}

platform::Task<> ChatAppDM::pause(double seconds) {
    co_await platform::wait_seconds(seconds);
}

void ChatAppDM::show_read_only_notice(ReadOnly why) {
    // Stored before _retranslate(), which chooses the notice's words by it.
    _read_only_reason = why;
    _retranslate();
    _read_only_notice->show();
}

void ChatAppDM::_on_reply_pressed(int id) {
    _controller->reply(id);
}

void ChatAppDM::_on_skip_mode_button_toggled(bool toggled_on) {
    _controller->set_skip_mode(toggled_on);
}

// Runs on release and for the jump-back key. If the hold has already opened the reset question,
// the release that ends the hold must not also undo a choice.
void ChatAppDM::_on_jump_back_button_pressed() {
    if (_reset_popup->isVisible())
        return;
    _long_press_timer->stop();
    _controller->jump_back();
}

// Shared by the hold, the restart control at the chat's end and the reset key. A read-only chat
// can't be started over, so it isn't asked about.
void ChatAppDM::_on_jump_back_button_long_press() {
    if (_controller->read_only())
        return;
    _reset_popup->show_popup();
}

// Saves first, while this screen and its controller are certain to be still there.
void ChatAppDM::change_scene(const QString& scene_path) {
    save_chat();
    _services.navigator().open(scene_path);
}

void ChatAppDM::save_chat() {
    _controller->save();
}

// For callers that need the save finished on disk: save_chat() alone may leave the writing to the
// background.
void ChatAppDM::save_chat_and_wait() {
    save_chat();
    platform::save_files::wait_for_background_writes();
}

void ChatAppDM::_set_profile_picture(const QString& image_path) {
    // The loaded image is kept at full size so that each later change of scale can round it
    // afresh.
    _profile_image = ui::media_loading::load_picture(image_path);
    _apply_header_metrics();
}

// `scroll` is true for a line that arrives now and false for one rebuilt from the history. An
// arriving line loads its picture at once, ends the typing, updates the presence and scrolls to
// the end; a rebuilt one loads its picture in the background and leaves the view where it is.
msg_bubble_generic* ChatAppDM::append_bubble(const QString& text, const QString& speaker, int history_index,
                                             bool scroll) {
    if (scroll)
        _hide_typing();  // the line that was being typed has arrived
    msg_bubble_generic* bubble = _make_bubble(text, speaker, history_index, !scroll);
    _scroll->append_bubble(bubble, history_index);
    const int position = _scroll->bubble_count() - 1;
    // The former last bubble is done again because the new one may continue its run, which takes
    // its time caption away.
    _decorate(position - 1);
    _decorate(position);
    // Bubbles the windowing brings back while scrolling down stand before the
    // newest reply's answer: only the newest can change what "Seen" marks.
    if (scroll || is_newest_line(chat_data()->history, history_index))
        _update_seen();
    if (scroll) {
        _update_presence();
        _scroll->scroll_to_end();
    }
    return bubble;
}

// Makes or reuses a bubble and fills it: who wrote it, then its picture, sound, video or text,
// then the connections that content needs. It does not place the bubble; append_bubble() and
// prepend_bubble() do that.
msg_bubble_generic* ChatAppDM::_make_bubble(const QString& text, const QString& speaker, int history_index,
                                            bool async_loading) {
    const QString shown_speaker = rules::capitalize_words(speaker);
    const SpeakerKind kind = rules::speaker_kind(shown_speaker);
    const rules::MediaLine media = rules::media_line(text);
    msg_bubble_generic* bubble = nullptr;
    // Only plain text goes into a kept bubble; a line with media gets a new one.
    if (!media.is_image() && !media.is_audio() && !media.is_video()) {
        for (qsizetype i = _spare_bubbles.size() - 1; i >= 0 && !bubble; --i) {
            // A kept bubble may have been destroyed meanwhile and read as null. The type must
            // match, because a bubble's kind is given when it is made.
            if (_spare_bubbles[i] && _spare_bubbles[i]->get_type() == kind) {
                bubble = _spare_bubbles.takeAt(i);
                bubble->clear_for_reuse();
            }
        }
    }
    // Born in the list: moved into it later, the bubble and its parts would
    // be styled a second time for their new parent.
    if (!bubble)
        bubble = new msg_bubble_generic(kind, _scroll->bubble_list());
    bubble->history_index = history_index;
    const bool time_skip = speaker.toLower() == dialogue::TIME_SKIP_SPEAKER;
    bubble->set_time_skip(time_skip);
    // The timeline compares these names to find runs by one writer. Characters use the lower-case
    // speaker, so a different spelling of capitals doesn't break a run.
    bubble->sender = kind == msg_bubble_generic::PLAYER   ? QStringLiteral("player")
                     : kind == msg_bubble_generic::SYSTEM ? QStringLiteral("system")
                                                          : speaker.toLower();
    // A screen reader names who wrote each message; group chats show it.
    bubble->set_speaker(kind == msg_bubble_generic::CHARACTER && !_controller->is_group_chat ? _character_display_name()
                                                                                             : QString());
    if (_controller->is_group_chat && !shown_speaker.isEmpty() && kind == msg_bubble_generic::CHARACTER) {
        bubble->show_character_name(shown_speaker);
        const QString who = speaker.toLower();
        // Each speaker's picture is fetched from the roster once and then kept for the screen's
        // life, even if the roster had none to give.
        auto picture = _speaker_pictures.constFind(who);
        if (picture == _speaker_pictures.constEnd())
            picture = _speaker_pictures.insert(who, core::roster::speaker_picture(ChatAppConstants::roster(), who));
        bubble->set_sender_picture(*picture, shown_speaker);
    }

    if (media.is_image()) {
        bubble->set_image(media.path, async_loading);
        // A pixelated picture is not connected to the viewer, so tapping it does not show it in
        // full.
        if (media.kind == rules::MediaKind::IMAGE_PIXELATED)
            bubble->set_image_pixelate(true);
        else
            connect(bubble, &msg_bubble_generic::image_triggered, _media_viewer, &MediaViewer::show_image);
    } else if (media.is_audio()) {
        bubble->set_audio_message(media.path);
    } else if (media.is_video()) {
        bubble->set_video(media.path);
        connect(bubble, &msg_bubble_generic::video_triggered, _media_viewer, &MediaViewer::show_video);
    } else {
        bubble->set_text(text);
        // The question appears only where the controller allows going back; a tap on another
        // message does nothing.
        connect(bubble, &msg_bubble_generic::jump_back_triggered, this, [this](int index) {
            if (_controller->can_roll_back_to(index))
                _jump_popup->show_popup(index, this);
        });
    }
    if (kind == msg_bubble_generic::CHARACTER && (media.is_image() || media.is_video())) {
        // Connected after the viewer's own show, which clears the caption.
        const QString sender = _controller->is_group_chat
                                   ? platform::tr_ctx(shown_speaker, QStringLiteral("characters"))
                                   : _character_display_name();
        // The caption is set only if the viewer really opened. A pixelated picture triggers this
        // too but opens nothing.
        const auto name_sender = [viewer = _media_viewer, sender] {
            if (viewer->isVisible())
                viewer->set_caption(sender);
        };
        connect(bubble, &msg_bubble_generic::image_triggered, _media_viewer, name_sender);
        connect(bubble, &msg_bubble_generic::video_triggered, _media_viewer, name_sender);
    }
    return bubble;
}

// Adds a bubble above the others, then moves the view down by the bubble's height so that the
// messages being read stay where they were.
msg_bubble_generic* ChatAppDM::prepend_bubble(const QString& text, const QString& speaker, int history_index) {
    // Bubbles from history load their pictures in the background.
    msg_bubble_generic* bubble = _make_bubble(text, speaker, history_index, true);
    _scroll->prepend_bubble(bubble, history_index);
    _decorate(0);
    // The bubble that was on top now has a shown neighbour above it, which may change its divider
    // and its place in a run.
    _decorate(1);
    // The screen, bubble and count are passed as arguments, not captured: a coroutine keeps its
    // parameters, while a lambda's captures end with the temporary lambda at the first wait.
    spawn([](ChatAppDM* self, QPointer<msg_bubble_generic> placed, int reuse_count) -> platform::Task<> {
        co_await platform::wait_seconds(PREPEND_CORRECTION_WAIT);
        // During the wait the bubble may have been destroyed, or unloaded and filled with another
        // line. Its height would then correct the view for a message that isn't there.
        if (!placed || placed->reuse_count() != reuse_count)
            co_return;
        self->_scroll->ensure_layout();
        // With an offset of 100, a bubble 60 high and a separation of 8, the view moves to 168.
        self->_scroll->set_scroll_offset(self->_scroll->scroll_offset() + placed->height() +
                                         self->_scroll->separation());
    }(this, bubble, bubble->reuse_count()));
    return bubble;
}

// Offers an unloaded bubble a place among the spares for _make_bubble(). True means it was kept;
// false means it is of no use here, being no text bubble, outside the list, or one too many.
bool ChatAppDM::keep_unloaded_bubble(QWidget* widget) {
    auto* bubble = qobject_cast<msg_bubble_generic*>(widget);
    if (!bubble || !bubble->reusable_for_text() || bubble->parentWidget() != _scroll->bubble_list())
        return false;
    // Bubbles destroyed since are dropped first, or their empty places would count towards the
    // limit.
    _spare_bubbles.removeAll(nullptr);
    if (_spare_bubbles.size() >= MAX_SPARE_BUBBLES)
        return false;
    _spare_bubbles.append(bubble);
    return true;
}

const ChatHistory& ChatAppDM::windowed_history() const {
    return _controller->chat_data()->history;
}

// Shows that a character is writing and counts the player's newest reply as read. The order
// matters: hiding comes first and clears the old state, the new state is set next, and the "Seen"
// mark and the presence are worked out from it last.
void ChatAppDM::show_typing(const QString& speaker) {
    // Clears both typing bubbles, so changing from one place to the other never shows two.
    _hide_typing();
    // The character read the player's reply, if that is the newest bubble.
    if (const auto newest = newest_bubble(); newest && newest->is_player) {
        // Several waits may follow one reply. Only the first sets the time, so "Seen" doesn't move
        // forward with each new line being typed.
        if (_typing_after_reply != newest->history_index)
            _typing_started_at = static_cast<qint64>(platform::clock::unix_time());
        _typing_after_reply = newest->history_index;
    }
    _typing_shown = true;
    _choices->hide_waiting_dots();  // the bubble is the sign now, not the panel's dots
    QWidget* viewport = _scroll->viewport();
    const QRect list = _scroll->bubble_list()->geometry();
    const int height = _typing_inline->sizeHint().height();
    // With the list ending at 399, a bubble 50 high and a viewport of 600, 449 is less than 600
    // and the bubble goes inside, at 400. With the list ending at 570, 620 is too much and the
    // strip above the choices is used.
    if (list.bottom() + height < viewport->height()) {
        _typing_inline->setGeometry(0, std::max(0, list.bottom() + 1), viewport->width(), height);
        _typing_inline->show_typing(speaker);
        _typing_inline->raise();
    } else {
        _typing->show_typing(speaker);
    }
    _update_seen();
    _update_presence();
}

void ChatAppDM::_hide_typing() {
    _typing->hide();
    _typing_inline->hide();
    if (_typing_shown) {
        // Cleared before the presence is worked out, since the presence reads it. When nothing was
        // being typed, the label is left alone.
        _typing_shown = false;
        _update_presence();
    }
}

void ChatAppDM::show_blocked_hint() {
    _hide_typing();
    _choices->show_blocked_hint(
        platform::tr_ctx("Continue other chats to hear more from %1", "chat").arg(_character_display_name()));
}

// Shows the panel for `amount`, which is either the number of replies or one of the dm_choices
// states such as ADVANCE and RESET.
void ChatAppDM::_show_choices(int amount, const QStringList& texts) {
    // Whatever the panel shows next, the typing is over (a wait shows it again).
    _hide_typing();
    // Remembered for trigger_action(), which allows a key only what the panel offers at that
    // moment.
    _choices_state = amount;
    _update_presence();
    _choices->show_buttons(amount, texts);
    // The panel's buttons may be new since _build_ui() took the focus from the others, so they are
    // done again each time.
    for (QPushButton* button : _choices->findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    emit choices_shown(amount);
}

void ChatAppDM::_on_leave_pressed() {
    change_scene(ui::scene_paths::CHAT_APP_CONTACTS);
}

void ChatAppDM::show_notification(const QString& text, const QString& icon_path, const QString& scene_target) {
    // Scripts write their notifications in English; zel-dialogue pot puts the
    // written-out ones into the template under this context.
    _notification_popup->show_notification(platform::tr_ctx(text, "notifications"), icon_path, scene_target);
    SoundCues::cue(SoundCues::Cue::BANNER);
}

// System lines make no sound.
void ChatAppDM::_sound_for(const msg_bubble_generic* arrived) {
    // Only lines that arrive now: a chat rebuilt from its history is silent.
    if (arrived->get_type() == msg_bubble_generic::PLAYER)
        SoundCues::cue(SoundCues::Cue::SENT);
    else if (arrived->get_type() == msg_bubble_generic::CHARACTER)
        SoundCues::cue(SoundCues::Cue::MESSAGE);
}

// Leaves for another chat after saving this one. If the contact list doesn't know the name, the
// script path stays empty and the chat is opened by name alone.
void ChatAppDM::open_chat(const QString& chat_name) {
    const QString name = chat_name.toLower();
    QString script;
    if (const QJsonObject* character = _services.chat_app_global.chats_helper.get_character(name))
        script = character->value(QStringLiteral("dialogue")).toString();
    save_chat();
    _services.navigator().open(ui::scene_paths::CHAT_APP_DM, ui::scene_paths::Chat{name, script});
}

// Does what a key stands for, through the same handlers as the buttons. False means the action
// doesn't fit what the panel shows now, and the key may go on to others.
bool ChatAppDM::trigger_action(Action action) {
    switch (action) {
        case Action::ADVANCE:
            // At the end the one control is the restart, which asks first.
            if (_choices_state == dm_choices::RESET) {
                _on_jump_back_button_long_press();
                return true;
            }
            if (_choices_state != dm_choices::ADVANCE)
                return false;
            // Id 0 is the plain advance; the replies count from 1.
            _on_reply_pressed(0);
            return true;
        case Action::CHOICE_1:
        case Action::CHOICE_2:
        case Action::CHOICE_3:
        case Action::CHOICE_4:
        case Action::CHOICE_5:
        case Action::CHOICE_6: {
            // Relies on the choice actions being numbered in a row: CHOICE_3 gives 3, the id of
            // the third reply.
            const int n = static_cast<int>(action) - static_cast<int>(Action::CHOICE_1) + 1;
            // Refuses a number beyond the replies shown, such as 3 when there are two, and any
            // number before the panel was first set.
            if (!_choices_state || *_choices_state < n)
                return false;
            _on_reply_pressed(n);
            return true;
        }
        case Action::JUMP_BACK:
            _on_jump_back_button_pressed();
            return true;
        case Action::RESET_CHAT:
            _on_jump_back_button_long_press();
            return true;
        case Action::TOGGLE_SKIP: {
            const bool on = !_controller->skip_mode_enabled;
            // Changing the button would emit toggled() and run the handler through that connection
            // as well; blocked, it runs once, by the call below.
            const QSignalBlocker quiet(_skip_mode_button);
            _skip_mode_button->setChecked(on);
            _on_skip_mode_button_toggled(on);
            return true;
        }
    }
    return false;
}

namespace {

// Which actions a key may mean, in the order of the action table.
QList<ChatAppDM::Action> actions_for(const QKeyEvent* event) {
    using A = ChatAppDM::Action;
    const int key = event->key();
    // Control sets starting over apart from undoing one choice, both on Backspace, and keeps the
    // other keys free for shortcuts.
    const bool chord = event->modifiers().testFlag(Qt::ControlModifier);
    QList<A> actions;
    if (!chord && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter))
        actions.append(A::ADVANCE);
    // Key_3 lies two after Key_1 and so gives the action two after CHOICE_1, which is CHOICE_3.
    if (!chord && key >= Qt::Key_1 && key <= Qt::Key_6)
        actions.append(static_cast<A>(static_cast<int>(A::CHOICE_1) + key - Qt::Key_1));
    if (!chord && key == Qt::Key_Backspace)
        actions.append(A::JUMP_BACK);
    if (chord && key == Qt::Key_Backspace)
        actions.append(A::RESET_CHAT);
    if (!chord && key == Qt::Key_S)
        actions.append(A::TOGGLE_SKIP);
    return actions;
}

}  // namespace

// Moves the focus through the tappable messages and then the panel's buttons, with the chat itself
// as the stop between the end and the start. It is needed because the buttons refuse focus by Tab.
// It returns true on each path, so Qt's own focus order is never used.
bool ChatAppDM::focusNextPrevChild(bool next) {
    for (ConfirmPopup* popup : {static_cast<ConfirmPopup*>(_reset_popup), static_cast<ConfirmPopup*>(_jump_popup)})
        if (popup && popup->isVisible())
            return true;  // the popup keeps Tab within its card
    // The messages in the list's order, then the panel's controls as they stand.
    QList<QWidget*> stops;
    for (int p = 0; p < _scroll->bubble_count(); ++p) {
        auto* bubble = qobject_cast<msg_bubble_generic*>(_scroll->bubble_at(p));
        if (bubble && bubble->isVisible() && bubble->tappable())
            stops.append(bubble);
    }
    // The first `bubbles` entries of `stops` are messages and the rest are controls.
    const qsizetype bubbles = stops.size();
    QList<QAbstractButton*> controls;
    for (QAbstractButton* button : _choices->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled())
            controls.append(button);
    // Ordered by where they stand, top to bottom and then left to right, in this screen's
    // coordinates, as the buttons may have different parents.
    std::sort(controls.begin(), controls.end(), [this](const QWidget* a, const QWidget* b) {
        const QPoint pa = a->mapTo(this, QPoint(0, 0));
        const QPoint pb = b->mapTo(this, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    for (QAbstractButton* button : controls)
        stops.append(button);

    const QWidget* focused = QApplication::focusWidget();
    // Stays -1 when the focus is on none of the stops; focus on a part inside a stop counts as
    // being on that stop.
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size(); ++i)
        if (stops[i] == focused || stops[i]->isAncestorOf(focused))
            at = i;
    if (at < 0 && focused && focused != this && isAncestorOf(focused)) {
        // The focused stop went away (scrolled out, rolled back, answered): the chat has the keys.
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    QWidget* target = nullptr;
    // Past either end there is no target, so the chat takes the focus. With five stops, Tab from
    // the last would lead to index 5, which doesn't exist.
    if (at >= 0) {
        const qsizetype step = next ? 1 : -1;
        if (at + step >= 0 && at + step < stops.size())
            target = stops[at + step];
    } else if (!next && !controls.isEmpty()) {
        target = controls.last();  // Shift+Tab from the chat: the answers first
    } else {
        // From the chat: the first (or last) message in view.
        const QRect view(_scroll->viewport()->mapTo(this, QPoint(0, 0)), _scroll->viewport()->size());
        // Only messages in view are considered, so Tab from the chat starts where the player is
        // reading, not at the top of the window.
        QList<QWidget*> in_view;
        for (qsizetype i = 0; i < bubbles; ++i)
            if (view.intersects(QRect(stops[i]->mapTo(this, QPoint(0, 0)), stops[i]->size())))
                in_view.append(stops[i]);
        if (!in_view.isEmpty())
            target = next ? in_view.first() : in_view.last();
        else if (!controls.isEmpty())
            target = controls.first();
    }
    if (!target) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // A message further up or down may be out of sight, so it is brought into view before it gets
    // the focus; the controls are outside the scroll area.
    if (qobject_cast<msg_bubble_generic*>(target))
        _scroll->ensureWidgetVisible(target, 0, 0);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Offers a key first to an open popup, then to a focused message or button for Escape, then to the
// chat's own actions, and last to the base class.
void ChatAppDM::keyPressEvent(QKeyEvent* event) {
    // A popup holds the keys as it holds taps: Return answers it, Escape is
    // its Cancel, and nothing reaches the chat beneath while it asks.
    for (ConfirmPopup* popup : {static_cast<ConfirmPopup*>(_reset_popup), static_cast<ConfirmPopup*>(_jump_popup)}) {
        if (popup && popup->isVisible()) {
            popup->handle_key(event);
            return;
        }
    }
    // From a focused message, Escape comes back to the chat rather than leaving it.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) && QApplication::focusWidget() != this &&
        isAncestorOf(QApplication::focusWidget())) {
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    // A held key takes its action once: a held Backspace must not eat the
    // whole chat choice by choice.
    for (Action action : actions_for(event)) {
        // The repeat is tested first, so a held key is accepted without running its action. A
        // first press that the panel refuses is not accepted here and goes on to the base class.
        if (event->isAutoRepeat() || trigger_action(action)) {
            event->accept();
            return;
        }
    }
    platform::Screen::keyPressEvent(event);
}
