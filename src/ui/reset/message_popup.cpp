/*
 * Shows a one-button notice whose texts are fetched again through the stored function at each
 * retranslate(). Hiding it also schedules its deletion, so a pointer from show() must not be kept
 * past that.
 */
#include "ui/reset/message_popup.h"

#include <QPushButton>

#include "platform/translation_server.h"

MessagePopup::MessagePopup(QWidget* host, std::function<Texts()> texts)
    : ConfirmPopup(host, QStringLiteral("MessagePopup")), _texts(std::move(texts)) {
    button_no()->hide();
    connect(button_yes(), &QPushButton::clicked, this, &QWidget::hide);
    // A base constructor can't reach this override, so the texts are first set here.
    retranslate();
}

MessagePopup* MessagePopup::show(QWidget* host, std::function<Texts()> texts) {
    auto* popup = new MessagePopup(host, std::move(texts));
    popup->show_over_host();
    return popup;
}

void MessagePopup::retranslate() {
    const Texts texts = _texts ? _texts() : Texts{};
    set_texts(texts.title, texts.body, QString(), platform::tr_ctx("OK", "reset"));
}

void MessagePopup::hideEvent(QHideEvent* event) {
    ConfirmPopup::hideEvent(event);
    deleteLater();
}
