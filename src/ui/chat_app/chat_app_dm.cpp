#include "ui/chat_app/chat_app_dm.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

#include "core/async_loader.h"
#include "core/chat_app/chat_app_dm_rules.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_data_commands.h"
#include "core/chat_app/util_dialogue.h"
#include "core/dialogue_resources.h"
#include "core/services.h"
#include "core/gallery/gallery_global.h"
#include "platform/clock.h"
#include "platform/dev_build.h"
#include "platform/frame_clock.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/scene_tree.h"
#include "platform/translation_server.h"
#include "platform/waits.h"
#include "ui/chat_app/dm_choices.h"
#include "ui/chat_app/header_icons.h"
#include "ui/chat_app/dm_jump_popup.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/chat_app/notification_popup.h"
#include "ui/chat_app/reset_popup.h"
#include "ui/gallery/media_viewer.h"
#include "ui/media_loading.h"
#include "ui/scene_paths.h"
#include "ui/theme.h"

using dialogue::LineRecord;
using dialogue::Mode;
namespace rules = chat_app_dm_rules;

namespace {

ChatAppDM::Services g_services;

constexpr int PROFILE_PICTURE_SIZE = 40;

bool is_message_type(int type) {
    return type == ChatData::MSG_SYSTEM || type == ChatData::MSG_PLAYER || type == ChatData::MSG_CHARACTER;
}

QString entry_text(const QJsonObject& entry) {
    return QString::fromUtf8(platform::json::stringify(entry));
}

// A script with errors loads without lines; judged by it, every entry of the
// history would look stale and the whole chat would be undone.
bool unreadable(const dialogue::ScriptPtr& script) {
    return !script || script->has_errors();
}

QString first_error(const dialogue::ScriptPtr& script) {
    if (!script)
        return QStringLiteral("the file is missing");
    for (const dialogue::Diagnostic& d : script->diagnostics())
        if (d.severity == dialogue::Severity::Error)
            return d.to_string();
    return {};
}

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
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace

void ChatAppDM::set_services(const Services& services) {
    g_services = services;
}

ChatAppDM::Services ChatAppDM::services() {
    Services out = g_services;
    if (!out.chat_app_global)
        out.chat_app_global = &services::chat_app_global();
    if (!out.gallery_global)
        out.gallery_global = &services::gallery_global();
    return out;
}

ChatAppDM::ChatAppDM(QWidget* parent) : platform::Screen(parent), _chat_data(new ChatData(this)) {
    setObjectName(QStringLiteral("ChatAppDM"));
    dialogue_resources::register_with_loader();
    is_dev_build = platform::is_dev_build();

    const Services reached = services();
    _global = reached.chat_app_global;
    _gallery = reached.gallery_global;
    chat_data_commands = new ChatDataCommands(_chat_data, this, _global, this);
    command_objects.append(_global);
    command_objects.append(chat_data_commands);
    _runtime.set_translator([](const QString& key, const QString& context) { return platform::tr_ctx(key, context); });

    connect(_chat_data, &ChatData::dialogue_file_changed, this, &ChatAppDM::_on_dialogue_file_changed);
    connect(&_runtime, &dialogue::DialogueRuntime::dialogue_ended, this, &ChatAppDM::_on_dialogue_ended);

    _build_ui();
}

ChatAppDM::~ChatAppDM() {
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
    _leave_button->setIcon(header_icons::back(accent));
    _jump_back_button->setIcon(header_icons::jump_back(accent));

    auto* header_row = new QHBoxLayout(header);
    _header_row = header_row;
    header_row->addWidget(_leave_button);
    header_row->addWidget(_profile_picture);
    header_row->addWidget(_character_name, 1);
    header_row->addWidget(_skip_mode_button);
    header_row->addWidget(_jump_back_button);

    _scroll = new dm_scroll_container(this);
    _scroll->set_host(this);
    // Pictures arrive after their bubbles were placed and make the list taller;
    // a player reading the newest messages keeps them in view meanwhile.
    QScrollBar* bar = _scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { _following_end = value >= bar->maximum() - 1; });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (_following_end && !_scroll->is_scrolling)
            bar->setValue(maximum);
    });
    _choices = new dm_choices(this);
    _choices->setObjectName(QStringLiteral("Choices"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(_scroll, 1);
    _read_only_notice = new msg_bubble_generic(msg_bubble_generic::SYSTEM, this);
    _read_only_notice->setObjectName(QStringLiteral("ReadOnlyNotice"));
    _read_only_notice->hide();
    column->addWidget(_read_only_notice);
    column->addWidget(_choices);

    _autoadvance_timer = new QTimer(this);
    _autoadvance_timer->setObjectName(QStringLiteral("AutoadvanceTimer"));
    _autoadvance_timer->setSingleShot(true);
    connect(_autoadvance_timer, &QTimer::timeout, this, [this] { _spawn_advance(); });

    _long_press_timer = new QTimer(this);
    _long_press_timer->setObjectName(QStringLiteral("JumpBackLongPressTimer"));
    _long_press_timer->setSingleShot(true);
    connect(_long_press_timer, &QTimer::timeout, this, [this] { _on_jump_back_button_long_press(); });
    connect(_jump_back_button, &QPushButton::pressed, this,
            [this] { _long_press_timer->start(platform::clock::timer_ms(JUMP_BACK_LONG_PRESS)); });
    connect(_jump_back_button, &QPushButton::released, this, [this] { _on_jump_back_button_pressed(); });

    connect(_skip_mode_button, &QPushButton::toggled, this, [this](bool on) { _on_skip_mode_button_toggled(on); });
    connect(_leave_button, &QPushButton::clicked, this, [this] { _on_leave_pressed(); });
    connect(_choices, &dm_choices::reply_pressed, this, [this](int id) { _on_reply_pressed(id); });
    // Starting over undoes the whole chat: the end's restart control asks the
    // same question as holding the jump-back button.
    connect(_choices, &dm_choices::reset_pressed, this, [this] { _on_jump_back_button_long_press(); });

    _reset_popup = new reset_popup(this);
    connect(_reset_popup, &reset_popup::confirmed, this, [this] { roll_back_to_history_index(0); });
    _jump_popup = new dm_jump_popup(this);
    _notification_popup = new notification_popup(this);
    _notification_popup->setObjectName(QStringLiteral("NotificationPopup"));
    _notification_popup->chat_app_dm_node = this;
    _media_viewer = new MediaViewer(this);
    _media_viewer->setObjectName(QStringLiteral("MediaViewer"));

    _apply_header_metrics();
    _retranslate();

    // Keys belong to the screen's input actions, not to whichever button was
    // clicked last (Space would press it again).
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);
}

void ChatAppDM::on_screen_entered() {
    setFocus();
}

void ChatAppDM::_retranslate() {
    using platform::tr_ctx;
    _leave_button->setToolTip(tr_ctx("Back to the contacts"));
    _skip_mode_button->setText(tr_ctx("Skip"));
    _skip_mode_button->setToolTip(tr_ctx("Skip the messages you have already read (S)"));
    _jump_back_button->setToolTip(tr_ctx("Tap: back to your last choice (Backspace). Hold: start the chat over."));
    if (!_chat_data->chat_name.isEmpty())
        _character_name->setText(_character_display_name());
    _read_only_notice->set_text(
        tr_ctx("This chat's story file could not be read. Your messages are safe; the chat goes on once the game "
               "is repaired or updated."));
}

void ChatAppDM::_apply_header_metrics() {
    using ui::theme::px;
    // The header grows and shrinks with the phone like the bubbles below it.
    _header_row->setContentsMargins(px(6), px(6), px(10), px(6));
    _header_row->setSpacing(px(8));
    _leave_button->setIconSize(QSize(px(26), px(26)));
    _jump_back_button->setIconSize(QSize(px(26), px(26)));
    _profile_picture->setFixedSize(px(PROFILE_PICTURE_SIZE), px(PROFILE_PICTURE_SIZE));
    if (!_profile_image.isNull())
        _profile_picture->setPixmap(round_picture(_profile_image, px(PROFILE_PICTURE_SIZE), devicePixelRatioF()));
}

void ChatAppDM::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    if (event->type() == QEvent::StyleChange && _header_row)
        _apply_header_metrics();
    platform::Screen::changeEvent(event);
}

void ChatAppDM::initialize(const QString& new_chat_name, const QString& new_dialogue_path) {
    QElapsedTimer elapsed;
    elapsed.start();
    _chat_data->chat_name = new_chat_name.toLower();
    const QString& name = _chat_data->chat_name;
    const QString without_dev = name.startsWith(QStringLiteral("dev_")) ? name.mid(4) : name;
    is_group_chat = without_dev.startsWith(QStringLiteral("group_"));
    _character_name->setText(_character_display_name());

    if (const QJsonObject* character = _global->chats_helper.get_character(name))
        _set_profile_picture(character->value(QStringLiteral("image")).toString());
    _global->chats_helper.update_character(name);

    _chat_data->load_from_file();
    if (_chat_data->dialogue_file.isEmpty())
        _chat_data->dialogue_file = new_dialogue_path;

    // Checked before any entry is: an entry of an earlier chapter that fails
    // its check would otherwise cut the history down into the unreadable script.
    if (!_chat_data->history.isEmpty())
        _guard_unreadable(_script(_chat_data->dialogue_file), _chat_data->dialogue_file);
    load_last_bubbles();

    platform::log::out(QStringLiteral("INFO: loaded chat ") + name + QStringLiteral(" in ") +
                       QString::number(static_cast<double>(elapsed.nsecsElapsed()) / 1e6) + QStringLiteral("ms"));
    platform::log::out(QStringLiteral("INFO: dialogue file: ") + _chat_data->dialogue_file + QStringLiteral(" ID: ") +
                       _chat_data->current_id);
    spawn(_load_and_resume());
}

QString ChatAppDM::_character_display_name() const {
    return platform::tr_ctx(util_dialogue::chat_to_character_name(_chat_data->chat_name), QStringLiteral("characters"));
}

void ChatAppDM::_set_profile_picture(const QString& image_path) {
    _profile_image = ui::media::load_picture(image_path);
    _apply_header_metrics();
}

dialogue::ScriptPtr ChatAppDM::_script(const QString& path) {
    auto it = dialogue_resources_cache.constFind(path);
    if (it != dialogue_resources_cache.constEnd())
        return *it;
    dialogue::ScriptPtr script = dialogue_resources::load_now(path);
    dialogue_resources_cache.insert(path, script);
    return script;
}

platform::Task<> ChatAppDM::_load_and_resume() {
    const QString file = _chat_data->dialogue_file;
    const platform::Resource resource = co_await AsyncLoader::instance().load(file);
    dialogue_resource = dialogue_resources::script_of(resource);
    if (dialogue_resource && !dialogue_resources_cache.contains(file))
        dialogue_resources_cache.insert(file, dialogue_resource);
    if (_read_only || _guard_unreadable(dialogue_resource, file)) {
        _resumed = true;
        emit chat_resumed();
        co_return;
    }

    dialogue_line.reset();
    if (util_dialogue::line_id_valid(_chat_data->current_id, dialogue_resource))
        dialogue_line = _runtime.line_at(dialogue_resource, _chat_data->current_id, command_objects);
    if (!dialogue_line) {
        platform::log::out(QStringLiteral("ERROR: dialogue line is null after loading chat! ") +
                           _chat_data->dialogue_file);
        if (!_chat_data->history.isEmpty()) {
            platform::log::out(QStringLiteral("current bad last history item: ") +
                               entry_text(_chat_data->history.last()));
            _resumed = true;
            roll_back_to_previous_history_index();
            emit chat_resumed();
            co_return;
        }
        platform::log::out(QStringLiteral("no chat history, going back to start of dialogue file"));
        _chat_data->current_id = dialogue::NULL_LINE_ID;
        _chat_data->next_id = dialogue::NULL_LINE_ID;
        dialogue_line = _runtime.line_at(dialogue_resource, dialogue::NULL_LINE_ID, command_objects);
        if (!dialogue_line) {
            _show_choices(-1);
            _resumed = true;
            emit chat_resumed();
            co_return;
        }
    }
    _resumed = true;
    emit chat_resumed();
    if (_chat_data->next_id == dialogue::NULL_LINE_ID) {
        co_await advance();
    } else {
        co_await show_buttons();
        _scroll->scroll_to_end();
    }
}

void ChatAppDM::load_last_bubbles() {
    should_abort_loading_bubbles = false;
    const int size = static_cast<int>(_chat_data->history.size());
    for (int i = std::max(0, size - INITIAL_BUBBLE_COUNT); i < size; ++i) {
        if (should_abort_loading_bubbles)
            return;
        load_bubble_from_history_index(i);
    }
    _scroll->scroll_to_end();
}

void ChatAppDM::load_bubble_from_history_index(int index, bool prepend_instead_of_append) {
    if (index < 0 || index >= _chat_data->history.size())
        return;
    const QJsonObject entry = _chat_data->history[index];
    const int type = ChatData::entry_type(entry);
    if (!is_message_type(type) && type != ChatData::CHOICE)
        return;
    if (!entry.contains(QStringLiteral("dialogue_file"))) {
        platform::log::err(QStringLiteral("ERROR: dialogue history item does not contain dialogue_file key!"));
        return;
    }
    const dialogue::ScriptPtr script = _script(entry.value(QStringLiteral("dialogue_file")).toString());
    if (!entry.contains(QStringLiteral("tr_key"))) {
        platform::log::err(QStringLiteral("ERROR: dialogue history item does not contain tr_key key!"));
        return;
    }
    if (_guard_unreadable(script, entry.value(QStringLiteral("dialogue_file")).toString())) {
        _load_bubble_as_recorded(entry, index, prepend_instead_of_append);
        return;
    }
    const QString id = entry.value(QStringLiteral("current_id")).toString();
    const auto fail_and_roll_back = [&] {
        // Read-only, nothing may cut the history: the entry shows as recorded.
        if (_read_only) {
            _load_bubble_as_recorded(entry, index, prepend_instead_of_append);
            return;
        }
        should_abort_loading_bubbles = true;
        roll_back_to_history_index(std::max(0, index - 1));
    };

    QString text, speaker, key;
    if (type == ChatData::CHOICE) {
        const auto response = _runtime.response_at(script, id, command_objects);
        if (!response) {
            platform::log::err(
                QStringLiteral("ERROR: response line not found in load_bubble_from_history_index! index: ") +
                QString::number(index) + u' ' + entry_text(entry));
            fail_and_roll_back();
            return;
        }
        if (response->character.isEmpty())
            return;
        text = response->text;
        speaker = response->character;
        key = response->translation_key;
    } else {
        std::optional<LineRecord> line;
        if (util_dialogue::line_id_valid(id, script))
            line = _runtime.line_at(script, id, command_objects);
        if (!line) {
            platform::log::out(
                QStringLiteral("ERROR: dialogue line not found in load_bubble_from_history_index! index: ") +
                QString::number(index) + u' ' + entry_text(entry));
            fail_and_roll_back();
            return;
        }
        text = line->text;
        speaker = line->character;
        key = line->translation_key;
    }
    if (key != entry.value(QStringLiteral("tr_key")).toString()) {
        platform::log::out(
            QStringLiteral("ERROR: translation keys don't match! rolling back to previous history index"));
        fail_and_roll_back();
        return;
    }
    if (prepend_instead_of_append)
        prepend_bubble(text, speaker, index);
    else
        append_bubble(text, speaker, index, false);
}

void ChatAppDM::_load_bubble_as_recorded(const QJsonObject& entry, int index, bool prepend) {
    const int type = ChatData::entry_type(entry);
    if (!is_message_type(type) && type != ChatData::CHOICE)
        return;
    const QString text = platform::tr_ctx(entry.value(QStringLiteral("tr_key")).toString());
    if (text.isEmpty())
        return;
    // Whether a chosen response had a bubble only its script knows; the
    // player's own choices are worth seeing either way.
    const QString speaker = type == ChatData::MSG_SYSTEM                                  ? QStringLiteral("system")
                            : type == ChatData::MSG_PLAYER || type == ChatData::CHOICE ? QStringLiteral("player")
                                                                                        : QString();
    if (prepend)
        prepend_bubble(text, speaker, index);
    else
        append_bubble(text, speaker, index, false);
}

bool ChatAppDM::_guard_unreadable(const dialogue::ScriptPtr& script, const QString& file) {
    if (!unreadable(script))
        return false;
    _enter_read_only(script, file);
    return true;
}

void ChatAppDM::_enter_read_only(const dialogue::ScriptPtr& script, const QString& file) {
    if (_read_only)
        return;
    _read_only = true;
    // Found while opening: the file keeps exactly what the player had.
    if (!_resumed)
        _save_blocked = true;
    _autoadvance_timer->stop();
    platform::log::err(QStringLiteral("ERROR: dialogue file ") + file +
                       QStringLiteral(" could not be read; the chat is shown as saved and not changed: ") +
                       first_error(script));
    _show_choices(-1);
    _read_only_notice->show();
}

msg_bubble_generic* ChatAppDM::append_bubble(const QString& text, const QString& speaker, int history_index,
                                             bool scroll) {
    msg_bubble_generic* bubble = _make_bubble(text, speaker, history_index, !scroll);
    _scroll->append_bubble(bubble, history_index);
    if (scroll)
        _scroll->scroll_to_end();
    return bubble;
}

msg_bubble_generic* ChatAppDM::_make_bubble(const QString& text, const QString& speaker, int history_index,
                                            bool async_loading) {
    const QString shown_speaker = rules::capitalize_words(speaker);
    const auto kind = static_cast<msg_bubble_generic::Kind>(rules::speaker_kind(shown_speaker));
    const rules::MediaLine media = rules::media_line(text);
    msg_bubble_generic* bubble = nullptr;
    if (!media.is_image() && !media.is_audio() && !media.is_video()) {
        for (qsizetype i = _spare_bubbles.size() - 1; i >= 0 && !bubble; --i) {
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
    if (is_group_chat && !shown_speaker.isEmpty() && shown_speaker != u"System" && shown_speaker != u"Player")
        bubble->show_character_name(shown_speaker);

    if (media.is_image()) {
        bubble->set_image(media.path, async_loading);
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
        connect(bubble, &msg_bubble_generic::jump_back_triggered, this,
                [this](int index) { _jump_popup->show_popup(index, this); });
    }
    return bubble;
}

msg_bubble_generic* ChatAppDM::prepend_bubble(const QString& text, const QString& speaker, int history_index) {
    // Bubbles from history load their pictures in the background.
    msg_bubble_generic* bubble = _make_bubble(text, speaker, history_index, true);
    _scroll->prepend_bubble(bubble, history_index);
    spawn([](ChatAppDM* self, QPointer<msg_bubble_generic> placed, int reuse_count) -> platform::Task<> {
        co_await platform::wait_seconds(PREPEND_CORRECTION_WAIT);
        if (!placed || placed->reuse_count() != reuse_count)
            co_return;
        self->_scroll->ensure_layout();
        self->_scroll->set_scroll_offset(self->_scroll->scroll_offset() + placed->height() +
                                         self->_scroll->separation());
    }(this, bubble, bubble->reuse_count()));
    return bubble;
}

bool ChatAppDM::keep_unloaded_bubble(QWidget* widget) {
    auto* bubble = qobject_cast<msg_bubble_generic*>(widget);
    if (!bubble || !bubble->reusable_for_text() || bubble->parentWidget() != _scroll->bubble_list())
        return false;
    _spare_bubbles.removeAll(nullptr);
    if (_spare_bubbles.size() >= MAX_SPARE_BUBBLES)
        return false;
    _spare_bubbles.append(bubble);
    return true;
}

const QList<QJsonObject>& ChatAppDM::windowed_history() const {
    return _chat_data->history;
}

bool ChatAppDM::_window_reaches_end() {
    const auto& history = _chat_data->history;
    const int from = _scroll->bubble_count() > 0 ? _scroll->history_index_at(_scroll->bubble_count() - 1) + 1 : 0;
    for (int i = from; i < history.size(); ++i) {
        const QJsonObject& entry = history[i];
        const int type = ChatData::entry_type(entry);
        if (is_message_type(type))
            return false;
        if (type == ChatData::CHOICE) {
            const auto response =
                _runtime.response_at(_script(entry.value(QStringLiteral("dialogue_file")).toString()),
                                     entry.value(QStringLiteral("current_id")).toString(), command_objects);
            if (response && !response->character.isEmpty())
                return false;
        }
    }
    return true;
}

bool ChatAppDM::_step_is_seen() const {
    return _chat_data->is_seen(_chat_data->next_id);
}

void ChatAppDM::_show_choices(int amount, const QStringList& texts) {
    _choices_state = amount;
    _choices->show_buttons(amount, texts);
    for (QPushButton* button : _choices->findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    emit choices_shown(amount);
}

void ChatAppDM::_start_autoadvance(double seconds) {
    _autoadvance_timer->start(platform::clock::timer_ms(seconds));
    emit autoadvance_started(seconds);
}

void ChatAppDM::_spawn_advance() {
    spawn(advance());
}

platform::Task<std::optional<LineRecord>> ChatAppDM::_next_line(const QString& id, Mode mode) {
    // The wait is a named local on purpose: g++ 12 destroys the temporaries of
    // a co_await operand twice, and a lambda's captured strings with them.
    auto wait =
        platform::callback<std::optional<LineRecord>>([this, script = dialogue_resource, from = id, mode](auto done) {
            _runtime.next_line(script, from, command_objects, mode, std::move(done));
        });
    std::optional<LineRecord> line = co_await wait;
    co_return line;
}

platform::Task<> ChatAppDM::advance() {
    const QString file = _chat_data->dialogue_file;
    const QString id = _chat_data->current_id;
    if (_read_only || _guard_unreadable(dialogue_resource, file))
        co_return;
    if (!util_dialogue::line_id_valid(_chat_data->next_id, dialogue_resource)) {
        roll_back_to_previous_history_index();
        co_return;
    }
    std::optional<LineRecord> line = co_await _next_line(_chat_data->next_id, Mode::RUN_MUTATIONS);
    // A chapter jump, another advance or a rollback moved the chat meanwhile:
    // whatever this walk found belongs to a position the chat has left.
    if (_chat_data->dialogue_file != file || _chat_data->current_id != id)
        co_return;
    co_await _show_line(std::move(line));
}

platform::Task<> ChatAppDM::_show_line(std::optional<LineRecord> line) {
    dialogue_line = std::move(line);
    if (!dialogue_line) {
        _end_reached_at = _place();
        co_return;
    }
    // The player scrolled far back and the windowing let the newest bubbles
    // go: the new one must not land after a gap.
    if (!dialogue_line->text.isEmpty() && !_window_reaches_end()) {
        _scroll->clear_bubbles();
        load_last_bubbles();
        // A rebuilt entry failed its check; the rollback goes on from there.
        if (should_abort_loading_bubbles)
            co_return;
    }
    _chat_data->current_id = dialogue_line->id;
    _chat_data->next_id = dialogue_line->next_id;
    if (!dialogue_line->text.isEmpty()) {
        const QString text = dialogue_line->text;
        const int kind = rules::speaker_kind(dialogue_line->character);
        const int index =
            _chat_data->append_message(static_cast<ChatData::HistoryType>(kind), dialogue_line->translation_key);
        append_bubble(text, dialogue_line->character, index, true);
        if (const auto unlock = rules::media_unlock(text))
            _gallery->unlock_media(unlock->path, _chat_data->chat_name,
                                   static_cast<GalleryMediaType>(unlock->gallery_type));
    }
    co_await show_buttons();
}

platform::Task<> ChatAppDM::show_buttons() {
    if (!dialogue_line || _read_only)
        co_return;
    if (!dialogue_line->responses.isEmpty()) {
        QStringList texts;
        for (const auto& response : dialogue_line->responses)
            texts.append(response.text);
        _show_choices(static_cast<int>(std::min<qsizetype>(texts.size(), dialogue::DialogueRuntime::MAX_RESPONSES)),
                      texts);
        _scroll->scroll_to_end();
        co_return;
    }
    const QString file = _chat_data->dialogue_file;
    const QString id = _chat_data->current_id;
    const auto moved = [&] { return _chat_data->dialogue_file != file || _chat_data->current_id != id; };

    if (const auto block = rules::parse_block_until(dialogue_line->tag_value(QStringLiteral("block-until")))) {
        if (!_global->chat_has_marker(block->chat_name, block->marker)) {
            _show_choices(-1);
            co_return;
        }
    }

    const std::optional<LineRecord> ahead = co_await _next_line(dialogue_line->next_id, Mode::SKIP_MUTATIONS);
    if (moved())
        co_return;
    if (!ahead) {
        co_await _end_of_script();
        co_return;
    }
    if (auto again = _runtime.line_at(dialogue_resource, _chat_data->current_id, command_objects))
        dialogue_line = std::move(again);

    if (!auto_advance_enabled) {
        _show_choices(0);
        co_return;
    }
    if (skip_mode_enabled && skip_flow) {
        if (_step_is_seen() || is_dev_build) {
            _show_choices(-1);
            _start_autoadvance(SKIP_MODE_DELAY);
            co_return;
        }
        skip_flow = false;
    }
    if (_scroll->bubble_count() == 0) {
        _show_choices(-1);
        _spawn_advance();
        co_return;
    }
    const bool filled = co_await should_pause_auto_advance_due_to_ui_fill();
    if (moved())
        co_return;
    if (filled) {
        _show_choices(0);
        co_return;
    }
    auto* newest = static_cast<msg_bubble_generic*>(_scroll->last_bubble());
    if (newest && newest->get_type() != msg_bubble_generic::PLAYER && ahead->character.toLower() == u"player") {
        _show_choices(0);
        co_return;
    }
    _show_choices(-1);
    _start_autoadvance(rules::auto_advance_wait(ahead->text, auto_advance_text_speed, auto_advance_bubble_pause,
                                                auto_advance_min_wait));
}

platform::Task<> ChatAppDM::_end_of_script() {
    const QString file = _chat_data->dialogue_file;
    const QString id = _chat_data->current_id;
    std::optional<LineRecord> line = _runtime.line_at(dialogue_resource, _chat_data->current_id, command_objects);
    const QString from = line ? line->next_id : _chat_data->next_id;
    // The mutations after the last line (a chapter jump, unlocks, a
    // notification) run now.
    std::optional<LineRecord> found = co_await _next_line(from, Mode::RUN_MUTATIONS);
    // A chapter jump goes on by itself; a rollback while a mutation held the
    // walk has already put up the controls of the line it went back to.
    if (_chat_data->dialogue_file != file || _chat_data->current_id != id)
        co_return;
    // The look-ahead passed over the mutations, so a line behind a condition
    // on what they write only shows up now: it is the next line after all.
    if (found) {
        co_await _show_line(std::move(found));
        co_return;
    }
    _end_reached_at = _place();
    _show_choices(-1);
}

ChatAppDM::Place ChatAppDM::_place() const {
    return {_chat_data->dialogue_file, _chat_data->current_id, _chat_data->history.size()};
}

platform::Task<bool> ChatAppDM::should_pause_auto_advance_due_to_ui_fill() {
    const int view_height = _scroll->view_height();
    co_await platform::next_frame();
    _scroll->ensure_layout();
    QList<rules::FillBubble> bubbles;
    bubbles.reserve(_scroll->bubble_count());
    for (int p = _scroll->bubble_count() - 1; p >= 0; --p) {
        auto* bubble = static_cast<msg_bubble_generic*>(_scroll->bubble_at(p));
        bubbles.append({bubble->height(), bubble->history_index, bubble->get_type() == msg_bubble_generic::PLAYER});
    }
    co_return rules::screen_filled(bubbles, view_height, last_manual_advance_history_index);
}

void ChatAppDM::_on_reply_pressed(int id) {
    if (id < 0 || id > dialogue::DialogueRuntime::MAX_RESPONSES)
        return;
    // A press that arrives after its buttons went (a key held down) has
    // nothing to answer.
    if (id > 0 && (!dialogue_line || id > dialogue_line->responses.size()))
        return;
    if (_read_only)
        return;
    spawn(_reply(id));
}

platform::Task<> ChatAppDM::_reply(int id) {
    _show_choices(-1);
    const int size = static_cast<int>(_chat_data->history.size());
    if (_scroll->bubble_count() == 0 || _scroll->history_index_at(_scroll->bubble_count() - 1) < size - 1) {
        _scroll->clear_bubbles();
        load_last_bubbles();
        // A shown entry failed its check against the script: the rollback that
        // followed has moved the chat on, and this reply belongs to the old line.
        if (should_abort_loading_bubbles)
            co_return;
    }
    last_manual_advance_history_index = static_cast<int>(_chat_data->history.size()) - 1;
    if (id >= 1 && dialogue_line && id <= dialogue_line->responses.size()) {
        const dialogue::ResponseRecord response = dialogue_line->responses[id - 1];
        _chat_data->current_id = response.id;
        _chat_data->next_id = response.next_id;
        const int index = _chat_data->append_choice(response.translation_key);
        if (!response.character.isEmpty()) {
            append_bubble(response.text, response.character, index, true);
            if (!(skip_mode_enabled && _step_is_seen())) {
                const QString file = _chat_data->dialogue_file;
                const QString chosen = _chat_data->current_id;
                co_await platform::wait_seconds(auto_advance_min_wait);
                if (_chat_data->dialogue_file != file || _chat_data->current_id != chosen)
                    co_return;
            }
        }
    }
    if (skip_mode_enabled && _step_is_seen())
        skip_flow = true;
    co_await advance();
}

void ChatAppDM::roll_back_to_history_index(int rollback_index) {
    if (_read_only)
        return;
    rollback_index = std::max(0, rollback_index);
    _show_choices(-1);
    // A line waiting for its timer belongs to the history being undone.
    _autoadvance_timer->stop();
    while (_scroll->bubble_count() > 0 && _scroll->history_index_at(_scroll->bubble_count() - 1) >= rollback_index)
        _scroll->remove_bubble(_scroll->last_bubble());
    if (_scroll->bubble_count() == 0 && rollback_index > 0)
        load_bubble_from_history_index(rollback_index - 1);
    while (_chat_data->history.size() > rollback_index)
        _chat_data->pop_history();
    dialogue_resource = _script(_chat_data->dialogue_file);
    if (skip_mode_enabled && _step_is_seen())
        skip_flow = true;
    _spawn_advance();
}

void ChatAppDM::roll_back_to_previous_history_index() {
    roll_back_to_history_index(std::max(static_cast<int>(_chat_data->history.size()) - 1, 0));
}

void ChatAppDM::roll_back_to_last_choice() {
    _show_choices(-1);
    const int start = _scroll->bubble_count() > 0 ? _scroll->history_index_at(_scroll->bubble_count() - 1)
                                                  : static_cast<int>(_chat_data->history.size()) - 1;
    for (int k = std::min(start, static_cast<int>(_chat_data->history.size()) - 1); k >= 1; --k) {
        if (ChatData::entry_type(_chat_data->history[k]) == ChatData::CHOICE) {
            roll_back_to_history_index(k);
            return;
        }
    }
    roll_back_to_history_index(0);
}

void ChatAppDM::_on_skip_mode_button_toggled(bool toggled_on) {
    skip_mode_enabled = toggled_on;
    if (toggled_on && (_step_is_seen() || is_dev_build)) {
        skip_flow = true;
        if (_autoadvance_timer->isActive())
            _start_autoadvance(0.001);
    }
}

void ChatAppDM::_on_jump_back_button_pressed() {
    if (_reset_popup->isVisible())
        return;
    _long_press_timer->stop();
    _autoadvance_timer->stop();
    roll_back_to_last_choice();
    _scroll->scroll_to_end();
}

void ChatAppDM::_on_jump_back_button_long_press() {
    if (_read_only)
        return;
    _reset_popup->show_popup();
}

void ChatAppDM::_on_leave_pressed() {
    change_scene(ui::scenes::CHAT_APP_CONTACTS);
}

void ChatAppDM::_on_dialogue_file_changed(const QString& new_dialogue_filepath) {
    dialogue_resource = _script(new_dialogue_filepath);
    dialogue_line = _runtime.line_at(dialogue_resource, _chat_data->current_id, command_objects);
    _show_choices(-1);
    _start_autoadvance(CHAPTER_JUMP_DELAY);
}

void ChatAppDM::_on_dialogue_ended(const dialogue::ScriptPtr&) {
    if (_read_only || _autoadvance_timer->isActive() || _end_reached_at != _place())
        return;
    _show_choices(reset_button_at_end ? -2 : -1);
    platform::FrameClock::instance().defer(this, [this] { reset_button_at_end = true; });
}

void ChatAppDM::show_notification(const QString& text, const QString& icon_path, const QString& scene_target) {
    _notification_popup->show_notification(text, icon_path, scene_target);
}

void ChatAppDM::change_scene(const QString& scene_path) {
    save_chat();
    if (platform::SceneTree* tree = platform::SceneTree::instance())
        tree->change_screen_to(scene_path);
}

void ChatAppDM::save_chat() {
    if (!_chat_data->chat_name.isEmpty() && !_save_blocked)
        _chat_data->save_to_file();
}

void ChatAppDM::open_chat(const QString& chat_name) {
    const QString name = chat_name.toLower();
    QString script;
    if (const QJsonObject* character = _global->chats_helper.get_character(name))
        script = character->value(QStringLiteral("dialogue")).toString();
    save_chat();
    auto* next = new ChatAppDM;
    next->initialize(name, script);
    if (platform::SceneTree* tree = platform::SceneTree::instance())
        tree->change_screen(next);
    else
        next->deleteLater();
}

QString ChatAppDM::action_name(Action action) {
    static const std::array<QString, 10> NAMES{
        QStringLiteral("chat_app_advance"),    QStringLiteral("chat_app_choice_1"),
        QStringLiteral("chat_app_choice_2"),   QStringLiteral("chat_app_choice_3"),
        QStringLiteral("chat_app_choice_4"),   QStringLiteral("chat_app_choice_5"),
        QStringLiteral("chat_app_choice_6"),   QStringLiteral("chat_app_jump_back"),
        QStringLiteral("chat_app_reset_chat"), QStringLiteral("chat_app_toggle_skip")};
    return NAMES[static_cast<size_t>(action)];
}

bool ChatAppDM::trigger_action(Action action) {
    switch (action) {
        case Action::ADVANCE:
            if (_choices_state != 0)
                return false;
            _on_reply_pressed(0);
            return true;
        case Action::CHOICE_1:
        case Action::CHOICE_2:
        case Action::CHOICE_3:
        case Action::CHOICE_4:
        case Action::CHOICE_5:
        case Action::CHOICE_6: {
            const int n = static_cast<int>(action) - static_cast<int>(Action::CHOICE_1) + 1;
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
            const bool on = !skip_mode_enabled;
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
    const bool chord = event->modifiers().testFlag(Qt::ControlModifier);
    QList<A> actions;
    if (!chord && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter))
        actions.append(A::ADVANCE);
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

void ChatAppDM::keyPressEvent(QKeyEvent* event) {
    // A popup holds the keys as it holds taps: Escape is its Cancel, and
    // nothing reaches the chat beneath while it asks.
    for (QWidget* popup : {static_cast<QWidget*>(_reset_popup), static_cast<QWidget*>(_jump_popup)}) {
        if (popup && popup->isVisible()) {
            if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back)
                popup->hide();
            event->accept();
            return;
        }
    }
    // A held key takes its action once: a held Backspace must not eat the
    // whole chat choice by choice.
    for (Action action : actions_for(event)) {
        if (event->isAutoRepeat() || trigger_action(action)) {
            event->accept();
            return;
        }
    }
    platform::Screen::keyPressEvent(event);
}
