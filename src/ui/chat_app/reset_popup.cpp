/*
 * Words the confirm card for starting a chat over and turns Yes into confirmed(), hiding first so
 * the focus is handed back before the owner acts.
 */
#include "ui/chat_app/reset_popup.h"

#include <QPushButton>

#include "platform/translation_server.h"

ResetPopup::ResetPopup(QWidget* host) : ConfirmPopup(host, QStringLiteral("ResetPopup")) {
    connect(button_yes(), &QPushButton::clicked, this, [this] {
        hide();
        emit confirmed();
    });
    retranslate();
}

void ResetPopup::retranslate() {
    set_texts(platform::tr_ctx("Start this chat over?"),
              platform::tr_ctx("Every message and choice of this chat will be undone."), platform::tr_ctx("Cancel"),
              platform::tr_ctx("Start over"));
}
