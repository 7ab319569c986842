/*
 * Plays one open chat: it rebuilds the newest bubbles from the saved history, then steps through
 * the script, adding each line to the history and the view. Control runs from open() through
 * _load_and_resume() to advance(), _show_line() and show_buttons(), which ends in a choice, a
 * control, a timer or a stop; replies and the timer lead back to advance(). The walks are
 * coroutines that a rollback or chapter jump can overtake, so they note the position before
 * waiting and give up if it has changed. A rollback cuts the history and starts a fresh advance().
 * Once _read_only is set, lines are no longer played and the history is no longer cut.
 */
#include "core/chat_app/conversation_controller.h"

#include <QElapsedTimer>

#include <algorithm>

#include "core/async_loader.h"
#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_dm_rules.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_data_commands.h"
#include "core/chat_app/chat_preview.h"
#include "core/chat_app/conversation_view.h"
#include "core/chat_app/util_dialogue.h"
#include "core/dialogue_resources.h"
#include "core/gallery/gallery_global.h"
#include "core/settings/user_settings.h"
#include "platform/dev_build.h"
#include "platform/frame_clock.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/task_scope.h"
#include "platform/translation_server.h"
#include "platform/waits.h"

using dialogue::LineRecord;
using dialogue::Mode;
namespace rules = core::chat_app_dm_rules;

namespace {

// CHOICE is left out on purpose: a choice has a bubble only when its response has a speaker, so
// callers test for it separately.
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

// The coroutine takes its path by reference, so the caller's string has to live until the task has
// read it.
platform::Task<dialogue::ScriptPtr> load_in_background(const QString& path) {
    const platform::Resource resource = co_await AsyncLoader::instance().load(path);
    co_return core::dialogue_resources::script_of(resource);
}

}  // namespace

// `global` and `gallery` are used later without a null check, so both must be given and must
// outlive the controller.
ConversationController::ConversationController(ConversationView& view, platform::TaskScope& scope,
                                               ChatAppGlobal* global, GalleryGlobal* gallery, QObject* parent)
    : QObject(parent),
      _view(view),
      _scope(scope),
      _chat_data(new ChatData(this)),
      _global(global),
      _gallery(gallery),
      _loader(load_in_background) {
    core::dialogue_resources::register_with_loader();
    is_dev_build = platform::is_dev_build();
    chat_data_commands = new ChatDataCommands(_chat_data, this, _global, this);
    // Lookups and walks that may need script commands receive this list; response_at() and
    // backlog_at() are called without it.
    command_objects.append(_global);
    command_objects.append(chat_data_commands);
    _runtime.set_translator([](const QString& key, const QString& context) { return platform::tr_ctx(key, context); });

    connect(_chat_data, &ChatData::dialogue_file_changed, this, &ConversationController::_on_dialogue_file_changed);
    connect(&_runtime, &dialogue::DialogueRuntime::dialogue_ended, this, &ConversationController::_on_dialogue_ended);
}

ConversationController::~ConversationController() = default;

void ConversationController::open(const QString& chat_name, const QString& new_dialogue_path) {
    QElapsedTimer elapsed;
    elapsed.start();
    _chat_data->chat_name = chat_name.toLower();
    const QString& name = _chat_data->chat_name;
    // The prefix is dropped before the test, so "dev_group_x" and "group_x" are both group chats
    // while "dev_anna" is not.
    const QString without_dev = name.startsWith(QStringLiteral("dev_")) ? name.mid(4) : name;
    is_group_chat = without_dev.startsWith(QStringLiteral("group_"));
    _global->chats_helper.update_character(name);

    _chat_data->load_from_file();
    // Nothing of such a chat can be shown, and nothing may replace its file.
    if (_chat_data->too_large())
        _enter_read_only(ConversationView::ReadOnly::CHAT_TOO_LARGE);
    // The caller's path counts only for a chat that has no script yet; a saved chat goes on in the
    // script it was left in.
    if (_chat_data->dialogue_file.isEmpty())
        _chat_data->dialogue_file = new_dialogue_path;

    // Checked before any entry is: an entry of an earlier chapter that fails
    // its check would otherwise cut the history down into the unreadable script.
    if (!_chat_data->history.isEmpty())
        _guard_unreadable(_script(_chat_data->dialogue_file), _chat_data->dialogue_file);
    load_last_bubbles();

    platform::log::info(QStringLiteral("loaded chat ") + name + QStringLiteral(" in ") +
                        QString::number(static_cast<double>(elapsed.nsecsElapsed()) / 1e6) + QStringLiteral("ms"));
    platform::log::info(QStringLiteral("dialogue file: ") + _chat_data->dialogue_file + QStringLiteral(" ID: ") +
                        _chat_data->current_id);
    // Bubbles are already drawn from the history here; finding the line to go on from is left to
    // the spawned task.
    _scope.spawn(_load_and_resume());
}

void ConversationController::reload_scripts() {
    if (_read_only)
        return;
    _view.stop_autoadvance();
    // Both the cache and the held script have to go, or _script() would hand the old text to the
    // rebuilt bubbles.
    dialogue_resources_cache.clear();
    dialogue_resource.reset();
    // While _resumed is false, a script found unreadable in the rebuild also blocks saving, and
    // save() reports no unseen line.
    _resumed = false;
    _view.clear_bubbles();
    if (!_chat_data->history.isEmpty())
        _guard_unreadable(_script(_chat_data->dialogue_file), _chat_data->dialogue_file);
    load_last_bubbles();
    // A failing entry has rolled back, and that rollback goes on by itself.
    if (!should_abort_loading_bubbles)
        _scope.spawn(_load_and_resume());
    else
        _resumed = true;
}

// Loads synchronously on the first request. A null result is cached like any other, so a missing
// script is not looked for again until reload_scripts() clears the cache.
dialogue::ScriptPtr ConversationController::_script(const QString& path) {
    auto it = dialogue_resources_cache.constFind(path);
    if (it != dialogue_resources_cache.constEnd())
        return *it;
    dialogue::ScriptPtr script = core::dialogue_resources::load_now(path);
    dialogue_resources_cache.insert(path, script);
    return script;
}

// Awaits the script, finds the line the chat stands on and puts its controls back. Each way out
// after the load sets _resumed before emitting chat_resumed, so listeners to the signal find the
// flag set.
platform::Task<> ConversationController::_load_and_resume() {
    // A copy, because dialogue_file may change during the wait and the script must be cached under
    // the path it was loaded from.
    const QString file = _chat_data->dialogue_file;
    dialogue::ScriptPtr loaded = co_await _loader(file);
    dialogue_resource = std::move(loaded);
    // A script that _script() cached meanwhile stays, and a null one is not stored here.
    if (dialogue_resource && !dialogue_resources_cache.contains(file))
        dialogue_resources_cache.insert(file, dialogue_resource);
    if (_read_only || _guard_unreadable(dialogue_resource, file)) {
        _resumed = true;
        emit chat_resumed();
        co_return;
    }

    // The script's past goes only into an empty history, so its entries take the first indices,
    // where _load_backlog_bubble() looks them up by position.
    if (_chat_data->history.isEmpty())
        _write_backlog();
    dialogue_line.reset();
    if (util_dialogue::line_id_valid(_chat_data->current_id, dialogue_resource))
        dialogue_line = _runtime.line_at(dialogue_resource, _chat_data->current_id, command_objects);
    if (!dialogue_line) {
        platform::log::error_to_stdout(QStringLiteral("dialogue line is null after loading chat! ") +
                                       _chat_data->dialogue_file);
        // The last entry is dropped and the advance() started by the rollback takes over, so this
        // task has to stop here. With five entries the rollback goes to index 4.
        if (!_chat_data->history.isEmpty()) {
            platform::log::write(platform::log::Stream::Out, QStringLiteral("current bad last history item: ") +
                                                                 entry_text(_chat_data->history.last()));
            _resumed = true;
            roll_back_to_previous_history_index();
            emit chat_resumed();
            co_return;
        }
        platform::log::write(platform::log::Stream::Out,
                             QStringLiteral("no chat history, going back to start of dialogue file"));
        // Clearing both ids sends the code below into advance(), which then starts from the top of
        // the script.
        _chat_data->current_id = dialogue::NULL_LINE_ID;
        _chat_data->next_id = dialogue::NULL_LINE_ID;
        dialogue_line = _runtime.line_at(dialogue_resource, dialogue::NULL_LINE_ID, command_objects);
        if (!dialogue_line) {
            _view.show_disabled_panel();
            _resumed = true;
            emit chat_resumed();
            co_return;
        }
    }
    _resumed = true;
    emit chat_resumed();
    // A null next_id means no line has been played yet. Otherwise the current line is already in
    // the history, and only its controls are missing.
    if (_chat_data->next_id == dialogue::NULL_LINE_ID) {
        co_await advance();
    } else {
        co_await show_buttons();
        _view.scroll_to_end();
    }
}

// Takes the newest INITIAL_BUBBLE_COUNT entries, not bubbles: variable changes and markers count
// but draw nothing. Callers read should_abort_loading_bubbles afterwards to learn whether a
// rollback has taken over.
void ConversationController::load_last_bubbles() {
    should_abort_loading_bubbles = false;
    const int size = static_cast<int>(_chat_data->history.size());
    for (int i = std::max(0, size - INITIAL_BUBBLE_COUNT); i < size; ++i) {
        // After a failed entry the rollback has already shortened the history and removed bubbles,
        // so `size` no longer holds.
        if (should_abort_loading_bubbles)
            return;
        load_bubble_from_history_index(i);
    }
    _view.scroll_to_end();
}

void ConversationController::_add_bubble(const QString& text, const QString& speaker, int index, bool prepend) {
    _view.add_bubble(text, speaker, index,
                     prepend ? ConversationView::Placement::HISTORY_TOP : ConversationView::Placement::HISTORY_END);
}

// Draws one entry with the text its script gives now, after checking that the script still holds
// that line. An unreadable script switches the chat to read-only, while a readable one that
// disagrees with the entry causes a rollback. Entries without a bubble are passed over silently.
void ConversationController::load_bubble_from_history_index(int index, bool prepend_instead_of_append) {
    if (index < 0 || index >= _chat_data->history.size())
        return;
    const ChatHistory& history = _chat_data->history;
    const int type = history.type(index);
    if (!is_message_type(type) && type != ChatData::CHOICE)
        return;
    if (!history.has_file(index)) {
        platform::log::error(QStringLiteral("dialogue history item does not contain dialogue_file key!"));
        return;
    }
    // Entries of the past branch off before the checks below, whose failure would start a
    // rollback.
    if (index < _chat_data->backlog_end()) {
        _load_backlog_bubble(index, prepend_instead_of_append);
        return;
    }
    const QString file = history.file(index);
    const QString saved_key = history.tr_key(index);
    const dialogue::ScriptPtr script = _script(file);
    if (_guard_unreadable(script, file)) {
        _load_bubble_as_recorded(type, saved_key, index, prepend_instead_of_append);
        return;
    }
    const QString id = history.current_id(index);
    const auto fail_and_roll_back = [&] {
        // Read-only, nothing may cut the history: the entry shows as recorded.
        if (_read_only) {
            _load_bubble_as_recorded(type, saved_key, index, prepend_instead_of_append);
            return;
        }
        should_abort_loading_bubbles = true;
        // The cut goes one entry below the faulty one: a fault at index 7 leaves six entries, 0 to
        // 5. The flag is set first because the rollback may itself load a bubble and fail again.
        roll_back_to_history_index(std::max(0, index - 1));
    };

    QString text, speaker, key;
    if (type == ChatData::CHOICE) {
        const auto response = _runtime.response_at(script, id);
        if (!response) {
            platform::log::error(QStringLiteral("response line not found in load_bubble_from_history_index! index: ") +
                                 QString::number(index) + u' ' + entry_text(history.at(index)));
            fail_and_roll_back();
            return;
        }
        // Such a choice had no bubble when it was made, so nothing is drawn and its key is not
        // compared.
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
            platform::log::error_to_stdout(
                QStringLiteral("dialogue line not found in load_bubble_from_history_index! index: ") +
                QString::number(index) + u' ' + entry_text(history.at(index)));
            fail_and_roll_back();
            return;
        }
        text = line->text;
        speaker = line->character;
        key = line->translation_key;
    }
    // An id can survive an edit of the script while the line under it changes; comparing the keys
    // catches that.
    if (!rules::saved_key_matches(*script, id, key, saved_key)) {
        platform::log::error_to_stdout(
            QStringLiteral("translation keys don't match! rolling back to previous history index"));
        fail_and_roll_back();
        return;
    }
    _add_bubble(text, speaker, index, prepend_instead_of_append);
}

void ConversationController::_write_backlog() {
    const QList<dialogue::BacklogRecord> past = _runtime.backlog_at(dialogue_resource, ChatData::arrival_time());
    if (past.isEmpty())
        return;
    QList<ChatData::PastMessage> messages;
    for (const dialogue::BacklogRecord& line : past)
        messages.append({ChatData::message_type(rules::speaker_kind(line.character)), line.translation_key, line.time});
    // All entries go in before any bubble is drawn, and the history was empty, so position i in
    // `past` is also the history index the bubble carries.
    _chat_data->append_backlog(messages);
    for (int i = 0; i < past.size(); ++i) {
        _add_bubble(past[i].text, past[i].character, i, false);
        if (!past[i].unlock)
            continue;
        if (const auto unlock = rules::media_unlock(past[i].text))
            _gallery->unlock_media(unlock->path, _chat_data->chat_name,
                                   static_cast<GalleryMediaType>(unlock->gallery_type));
    }
    _view.scroll_to_end();
}

void ConversationController::_load_backlog_bubble(int index, bool prepend) {
    // The past is never cut: an entry its script no longer holds shows as
    // it was recorded.
    const ChatHistory& history = _chat_data->history;
    const dialogue::ScriptPtr script = _script(history.file(index));
    if (!unreadable(script) && index < static_cast<int>(script->backlog().size())) {
        // Only text, speaker and key are read from these records, so the time passed in does not
        // matter.
        const QList<dialogue::BacklogRecord> past = _runtime.backlog_at(script, 0);
        // Position and key must both fit. If a line was inserted ahead of this one in the script,
        // the positions shift, the keys differ and the recorded form is shown.
        if (past[index].translation_key == history.tr_key(index)) {
            _add_bubble(past[index].text, past[index].character, index, prepend);
            return;
        }
    }
    _load_bubble_as_recorded(history.type(index), history.tr_key(index), index, prepend);
}

void ConversationController::_load_bubble_as_recorded(int type, const QString& tr_key, int index, bool prepend) {
    if (!is_message_type(type) && type != ChatData::CHOICE)
        return;
    // The record holds no text, only the key, so the bubble shows that key's current translation;
    // an empty result draws nothing.
    const QString text = platform::tr_ctx(tr_key);
    if (text.isEmpty())
        return;
    // Whether a chosen response had a bubble only its script knows; the
    // player's own choices are worth seeing either way.
    const QString speaker = type == ChatData::MSG_SYSTEM                               ? QStringLiteral("system")
                            : type == ChatData::MSG_PLAYER || type == ChatData::CHOICE ? QStringLiteral("player")
                                                                                       : QString();
    _add_bubble(text, speaker, index, prepend);
}

// True tells the caller to stop using the script; by then the chat is already read-only.
bool ConversationController::_guard_unreadable(const dialogue::ScriptPtr& script, const QString& file) {
    if (!unreadable(script))
        return false;
    _enter_read_only(script, file);
    return true;
}

// Returning early keeps the log to one message, although each bubble of the same script comes
// through here.
void ConversationController::_enter_read_only(const dialogue::ScriptPtr& script, const QString& file) {
    if (_read_only)
        return;
    platform::log::error(QStringLiteral("dialogue file ") + file +
                         QStringLiteral(" could not be read; the chat is shown as saved and not changed: ") +
                         first_error(script));
    _enter_read_only(ConversationView::ReadOnly::SCRIPT_UNREADABLE);
}

// No method here clears _read_only again. A script found unreadable after the chat has resumed
// leaves _save_blocked alone, so the progress made until then can still be saved.
void ConversationController::_enter_read_only(ConversationView::ReadOnly why) {
    if (_read_only)
        return;
    _read_only = true;
    // Found while opening: the file keeps exactly what the player had.
    if (!_resumed || why == ConversationView::ReadOnly::CHAT_TOO_LARGE)
        _save_blocked = true;
    _view.stop_autoadvance();
    _view.show_disabled_panel();
    _view.show_read_only_notice(why);
}

// Turns the runtime's callback into something to await. SKIP_MUTATIONS only looks ahead, while
// RUN_MUTATIONS carries out the script's commands on the way. Script and id are captured by value,
// since dialogue_resource and next_id can change before the walk finishes.
platform::Task<std::optional<LineRecord>> ConversationController::_next_line(const QString& id, Mode mode) {
    // The wait is a named local on purpose: g++ 12 destroys the temporaries of
    // a co_await operand twice, and a lambda's captured strings with them.
    auto wait =
        platform::callback<std::optional<LineRecord>>([this, script = dialogue_resource, from = id, mode](auto done) {
            _runtime.next_line(script, from, command_objects, mode, std::move(done));
        });
    std::optional<LineRecord> line = co_await wait;
    co_return line;
}

platform::Task<> ConversationController::advance() {
    const Position from = _position();
    if (_read_only || _guard_unreadable(dialogue_resource, from.file))
        co_return;
    // An id the script does not know cannot be walked from, so the last entry is undone; the
    // rollback starts its own advance() and this one ends.
    if (!util_dialogue::line_id_valid(_chat_data->next_id, dialogue_resource)) {
        roll_back_to_previous_history_index();
        co_return;
    }
    std::optional<LineRecord> line = co_await _next_line(_chat_data->next_id, Mode::RUN_MUTATIONS);
    // A chapter jump, another advance or a rollback moved the chat meanwhile:
    // whatever this walk found belongs to a position the chat has left.
    if (_moved_from(from))
        co_return;
    co_await _show_line(std::move(line));
}

platform::Task<> ConversationController::_show_line(std::optional<LineRecord> line) {
    dialogue_line = std::move(line);
    if (!dialogue_line) {
        // Marks where the script ran out, so that _on_dialogue_ended() and save() can tell a chat
        // still at its end from one that has moved on.
        _end_reached_at = _place();
        co_return;
    }
    // The player scrolled far back and the windowing let the newest bubbles
    // go: the new one must not land after a gap.
    if (!dialogue_line->text.isEmpty() && !_window_reaches_end()) {
        _view.clear_bubbles();
        load_last_bubbles();
        // A rebuilt entry failed its check; the rollback goes on from there.
        if (should_abort_loading_bubbles)
            co_return;
    }
    // Set before append_message(), which is given only the type and the key, not the ids of the
    // line.
    _chat_data->current_id = dialogue_line->id;
    _chat_data->next_id = dialogue_line->next_id;
    // A line without text moves the position but leaves neither a history entry nor a bubble.
    if (!dialogue_line->text.isEmpty()) {
        const QString text = dialogue_line->text;
        const int index = _chat_data->append_message(
            ChatData::message_type(rules::speaker_kind(dialogue_line->character)), dialogue_line->translation_key);
        _view.add_bubble(text, dialogue_line->character, index, ConversationView::Placement::LIVE);
        if (const auto unlock = rules::media_unlock(text))
            _gallery->unlock_media(unlock->path, _chat_data->chat_name,
                                   static_cast<GalleryMediaType>(unlock->gallery_type));
    }
    co_await show_buttons();
}

// Decides how the chat goes on from the current line, and the order of the tests matters. Choices
// come first, then a marker that is still missing, then the end of the script. After those come
// manual mode, skip mode, an empty view, a full screen and the player's own turn; only when none
// of them applies does the reading timer start.
platform::Task<> ConversationController::show_buttons() {
    if (!dialogue_line || _read_only)
        co_return;
    if (!dialogue_line->responses.isEmpty()) {
        QStringList texts;
        for (const auto& response : dialogue_line->responses)
            texts.append(response.text);
        // Responses past MAX_RESPONSES get no button, and can_reply() refuses their numbers as
        // well.
        _view.show_responses(texts.mid(0, dialogue::MAX_RESPONSES));
        _view.scroll_to_end();
        co_return;
    }
    const Position at = _position();

    if (const auto block = rules::parse_block_until(dialogue_line->tag_value(QStringLiteral("block-until")))) {
        if (!_global->chat_has_marker(block->chat_name, block->marker)) {
            _view.show_disabled_panel();
            _view.show_blocked_hint();
            co_return;
        }
    }

    // Only a look ahead, for the next line's length and speaker. Commands on the way must not run
    // yet, as advance() walks the same stretch again and runs them then.
    const std::optional<LineRecord> ahead = co_await _next_line(dialogue_line->next_id, Mode::SKIP_MUTATIONS);
    if (_moved_from(at))
        co_return;
    if (!ahead) {
        co_await _end_of_script();
        co_return;
    }
    if (auto again = _runtime.line_at(dialogue_resource, _chat_data->current_id, command_objects))
        dialogue_line = std::move(again);

    if (!auto_advance_enabled) {
        _view.show_advance_control();
        co_return;
    }
    // Skipping runs on through steps already seen. The first unseen one clears skip_flow and the
    // normal pace returns, until a reply, a rollback or set_skip_mode() finds a seen step and sets
    // it again.
    if (skip_mode_enabled && skip_flow) {
        if (_step_is_seen() || is_dev_build) {
            _view.show_disabled_panel();
            _view.start_autoadvance(SKIP_MODE_DELAY);
            co_return;
        }
        skip_flow = false;
    }
    const std::optional<ConversationView::ShownBubble> newest = _view.newest_bubble();
    // With no bubble on screen there is nothing to read, so the next line comes without a timer.
    if (!newest) {
        _view.show_disabled_panel();
        _spawn_advance();
        co_return;
    }
    // Measured from the entry that was newest when the player last replied or pressed on, so that
    // lines do not run off the screen unread.
    const bool filled = co_await _view.screen_filled_since(last_manual_advance_history_index);
    if (_moved_from(at))
        co_return;
    if (filled) {
        _view.show_advance_control();
        co_return;
    }
    // Asked again because the view may have changed during the wait. When the newest bubble is not
    // the player's and the next line is, a press is needed; a player's line after another one goes
    // on by itself.
    const std::optional<ConversationView::ShownBubble> last = _view.newest_bubble();
    if (last && !last->is_player && ahead->character.toLower() == u"player") {
        _view.show_advance_control();
        co_return;
    }
    _view.show_disabled_panel();
    // The player's chat speed scales every wait; instant leaves none, but the
    // choices still wait for the player.
    _view.start_autoadvance(rules::auto_advance_wait(ahead->text, auto_advance_text_speed, auto_advance_bubble_pause,
                                                     auto_advance_min_wait) *
                            core::user_settings::chat_speed_factor());
    _show_typing_for(*ahead);
}

void ConversationController::_show_typing_for(const LineRecord& line) {
    // With a speed factor of 0 the next line comes at once, leaving no wait for a typing bubble to
    // fill.
    if (line.text.isEmpty() || core::user_settings::chat_speed_factor() <= 0)
        return;
    const QString speaker = line.character.toLower();
    if (speaker == u"player" || speaker == u"system" || line.is_time_skip())
        return;
    _view.show_typing(is_group_chat ? line.character : QString());
}

// Reached when the look-ahead finds no further line. The same stretch is walked again with its
// commands running, which either turns up a line after all or confirms the end.
platform::Task<> ConversationController::_end_of_script() {
    const Position at = _position();
    std::optional<LineRecord> line = _runtime.line_at(dialogue_resource, _chat_data->current_id, command_objects);
    const QString from = line ? line->next_id : _chat_data->next_id;
    // The mutations after the last line (a chapter jump, unlocks, a
    // notification) run now.
    std::optional<LineRecord> found = co_await _next_line(from, Mode::RUN_MUTATIONS);
    // A chapter jump goes on by itself; a rollback while a mutation held the
    // walk has already put up the controls of the line it went back to.
    if (_moved_from(at))
        co_return;
    // The look-ahead passed over the mutations, so a line behind a condition
    // on what they write only shows up now: it is the next line after all.
    if (found) {
        co_await _show_line(std::move(found));
        co_return;
    }
    // Taken after the walk, because commands run in it may have added history entries and _place()
    // includes the history's size.
    _end_reached_at = _place();
    _view.show_disabled_panel();
}

// Leaves out the history's size, unlike _place(): a command run during a walk may record an entry
// without moving the chat, and that must not make the walk look outdated.
ConversationController::Position ConversationController::_position() const {
    return {_chat_data->dialogue_file, _chat_data->current_id};
}

bool ConversationController::_moved_from(const Position& position) const {
    return _position() != position;
}

ConversationController::Place ConversationController::_place() const {
    return {_chat_data->dialogue_file, _chat_data->current_id, _chat_data->history.size()};
}

// Id 0 means going on without an answer, and 1 upwards picks a response. With two responses 0, 1
// and 2 pass and 3 is refused; without a current line only 0 passes.
bool ConversationController::can_reply(int id) const {
    if (_read_only || id < 0 || id > dialogue::MAX_RESPONSES)
        return false;
    // A press that arrives after its buttons went (a key held down) has
    // nothing to answer.
    return id == 0 || (dialogue_line && id <= dialogue_line->responses.size());
}

void ConversationController::reply(int id) {
    if (can_reply(id))
        _scope.spawn(_reply(id));
}

platform::Task<> ConversationController::_reply(int id) {
    // Comes before any wait, so the buttons are gone while the reply is being handled.
    _view.show_disabled_panel();
    const int size = static_cast<int>(_chat_data->history.size());
    const std::optional<ConversationView::ShownBubble> newest = _view.newest_bubble();
    // Trailing entries that have no bubble, such as a marker, cause this rebuild too; it then
    // simply draws the newest entries again.
    if (!newest || newest->history_index < size - 1) {
        _view.clear_bubbles();
        load_last_bubbles();
        // A shown entry failed its check against the script: the rollback that
        // followed has moved the chat on, and this reply belongs to the old line.
        if (should_abort_loading_bubbles)
            co_return;
    }
    // The newest entry before the reply, from which show_buttons() measures how far the screen has
    // filled. With 12 entries it is 11.
    last_manual_advance_history_index = static_cast<int>(_chat_data->history.size()) - 1;
    // Response numbers start at 1, so id 2 takes responses[1]; id 0 skips the block and goes
    // straight on.
    if (id >= 1 && dialogue_line && id <= dialogue_line->responses.size()) {
        const dialogue::ResponseRecord response = dialogue_line->responses[id - 1];
        _chat_data->current_id = response.id;
        _chat_data->next_id = response.next_id;
        const int index = _chat_data->append_choice(response.translation_key);
        // A choice without a speaker is recorded but has neither a bubble nor a pause.
        if (!response.character.isEmpty()) {
            _view.add_bubble(response.text, response.character, index, ConversationView::Placement::LIVE);
            if (!(skip_mode_enabled && _step_is_seen())) {
                // Noted after the ids have moved to the response, so a later difference means
                // something else moved the chat. Both waits below are followed by a check.
                const Position chosen = _position();
                // The answer to the player's words takes as long to type as
                // any line of its length, never less than a short one.
                double wait = auto_advance_min_wait;
                const std::optional<LineRecord> answer = co_await _next_line(_chat_data->next_id, Mode::SKIP_MUTATIONS);
                if (_moved_from(chosen))
                    co_return;
                if (answer) {
                    wait = std::max(wait, rules::auto_advance_wait(answer->text, auto_advance_text_speed,
                                                                   auto_advance_bubble_pause, auto_advance_min_wait));
                    _show_typing_for(*answer);
                }
                co_await _view.pause(wait * core::user_settings::chat_speed_factor());
                if (_moved_from(chosen))
                    co_return;
            }
        }
    }
    if (skip_mode_enabled && _step_is_seen())
        skip_flow = true;
    co_await advance();
}

// Keeps the entries below `rollback_index` and plays on from there: with ten entries and index 6,
// entries 9 down to 6 are undone and 5 becomes the last.
void ConversationController::roll_back_to_history_index(int rollback_index) {
    if (_read_only)
        return;
    // The chat's past is read-only: a rollback goes back to just after it.
    rollback_index = std::max(_chat_data->backlog_end(), rollback_index);
    _view.show_disabled_panel();
    // A line waiting for its timer belongs to the history being undone.
    _view.stop_autoadvance();
    _view.remove_bubbles_from(rollback_index);
    // Keeps the view from ending up empty where the entry before has a bubble. If that entry fails
    // its own check it rolls back further, and the loop below finds nothing more to undo.
    if (!_view.newest_bubble() && rollback_index > 0)
        load_bubble_from_history_index(rollback_index - 1);
    while (_chat_data->history.size() > rollback_index)
        _chat_data->pop_history();
    // Read after the entries are undone, since undoing a chapter jump can bring back another
    // script.
    dialogue_resource = _script(_chat_data->dialogue_file);
    if (skip_mode_enabled && _step_is_seen())
        skip_flow = true;
    _spawn_advance();
}

bool ConversationController::can_roll_back_to(int history_index) const {
    return !_read_only && history_index >= _chat_data->backlog_end();
}

// On an empty history the index stays at 0, nothing is undone and the chat just tries to advance
// again.
void ConversationController::roll_back_to_previous_history_index() {
    roll_back_to_history_index(std::max(static_cast<int>(_chat_data->history.size()) - 1, 0));
}

void ConversationController::roll_back_to_last_choice() {
    _view.show_disabled_panel();
    const std::optional<ConversationView::ShownBubble> newest = _view.newest_bubble();
    // The search starts at the newest bubble on screen, so a player who has scrolled far back
    // returns to a choice near what is shown.
    const int start = newest ? newest->history_index : static_cast<int>(_chat_data->history.size()) - 1;
    // Rolling back to k undoes the choice itself, so its responses can be offered again. The loop
    // may stop at 1 because a choice at index 0 gives the same result as the fallback below.
    for (int k = std::min(start, static_cast<int>(_chat_data->history.size()) - 1); k >= 1; --k) {
        if (_chat_data->history.type(k) == ChatData::CHOICE) {
            roll_back_to_history_index(k);
            return;
        }
    }
    roll_back_to_history_index(0);
}

// Switching off leaves skip_flow as it is, since show_buttons() tests both flags.
void ConversationController::set_skip_mode(bool toggled_on) {
    skip_mode_enabled = toggled_on;
    if (toggled_on && (_step_is_seen() || is_dev_build)) {
        skip_flow = true;
        // Only a timer already running is restarted, so a chat waiting for the player is not set
        // moving.
        if (_view.autoadvance_running())
            _view.start_autoadvance(SKIP_CATCH_UP_DELAY);
    }
}

void ConversationController::jump_back() {
    _view.stop_autoadvance();
    roll_back_to_last_choice();
    _view.scroll_to_end();
}

void ConversationController::on_autoadvance_timeout() {
    _spawn_advance();
}

void ConversationController::_spawn_advance() {
    _scope.spawn(advance());
}

// Carries on after a chapter jump. The walk that ran the jump stops at its position check because
// the file differs, and the timer started here takes its place. A script that cannot be read is
// caught by the next advance().
void ConversationController::_on_dialogue_file_changed(const QString& new_dialogue_filepath) {
    dialogue_resource = _script(new_dialogue_filepath);
    dialogue_line = _runtime.line_at(dialogue_resource, _chat_data->current_id, command_objects);
    _view.show_disabled_panel();
    _view.start_autoadvance(CHAPTER_JUMP_DELAY);
}

// Acts only if the chat still stands where the end was recorded. A running timer, such as the one
// a chapter jump starts, means that more is coming.
void ConversationController::_on_dialogue_ended(const dialogue::ScriptPtr&) {
    if (_read_only || _view.autoadvance_running() || _end_reached_at != _place())
        return;
    if (reset_button_at_end)
        _view.show_reset_control();
    else
        _view.show_disabled_panel();
    // Switching this back on makes a request to hide the button last for one ending; deferring it
    // lets the flag hold until the deferred call runs.
    platform::FrameClock::instance().defer(this, [this] { reset_button_at_end = true; });
}

// Looks for an entry after the newest bubble that should have one of its own. With the newest at
// 7, a variable change at 8 and a marker at 9 give true, while a message at 9 gives false.
bool ConversationController::_window_reaches_end() {
    const auto& history = _chat_data->history;
    const std::optional<ConversationView::ShownBubble> newest = _view.newest_bubble();
    for (int i = newest ? newest->history_index + 1 : 0; i < history.size(); ++i) {
        const int type = history.type(i);
        if (is_message_type(type))
            return false;
        if (type == ChatData::CHOICE) {
            const auto response = _runtime.response_at(_script(history.file(i)), history.current_id(i));
            if (response && !response->character.isEmpty())
                return false;
        }
    }
    return true;
}

// Asks about the step that comes next, not the line on screen.
bool ConversationController::_step_is_seen() const {
    return _chat_data->is_seen(_chat_data->next_id);
}

void ConversationController::save() {
    if (_chat_data->chat_name.isEmpty() || _save_blocked)
        return;
    _chat_data->save_in_background();
    // What the contacts screen shows of the chat: its last message, and a
    // badge when the line that comes next is one the player has not seen.
    // A line held back for another chat's marker is kept with that marker:
    // it becomes one to read when the marker comes, wherever the player is.
    QString waits_for;
    // The missing marker is noted as chat name and marker, the name in lower case: chat "Anna" and
    // marker "met" give "anna.met".
    if (dialogue_line) {
        if (const auto block = rules::parse_block_until(dialogue_line->tag_value(QStringLiteral("block-until")));
            block && !_global->chat_has_marker(block->chat_name, block->marker))
            waits_for = block->chat_name.toLower() + u'.' + block->marker;
    }
    // The history's size is part of the comparison, so an end reached earlier no longer counts
    // once an entry is added or undone.
    const bool ended = _end_reached_at && *_end_reached_at == _place();
    // Answers are the player's to give: a chat waiting at its choices has
    // nothing the player has not read.
    const bool waits_for_reply = dialogue_line && !dialogue_line->responses.isEmpty();
    // Before _resumed is set the next line is not settled, and a read-only chat will not play it,
    // so neither gets a badge.
    const bool next_unseen = _resumed && !_read_only && !ended && !waits_for_reply && !_step_is_seen();
    // How many lines wait, for the lock screen's "2 new messages"; a line held
    // for another chat's marker says only that something is there.
    std::optional<int> waiting;
    // Otherwise the count stays unset rather than 0, which keeps "unknown" apart from "none".
    if (next_unseen && waits_for.isEmpty() && dialogue_resource)
        waiting = core::chat_preview::waiting_lines(*dialogue_resource, _chat_data->next_id);
    // Scripts come through _script(), so those already loaded for the bubbles are not read again.
    core::chat_activity::note_left(
        _chat_data->chat_name,
        core::chat_preview::last_message(_chat_data->history, [this](const QString& path) { return _script(path); }),
        next_unseen, waits_for, waiting);
}

void ConversationController::show_notification(const QString& text, const QString& icon_path,
                                               const QString& scene_target) {
    _view.show_notification(text, icon_path, scene_target);
}

void ConversationController::change_scene(const QString& scene_path) {
    _view.change_scene(scene_path);
}
