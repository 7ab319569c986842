/*
 * Asks a question before saved data is cleared, with an optional third button for a backup. The
 * popup clears nothing itself: it hides and emits confirmed() or backup_first(), and the code that
 * called ask() connects to these. Hiding also schedules its deletion.
 */
#include "ui/reset/reset_confirm_popup.h"

#include <QPushButton>

#include "platform/translation_server.h"

ResetConfirmPopup::ResetConfirmPopup(QWidget* host, std::function<Texts()> texts, bool offer_backup)
    : ConfirmPopup(host, QStringLiteral("ResetConfirmPopup")), _texts(std::move(texts)) {
    // Every answer of this popup clears or replaces saved data.
    button_yes()->setProperty("role", QStringLiteral("danger"));
    start_on_no();
    connect(button_yes(), &QPushButton::clicked, this, [this] {
        // Hiding only schedules the deletion through deleteLater(), so the popup still exists when
        // the signal goes out.
        hide();
        emit confirmed();
    });
    if (offer_backup) {
        _backup = add_middle_button(QStringLiteral("ButtonBackup"));
        connect(_backup, &QPushButton::clicked, this, [this] {
            hide();
            emit backup_first();
        });
    }
    retranslate();
}

ResetConfirmPopup* ResetConfirmPopup::ask(QWidget* host, std::function<Texts()> texts, bool offer_backup) {
    auto* popup = new ResetConfirmPopup(host, std::move(texts), offer_backup);
    popup->show_over_host();
    return popup;
}

void ResetConfirmPopup::retranslate() {
    const Texts texts = _texts ? _texts() : Texts{};
    // Null when no backup was offered.
    if (_backup)
        _backup->setText(platform::tr_ctx("Write a backup first", "reset"));
    set_texts(texts.title, texts.body, platform::tr_ctx("Cancel", "reset"), texts.yes);
}

void ResetConfirmPopup::hideEvent(QHideEvent* event) {
    ConfirmPopup::hideEvent(event);
    deleteLater();
}
