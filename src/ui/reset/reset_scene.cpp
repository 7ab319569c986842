/*
 * Builds the reset and backup screen and runs what its rows ask for. Rows that clear data go
 * through _ask(), which opens a popup and runs the stored action on a yes, or after a backup that
 * succeeded; backups and log exports are handed to backup_dialogs. The fixed rows and section
 * titles are kept in creation order, because _retranslate() gives them their texts by index. The
 * per-chat buttons are kept out of those lists: update_chat_buttons() makes them from the saved
 * chat files, and runs again after a language change or a reset of all chats.
 */
#include "ui/reset/reset_scene.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_files.h"
#include "core/chat_app/util_dialogue.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "core/util/util_misc.h"
#include "platform/document_picker.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/app_screen_frame.h"
#include "ui/reset/backup_dialogs.h"
#include "ui/scene_paths.h"
#include "ui/theme.h"
#include "ui/toast.h"

using platform::tr_ctx;

namespace {

const QString RESET_ALL = QStringLiteral("ResetAll");
// Shared by all per-chat buttons. chat_buttons() uses it to tell them from the "ResetAll" row,
// which sits in the same layout.
const QString CHAT_BUTTON = QStringLiteral("ResetChatButton");
const QString CHAT_NAME = QStringLiteral("chat_name");

}  // namespace

ResetScene::ResetScene(Services& services, QWidget* parent) : platform::Screen(parent), _services(services) {
    setObjectName(QStringLiteral("ResetScene"));
    setAttribute(Qt::WA_StyledBackground);
    using ui::theme::px;

    const ui::AppScreenFrame frame = ui::build_app_screen_frame(
        this,
        {QStringLiteral("ResetHeader"), QStringLiteral("ReturnButton"), QStringLiteral("ResetTitle"),
         QStringLiteral("ResetScroll"), QStringLiteral("ResetList")},
        QMargins(8, 2, 16, 8), 2, &_sizes);
    _return = frame.back;
    connect(_return, &QPushButton::clicked, this, &ResetScene::_on_return_pressed);
    _title = frame.title;
    QWidget* content = frame.list;
    auto* sections = new QVBoxLayout(content);
    // Handed over as a callback instead of being set once, because the px() values depend on the
    // scale; changeEvent() has _sizes reapply its sizes on a style change.
    _sizes.on_scale([sections] {
        sections->setContentsMargins(px(16), px(4), px(16), px(24));
        sections->setSpacing(px(6));
    });

    // Adds a title and an empty card and returns the card's row layout. The layout is made on the
    // card, since _add_action() takes the parent of each new button from it.
    const auto section = [&] {
        sections->addWidget(_section_title(content));
        auto* card = new QWidget(content);
        card->setObjectName(QStringLiteral("ResetSection"));
        card->setAttribute(Qt::WA_StyledBackground);
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        sections->addWidget(card);
        return rows;
    };

    QVBoxLayout* backups = section();
    connect(_add_action(backups, "CreateBackupButton"), &QPushButton::clicked, this,
            &ResetScene::_on_create_backup_pressed);
    connect(_add_action(backups, "LoadBackupButton"), &QPushButton::clicked, this,
            &ResetScene::_on_load_backup_pressed);
    connect(_add_action(backups, "ExportLogsButton"), &QPushButton::clicked, this,
            &ResetScene::_on_export_logs_pressed);

    // _add_action() has just appended the export row, so last() is the bottom row of this card. A
    // row added to the card later must come before this line, or the mark ends up on the wrong
    // one.
    _actions.last()->setProperty("last", true);

    // The order of the calls below fixes the index of each row in _actions: these four are 3 to 6,
    // after the three backup rows at 0 to 2. Moving or adding one means changing texts[] in
    // _retranslate() the same way.
    QVBoxLayout* data = section();
    _add_reset(
        data, "ResetGlobalsButton",
        [] {
            return ResetConfirmPopup::Texts{tr_ctx("Reset the settings?", "reset"),
                                            tr_ctx("Your language, background and everything the stories "
                                                   "remember across chats will be forgotten.",
                                                   "reset"),
                                            tr_ctx("Reset", "reset")};
        },
        &ResetScene::_reset_globals, [] { return tr_ctx("The settings were reset", "reset"); });
    _add_reset(
        data, "ResetContactsButton",
        [] {
            return ResetConfirmPopup::Texts{tr_ctx("Reset the contacts?", "reset"),
                                            tr_ctx("The contact list goes back to how it was at the start.", "reset"),
                                            tr_ctx("Reset", "reset")};
        },
        &ResetScene::_reset_contacts, [] { return tr_ctx("The contacts were reset", "reset"); });
    _add_reset(
        data, "ResetGalleryButton",
        [] {
            return ResetConfirmPopup::Texts{tr_ctx("Empty the gallery?", "reset"),
                                            tr_ctx("Every picture, voice message and video you unlocked "
                                                   "will be locked again.",
                                                   "reset"),
                                            tr_ctx("Empty", "reset")};
        },
        &ResetScene::_reset_gallery, [] { return tr_ctx("The gallery was emptied", "reset"); });
    // Everything is the one reset that offers a backup before it clears.
    QPushButton* everything = _add_reset(
        data, "ResetEverythingButton",
        [] {
            return ResetConfirmPopup::Texts{tr_ctx("Reset everything?", "reset"),
                                            tr_ctx("All chats, contacts, the gallery and the settings will "
                                                   "be cleared. You can write a backup first.",
                                                   "reset"),
                                            tr_ctx("Reset everything", "reset")};
        },
        &ResetScene::_reset_all, [] { return tr_ctx("Everything was reset", "reset"); }, true);
    everything->setProperty("role", QStringLiteral("danger"));
    everything->setProperty("last", true);

    // The chats list: its top margin, then the chat buttons, then ResetAll.
    auto* chats = new QWidget(content);
    chats->setObjectName(QStringLiteral("ChatsList"));
    chats->setAttribute(Qt::WA_StyledBackground);
    _chats_list = new QVBoxLayout(chats);
    _chats_list->setContentsMargins(0, 0, 0, 0);
    _chats_list->setSpacing(0);
    // Made with _section_title() so that it becomes the third entry of _section_titles and gets
    // the "Chats" text; only its object name differs from the other titles. It sits in the outer
    // column, not inside _chats_list.
    _top_margin = _section_title(content);
    _top_margin->setObjectName(QStringLiteral("TopMargin"));
    sections->addWidget(_top_margin);
    // The eighth and last fixed row, index 7 in _actions. It stays at the bottom of the list
    // because the chat buttons are inserted at index 0, above it.
    QPushButton* reset_all_chats = _add_reset(
        _chats_list, "ResetAll",
        [] {
            return ResetConfirmPopup::Texts{tr_ctx("Start every chat over?", "reset"),
                                            tr_ctx("Every message and choice of every chat will be undone.", "reset"),
                                            tr_ctx("Start over", "reset")};
        },
        &ResetScene::_reset_all_chats, [] { return tr_ctx("Every chat was started over", "reset"); });
    reset_all_chats->setProperty("role", QStringLiteral("danger"));
    reset_all_chats->setProperty("last", true);
    sections->addWidget(chats);
    sections->addStretch(1);
    // The scroll area takes ownership of the content. Its layout has to be in place before this
    // call, or the content would not show.
    frame.scroll->setWidget(content);

    // On other platforms _picker stays null, and loading goes through the dialog instead.
    if (platform::running_on_android()) {
        _picker = _services.document_picker();
        if (_picker) {
            platform::log::info(QStringLiteral("Android SAF file picker plug-in found"));
            connect(_picker, &platform::DocumentPicker::document_picked, this, &ResetScene::_on_document_picked);
        } else {
            platform::log::warning(QStringLiteral("Android SAF file picker plug-in is missing"));
        }
    }

    // The rows have been made without texts, so this must follow the last _add_action() and
    // _section_title() call.
    _retranslate();
    update_chat_buttons();
}

QLabel* ResetScene::_section_title(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("ResetSectionTitle"));
    // The position in this list decides which text _retranslate() gives the label.
    _section_titles.append(label);
    return label;
}

QPushButton* ResetScene::_add_action(QVBoxLayout* section, const char* object_name) {
    // The layout's widget becomes the parent, so the button is owned by its card and the pointer
    // in _actions stays good as long as the card lives.
    auto* button = new QPushButton(section->parentWidget());
    button->setObjectName(QLatin1String(object_name));
    button->setProperty("reset_row", true);
    button->setCursor(Qt::PointingHandCursor);
    // Reached with Tab, not taken by a tap, so a tapped row shows no ring.
    button->setFocusPolicy(Qt::TabFocus);
    section->addWidget(button);
    _actions.append(button);
    return button;
}

// Takes plain function pointers, which lambdas without captures convert to, so nothing here can
// hold on to state. `texts` is called again by the popup when it retranslates, and `done` only
// after the reset, so both use the language of that moment.
QPushButton* ResetScene::_add_reset(QVBoxLayout* section, const char* object_name, ResetConfirmPopup::Texts (*texts)(),
                                    void (ResetScene::*reset)(), QString (*done)(), bool offer_backup) {
    QPushButton* button = _add_action(section, object_name);
    // The pointers are captured by value, since the parameters are gone by the time the row is
    // clicked.
    connect(button, &QPushButton::clicked, this, [this, texts, reset, done, offer_backup] {
        _ask(
            texts,
            [this, reset, done] {
                (this->*reset)();
                ui::toast::show(this, done());
            },
            offer_backup);
    });
    return button;
}

// Connects one popup to one action. The popup deletes itself once hidden and its connections go
// with it, so the action can't be run by a later popup. With offer_backup false the popup has no
// backup button and backup_first() is not emitted.
void ResetScene::_ask(std::function<ResetConfirmPopup::Texts()> texts, std::function<void()> action,
                      bool offer_backup) {
    ResetConfirmPopup* popup = ResetConfirmPopup::ask(this, std::move(texts), offer_backup);
    connect(popup, &ResetConfirmPopup::confirmed, this, [action] { action(); });
    connect(popup, &ResetConfirmPopup::backup_first, this, [this, action] {
        // The reset follows only once the backup is safely written.
        ui::backup_dialogs::open_create_backup_dialog(this, _services,
                                                      [self = QPointer<ResetScene>(this), action](bool ok) {
                                                          // The dialog may finish after the scene is gone,
                                                          // while `action` reaches the scene through a bare
                                                          // pointer. The QPointer is null by then and the
                                                          // action is skipped. A backup that failed leaves the
                                                          // data as it is too.
                                                          if (ok && self)
                                                              action();
                                                      });
    });
}

void ResetScene::_retranslate() {
    _title->setText(tr_ctx("Reset", "reset"));
    _return->setText(QStringLiteral("‹ ") + tr_ctx("Home", "reset"));
    const QString titles[] = {tr_ctx("Backups", "reset"), tr_ctx("Saved data", "reset"), tr_ctx("Chats", "reset")};
    // Titles match _section_titles by creation order. The bound of 3 is the length of titles[], so
    // a fourth section would need both changed.
    for (int i = 0; i < _section_titles.size() && i < 3; ++i)
        _section_titles[i]->setText(titles[i].toUpper());
    // One text for each _add_action() call, in the order of the constructor: three for backups and
    // logs, four for saved data, then the chats row. For example, _actions[3] is
    // "ResetGlobalsButton" and gets texts[3], "Reset settings".
    const QString texts[] = {
        tr_ctx("Write a backup", "reset"),   tr_ctx("Load a backup", "reset"),   tr_ctx("Export the logs", "reset"),
        tr_ctx("Reset settings", "reset"),   tr_ctx("Reset contacts", "reset"),  tr_ctx("Reset gallery", "reset"),
        tr_ctx("Reset everything", "reset"), tr_ctx("Reset all chats", "reset"),
    };
    for (int i = 0; i < _actions.size() && i < static_cast<int>(std::size(texts)); ++i)
        _actions[i]->setText(texts[i]);
}

void ResetScene::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        _retranslate();
        // The chat buttons get their text only when they are made, so a new language means making
        // them again.
        update_chat_buttons();
    }
    if (event->type() == QEvent::StyleChange)
        _sizes.reapply();
    platform::Screen::changeEvent(event);
}

// Reads the buttons from the layout, top to bottom, so no second list has to be kept in step. A
// layout item without a widget gives null, which qobject_cast passes on as null, and it is
// skipped.
QList<QPushButton*> ResetScene::chat_buttons() const {
    QList<QPushButton*> buttons;
    for (int i = 0; i < _chats_list->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(_chats_list->itemAt(i)->widget()))
            if (button->objectName() == CHAT_BUTTON)
                buttons.append(button);
    return buttons;
}

void ResetScene::update_chat_buttons() {
    // chat_buttons() returns a list of its own, so taking widgets out of the layout does not
    // disturb this loop.
    for (QPushButton* button : chat_buttons()) {
        // deleteLater() leaves the button alive until control is back in the event loop. Taking it
        // out of the layout now keeps it from being found by chat_buttons() beside the new ones.
        _chats_list->removeWidget(button);
        button->deleteLater();
    }
    for (const QString& chat_name : core::chat_files::saved_chats()) {
        ChatData chat;
        chat.chat_name = chat_name;
        chat.load_from_file();
        // A chat without history has nothing to undo, so it gets no button.
        if (chat.history.isEmpty())
            continue;
        const QString character = tr_ctx(util_dialogue::display_capitalize(chat_name), QStringLiteral("characters"));
        auto* button = new QPushButton(_chats_list->parentWidget());
        button->setObjectName(CHAT_BUTTON);
        button->setProperty("reset_row", true);
        // The bytes from toUtf8() live until the end of this statement, which is long enough
        // because setProperty() keeps its own copy of the name.
        button->setProperty(CHAT_NAME.toUtf8().constData(), chat_name);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        button->setText(
            tr_ctx("reset {character_name}", "reset").replace(QStringLiteral("{character_name}"), character));
        // chat_name and character are captured by value: they belong to this turn of the loop, and
        // the click comes long after it.
        connect(button, &QPushButton::clicked, this, [this, button, chat_name, character] {
            _ask(
                [character] {
                    return ResetConfirmPopup::Texts{
                        tr_ctx("Start this chat over?", "reset"),
                        tr_ctx("Every message and choice with {character_name} will be undone.", "reset")
                            .replace(QStringLiteral("{character_name}"), character),
                        tr_ctx("Start over", "reset")};
                },
                [this, button, chat_name, character] {
                    _on_reset_chat_pressed(chat_name);
                    // Only the tapped chat's button goes; the others stay without reading every
                    // chat file again.
                    _chats_list->removeWidget(button);
                    button->deleteLater();
                    ui::toast::show(this, tr_ctx("{character_name} was started over", "reset")
                                              .replace(QStringLiteral("{character_name}"), character));
                });
        });
        // Right after the top margin: later files end up above earlier ones.
        _chats_list->insertWidget(0, button);
    }
}

// Loads the chat, resets it and writes it back at once, with no question: the confirmation has to
// come before the call. It leaves the button list alone, so the caller updates that.
void ResetScene::_on_reset_chat_pressed(const QString& chat_name, bool log) {
    ChatData chat;
    chat.chat_name = chat_name;
    chat.load_from_file();
    chat.reset();
    chat.save_to_file();
    core::chat_activity::forget(chat_name);
    if (log)
        platform::log::info(QStringLiteral("reset ") + chat_name + QStringLiteral(" from reset scene"));
}

void ResetScene::_reset_all_chats() {
    const QStringList chats = core::chat_files::saved_chats();
    // Logging is off for the single chats; one line with the count stands for them all. The count
    // covers every saved chat, also those without a button: with five saved chats, two of them
    // without history, three buttons were shown but 5 is logged.
    for (const QString& chat_name : chats)
        _on_reset_chat_pressed(chat_name, false);
    platform::log::info(QStringLiteral("reset %1 chats from reset scene").arg(chats.size()));
    // Reads the files again after all of them were written, so the list shows what is saved now.
    update_chat_buttons();
}

void ResetScene::_reset_globals() {
    _services.chat_app_global.reset_globals();
    platform::log::info(QStringLiteral("reset ChatApp global persistent data"));
}

void ResetScene::_reset_contacts() {
    _services.chat_app_global.chats_helper.reset();
    platform::log::info(QStringLiteral("reset contacts list"));
}

void ResetScene::_reset_gallery() {
    _services.gallery_global.reset();
    platform::log::info(QStringLiteral("reset Gallery data"));
}

// Runs the four resets one after another. Only the part for the chats changes this screen's rows,
// and it updates them itself. A new kind of saved data with its own reset has to be added here
// too.
void ResetScene::_reset_all() {
    _reset_all_chats();
    _reset_globals();
    _reset_contacts();
    _reset_gallery();
}

void ResetScene::_on_create_backup_pressed() {
    if (platform::running_on_android())
        util_misc::request_android_file_permissions();
    ui::backup_dialogs::open_create_backup_dialog(this, _services);
}

void ResetScene::_on_export_logs_pressed() {
    if (platform::running_on_android())
        util_misc::request_android_file_permissions();
    ui::backup_dialogs::open_export_logs_dialog(this, _services);
}

void ResetScene::_on_load_backup_pressed() {
    // Off Android the file is chosen in the app's own dialog. On Android the picker opens and this
    // method returns; the answer comes later through _on_document_picked().
    if (!platform::running_on_android()) {
        ui::backup_dialogs::open_load_backup_dialog(this, _services);
        return;
    }
    if (_picker) {
        platform::log::info(QStringLiteral("launching Android SAF file picker"));
        // This is the generic type for binary files, so files that are no backups can be picked as
        // well. _on_document_picked() sorts them out by their ending.
        _picker->open(QStringLiteral("application/octet-stream"));
    } else {
        util_misc::request_android_file_permissions();
    }
}

// The picked file arrives as a temporary copy, and this method has to see to its removal on each
// way out: at once when the ending is wrong, else in one of the two callbacks.
void ResetScene::_on_document_picked(const QString& temporary_path, const QString& mime_type) {
    platform::log::info(QStringLiteral("SAF file picker Temporary path: ") + temporary_path);
    platform::log::info(QStringLiteral("SAF file picker Mime type: ") + mime_type);
    // The ending is compared case-sensitively, so the same letters in another case are refused.
    if (!temporary_path.endsWith(BackupManager::BACKUP_EXTENSION)) {
        QFile::remove(temporary_path);
        return;
    }
    // Both callbacks hold the path by value and don't use the scene, so the file can still be
    // removed if the scene is gone by then.
    ui::backup_dialogs::confirm_and_load_backup(
        this, _services, temporary_path, [temporary_path](bool) { QFile::remove(temporary_path); },
        [temporary_path] { QFile::remove(temporary_path); });
}

void ResetScene::_on_return_pressed() {
    _services.navigator().open(ui::scene_paths::MAIN_GAME);
    util_misc::_hide_android_navigation();
}
