#include "ui/rosedrop/rosedrop_home.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_global.h"
#include "core/rosedrop/rosedrop_rules.h"
#include "platform/dev_build.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/scene_tree.h"
#include "platform/translation_server.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/phone_status_bar.h"
#include "ui/rosedrop/creator_profile.h"
#include "ui/rosedrop/rosedrop_home_creator_preview.h"
#include "ui/scene_paths.h"
#include "ui/kinetic_scroll.h"
#include "ui/theme.h"

rosedrop_home::rosedrop_home(ChatAppChatsHelper* chats, QWidget* parent) : platform::Screen(parent) {
    setObjectName(QStringLiteral("RosedropHome"));
    setAttribute(Qt::WA_StyledBackground);
    if (!chats)
        chats = &ChatAppDM::services().chat_app_global->chats_helper;
    using ui::theme::px;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new phone_status_bar(this));

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("RosedropHeader"));
    auto* header_column = new QVBoxLayout(header);
    header_column->setContentsMargins(px(8), px(2), px(16), px(10));
    header_column->setSpacing(px(0));
    auto* top_row = new QHBoxLayout;
    _back = new QPushButton(header);
    _back->setObjectName(QStringLiteral("BackButton"));
    _back->setCursor(Qt::PointingHandCursor);
    _back->setFlat(true);
    connect(_back, &QPushButton::clicked, this, &rosedrop_home::_on_back_pressed);
    top_row->addWidget(_back);
    top_row->addStretch(1);
    header_column->addLayout(top_row);
    _title = new QLabel(header);
    _title->setObjectName(QStringLiteral("RosedropTitle"));
    header_column->addWidget(_title);
    _subtitle = new QLabel(header);
    _subtitle->setObjectName(QStringLiteral("RosedropSubtitle"));
    header_column->addWidget(_subtitle);
    column->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("RosedropScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::kinetic_scroll::enable(scroll);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("RosedropList"));
    auto* list_column = new QVBoxLayout(list);
    list_column->setContentsMargins(px(14), px(4), px(14), px(16));
    list_column->setSpacing(px(16));
    _empty = new QLabel(list);
    _empty->setObjectName(QStringLiteral("NoCreatorsLabel"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    list_column->addWidget(_empty);

    for (const QJsonObject& creator : rosedrop_rules::listed_creators(chats->state(), platform::is_dev_build())) {
        auto* card = new rosedrop_home_creator_preview(list);
        card->initialize(creator);
        connect(card, &rosedrop_home_creator_preview::pressed, this, &rosedrop_home::_on_creator_pressed);
        list_column->addWidget(card);
        _cards.append(card);
    }
    _empty->setVisible(_cards.isEmpty());
    platform::log::out(QStringLiteral("INFO: rosedrop home, creators listed: ") + QString::number(_cards.size()));
    list_column->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    _retranslate();
}

void rosedrop_home::_retranslate() {
    using platform::tr_ctx;
    _back->setText(QStringLiteral("‹ ") + tr_ctx("Home", "contacts"));
    _title->setText(tr_ctx("rosedrop", "home"));
    _subtitle->setText(tr_ctx("Creators you support and discover", "rosedrop"));
    _empty->setText(tr_ctx("No creators yet. Keep chatting: friends may introduce you to some.", "rosedrop"));
}

void rosedrop_home::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    platform::Screen::changeEvent(event);
}

void rosedrop_home::_on_creator_pressed(const QJsonObject& character) {
    platform::log::out(QStringLiteral("INFO: rosedrop home, character clicked: ") +
                       QString::fromUtf8(platform::json::stringify(character)));
    auto* profile = new CreatorProfile;
    platform::log::out(QStringLiteral("INFO: rosedrop home, creator profile created"));
    profile->initialize(character);
    platform::log::out(QStringLiteral("INFO: rosedrop home, creator profile initialized"));
    if (auto* tree = platform::SceneTree::instance()) {
        tree->change_screen(profile);
        platform::log::out(QStringLiteral("INFO: rosedrop home, switched to the creator profile"));
    } else {
        profile->deleteLater();
    }
}

void rosedrop_home::_on_back_pressed() {
    if (auto* tree = platform::SceneTree::instance())
        tree->change_screen_to(ui::scenes::MAIN_GAME);
}
