#pragma once

#include <QPointer>

#include "ui/confirm_popup.h"

class ChatAppDMInterface;
class msg_bubble_generic;

// Asks whether to take the conversation back to a tapped message. "ButtonYes"
// rolls back, "ButtonNo" or a tap on the backdrop closes it without change.
class dm_jump_popup : public ConfirmPopup {
    Q_OBJECT
public:
    // Covers `host` and follows its size; created hidden.
    explicit dm_jump_popup(QWidget* host);

    // Binds ButtonYes to rolling `chat_app_dm` back to `history_index`,
    // replacing whatever the previous request bound, and shows the popup.
    // The tapped message stays lit through the dimmed backdrop, ringed, so
    // the player sees which one the question is about.
    void show_popup(int history_index, ChatAppDMInterface* chat_app_dm);

    // The bubble of the history entry asked about, while the popup is up.
    msg_bubble_generic* marked_bubble() const;

protected:
    void retranslate() override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _set_marked(msg_bubble_generic* bubble);

    QPointer<msg_bubble_generic> _marked;
};
