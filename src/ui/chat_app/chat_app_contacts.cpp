/*
 * Shows the list of chats and opens the one that is tapped. The contact records are filtered once,
 * their summaries are looked up by name, and a lazy list asks for a row widget by index when it
 * needs one. A tap goes back to the shared contact helper for the current record, marks the chat
 * as opened and hands its name and script path to the navigator. Back and the exit button both
 * lead to the main game.
 */
#include "ui/chat_app/chat_app_contacts.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/util_dialogue.h"
#include "core/services.h"
#include "platform/dev_build.h"
#include "platform/log.h"
#include "platform/translation_server.h"
#include "ui/app_screen_frame.h"
#include "ui/chat_app/contacts_character_item.h"
#include "ui/lazy_row_list.h"
#include "ui/scene_paths.h"
#include "ui/theme.h"

// Keeps the entries whose state is "unlocked", plus those in state "dev" when this is a developer
// build. An entry with any other state, or with none, is left out.
QList<QJsonObject> chat_app_contacts::listed_characters(const QList<QJsonObject>& contacts) {
    QList<QJsonObject> listed;
    const bool dev_build = platform::is_dev_build();
    for (const QJsonObject& entry : contacts) {
        const QString state = entry.value(QStringLiteral("state")).toString();
        if (state != QLatin1String("unlocked") && !(dev_build && state == QLatin1String("dev")))
            continue;
        // Creator-app chats belong to the creator app, whatever their state.
        if (util_dialogue::is_rosedrop_chat(entry.value(QStringLiteral("name")).toString()))
            continue;
        listed.append(entry);
    }
    return listed;
}

// The frame comes first, since the row list needs its scroll area and list widget. _build_list()
// then needs `_rows`, and _retranslate() needs the title and the exit button.
chat_app_contacts::chat_app_contacts(Services& services, QWidget* parent)
    : platform::Screen(parent), _services(services) {
    setObjectName(QStringLiteral("ChatAppContacts"));
    setAttribute(Qt::WA_StyledBackground);

    const ui::AppScreenFrame frame = ui::build_app_screen_frame(
        this,
        {QStringLiteral("ContactsHeader"), QStringLiteral("ExitButton"), QStringLiteral("ContactsTitle"),
         QStringLiteral("ContactsScroll"), QStringLiteral("ContactsList")},
        QMargins(8, 2, 16, 8));
    _exit = frame.back;
    connect(_exit, &QPushButton::clicked, this, &chat_app_contacts::_on_exit_pressed);
    _title = frame.title;
    frame.scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the rows, not the frame around them
    using ui::theme::px;
    auto* list_layout = new QVBoxLayout(frame.list);
    list_layout->setContentsMargins(0, px(4), 0, px(12));
    list_layout->setSpacing(0);
    _rows = new ui::LazyRowList(frame.scroll, frame.list);
    list_layout->addWidget(_rows);
    // Takes up the spare height, so a short list stays at the top.
    list_layout->addStretch(1);
    frame.scroll->setWidget(frame.list);

    _build_list();
    _retranslate();
}

void chat_app_contacts::_build_list() {
    // What the rows show comes from the contact list and the previews file
    // alone, never from a chat's own file, and only the rows that scroll into
    // view are made, so a phone with many long chats opens this screen as fast
    // as one with a few.
    _listed = listed_characters(_services.chat_app_global.chats_helper.state());
    _summaries = core::chat_activity::shown_summaries(_listed);
    // The builder runs later, as rows scroll in, and reads `_listed` by index. Both members must
    // therefore be filled before this call, and `_listed` must keep its order and length for as
    // long as these rows are in use.
    _rows->set_rows(static_cast<int>(_listed.size()), contacts_character_item::HEIGHT,
                    [this](int index, QWidget* parent) -> QWidget* {
                        const QJsonObject& character = _listed[index];
                        auto* item = new contacts_character_item(parent);
                        item->initialize(character);
                        item->set_summary(_summaries.value(character.value(QStringLiteral("name")).toString()));
                        connect(item, &contacts_character_item::pressed, this,
                                &chat_app_contacts::_on_character_pressed);
                        return item;
                    });
}

// The cast holds because the builder in _build_list() makes nothing but contacts_character_item
// widgets.
QList<contacts_character_item*> chat_app_contacts::items() const {
    QList<contacts_character_item*> built;
    for (QWidget* row : _rows->built_rows())
        built.append(static_cast<contacts_character_item*>(row));
    return built;
}

int chat_app_contacts::row_count() const {
    return _rows->count();
}

void chat_app_contacts::_retranslate() {
    using platform::tr_ctx;
    _title->setText(tr_ctx("Chats", "contacts"));
    // The arrow is only for the eye; the accessible name below leaves it out so a screen reader
    // says just the word.
    _exit->setText(QStringLiteral("‹ ") + tr_ctx("Home", "contacts"));
    _exit->setAccessibleName(tr_ctx("Home", "contacts"));
}

void chat_app_contacts::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    platform::Screen::changeEvent(event);
}

void chat_app_contacts::_on_character_pressed(const QJsonObject& character) {
    // The row's copy may be older than the list; the list's record decides.
    const QString name = character.value(QStringLiteral("name")).toString();
    // Null when the list no longer has the name; the tap is then logged and the screen stays as it
    // is.
    const QJsonObject* entry = _services.chat_app_global.chats_helper.get_character(name);
    if (!entry) {
        platform::log::error(QStringLiteral("couldn't open chat: character doesn't exist: ") + name);
        return;
    }
    // Both strings are copied out of the record, so nothing below depends on the pointer staying
    // valid.
    const QString chat_name = entry->value(QStringLiteral("name")).toString();
    const QString dialogue_path = entry->value(QStringLiteral("dialogue")).toString();
    core::chat_activity::mark_opened(chat_name);
    // Replacing the current screen frees this one at the end of the frame.
    _services.navigator().open(ui::scene_paths::CHAT_APP_DM, ui::scene_paths::Chat{chat_name, dialogue_path});
}

// Does what the exit button does and reports the request as handled.
bool chat_app_contacts::go_back() {
    _on_exit_pressed();
    return true;
}

void chat_app_contacts::_on_exit_pressed() {
    _services.navigator().open(ui::scene_paths::MAIN_GAME);
}
