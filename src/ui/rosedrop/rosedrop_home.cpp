/*
 * Builds a scrolling list of creator cards once, in the constructor, from the chat state at that
 * moment. Each card carries its own record and sends it along when pressed, and the screen passes
 * that record to the navigator to open the profile. Texts are set apart from the widgets, in
 * _retranslate(), so a language change can set them again without rebuilding the list.
 */
#include "ui/rosedrop/rosedrop_home.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_global.h"
#include "core/rosedrop/rosedrop_rules.h"
#include "core/services.h"
#include "platform/dev_build.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/translation_server.h"
#include "ui/app_screen_frame.h"
#include "ui/rosedrop/rosedrop_home_creator_preview.h"
#include "ui/scene_paths.h"
#include "ui/theme.h"

RosedropHome::RosedropHome(Services& services, QWidget* parent) : platform::Screen(parent), _services(services) {
    setObjectName(QStringLiteral("RosedropHome"));
    setAttribute(Qt::WA_StyledBackground);
    using ui::theme::px;

    const ui::AppScreenFrame frame = ui::build_app_screen_frame(
        this,
        {QStringLiteral("RosedropHeader"), QStringLiteral("BackButton"), QStringLiteral("RosedropTitle"),
         QStringLiteral("RosedropScroll"), QStringLiteral("RosedropList")},
        QMargins(8, 2, 16, 10), 0);
    _back = frame.back;
    connect(_back, &QPushButton::clicked, this, &RosedropHome::_on_back_pressed);
    _title = frame.title;
    _subtitle = new QLabel(frame.header);
    _subtitle->setObjectName(QStringLiteral("RosedropSubtitle"));
    frame.header_layout->addWidget(_subtitle);
    QWidget* list = frame.list;
    auto* list_column = new QVBoxLayout(list);
    list_column->setContentsMargins(px(14), px(4), px(14), px(16));
    list_column->setSpacing(px(16));
    _empty = new QLabel(list);
    _empty->setObjectName(QStringLiteral("NoCreatorsLabel"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    // The label is in the column from the start, above the cards, and takes no room while hidden.
    list_column->addWidget(_empty);

    // The cards appear in the order listed_creators() returns them; nothing here sorts them again.
    for (const QJsonObject& creator : core::rosedrop_rules::listed_creators(
             _services.chat_app_global.chats_helper.state(), platform::is_dev_build())) {
        auto* card = new rosedrop_home_creator_preview(list);
        card->initialize(creator);
        connect(card, &rosedrop_home_creator_preview::pressed, this, &RosedropHome::_on_creator_pressed);
        list_column->addWidget(card);
        _cards.append(card);
    }
    // Decided after the loop, when it is known whether a card was made.
    _empty->setVisible(_cards.isEmpty());
    platform::log::info(QStringLiteral("rosedrop home, creators listed: ") + QString::number(_cards.size()));
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    list_column->addStretch(1);
    // QScrollArea wants the widget's layout in place before it is handed over, and takes ownership
    // of the widget.
    frame.scroll->setWidget(list);
    // Has to come after the back button, title, subtitle and empty label exist, since it writes to
    // all four without checking for null.
    _retranslate();
}

void RosedropHome::_retranslate() {
    using platform::tr_ctx;
    // The arrow is joined on outside the translated text, so translators deal with the word alone.
    _back->setText(QStringLiteral("‹ ") + tr_ctx("Home", "contacts"));
    _title->setText(tr_ctx("rosedrop", "home"));
    _subtitle->setText(tr_ctx("Creators you support and discover", "rosedrop"));
    _empty->setText(tr_ctx("No creators yet. Keep chatting: friends may introduce you to some.", "rosedrop"));
}

void RosedropHome::changeEvent(QEvent* event) {
    // The cards are not touched here: they are widgets of their own and answer the same event
    // themselves.
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    platform::Screen::changeEvent(event);
}

void RosedropHome::_on_creator_pressed(const QJsonObject& character) {
    platform::log::info(QStringLiteral("rosedrop home, character clicked: ") +
                        QString::fromUtf8(platform::json::stringify(character)));
    // The route logs the profile's making and initialising under the home's name.
    if (_services.navigator().open(ui::scene_paths::ROSEDROP_CREATOR_PROFILE,
                                   ui::scene_paths::CreatorPage{character, QStringLiteral("INFO: rosedrop home, ")}))
        platform::log::info(QStringLiteral("rosedrop home, switched to the creator profile"));
}

void RosedropHome::_on_back_pressed() {
    _services.navigator().open(ui::scene_paths::MAIN_GAME);
}
