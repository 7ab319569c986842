#include "ui/reset/message_popup.h"

#include <QPushButton>

#include "platform/translation_server.h"

message_popup::message_popup(QWidget* host, std::function<Texts()> texts)
    : confirm_popup(host, QStringLiteral("MessagePopup")), _texts(std::move(texts)) {
    button_no()->hide();
    connect(button_yes(), &QPushButton::clicked, this, &QWidget::hide);
    retranslate();
}

message_popup* message_popup::show(QWidget* host, std::function<Texts()> texts) {
    auto* popup = new message_popup(host, std::move(texts));
    popup->show_over_host();
    return popup;
}

void message_popup::retranslate() {
    const Texts texts = _texts ? _texts() : Texts{};
    set_texts(texts.title, texts.body, QString(), platform::tr_ctx("OK", "reset"));
}

void message_popup::hideEvent(QHideEvent* event) {
    confirm_popup::hideEvent(event);
    deleteLater();
}
