#pragma once

#include "ui/confirm_popup.h"

class ChatAppDMInterface;

// Asks whether to take the conversation back to a tapped message. "ButtonYes"
// rolls back, "ButtonNo" or a tap on the backdrop closes it without change.
class dm_jump_popup : public confirm_popup {
    Q_OBJECT
public:
    // Covers `host` and follows its size; created hidden.
    explicit dm_jump_popup(QWidget* host);

    // Binds ButtonYes to rolling `chat_app_dm` back to `history_index`,
    // replacing whatever the previous request bound, and shows the popup.
    void show_popup(int history_index, ChatAppDMInterface* chat_app_dm);

protected:
    void retranslate() override;
};
