#include "ui/chat_app/dm_jump_popup.h"

#include <QPushButton>

#include "platform/translation_server.h"
#include "ui/chat_app/chat_app_dm_interface.h"

dm_jump_popup::dm_jump_popup(QWidget* host) : confirm_popup(host, QStringLiteral("JumpPopup")) {
    retranslate();
}

void dm_jump_popup::show_popup(int history_index, ChatAppDMInterface* chat_app_dm) {
    // Only the latest tapped bubble may be rolled back to.
    disconnect(button_yes(), &QPushButton::clicked, nullptr, nullptr);
    connect(button_yes(), &QPushButton::clicked, this, [chat_app_dm, history_index] {
        if (chat_app_dm)
            chat_app_dm->roll_back_to_history_index(history_index);
    });
    connect(button_yes(), &QPushButton::clicked, this, &QWidget::hide);
    show_over_host();
}

void dm_jump_popup::retranslate() {
    set_texts(platform::tr_ctx("Jump back to this message?"), platform::tr_ctx("Everything after it will be undone."),
              platform::tr_ctx("Cancel"), platform::tr_ctx("Jump back"));
}
