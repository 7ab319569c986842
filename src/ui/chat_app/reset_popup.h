#pragma once

#include "ui/confirm_popup.h"

// Asks before a chat starts over from its first line. "ButtonYes" confirms,
// "ButtonNo" or a tap beside the card closes it.
class ResetPopup : public ConfirmPopup {
    Q_OBJECT
public:
    // Covers `host` and follows its size; created hidden.
    explicit ResetPopup(QWidget* host);

    void show_popup() { show_over_host(); }

signals:
    void confirmed();

protected:
    void retranslate() override;
};
