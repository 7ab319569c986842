#pragma once

#include <QString>

#include "ui/chat_app/chat_app_dm.h"

// A conversation with a creator, opened from their profile: headed with the
// creator's name, and its back button returns to the profile while the
// creator is still unlocked (to the contacts once a script locked them).
class RosedropDM : public ChatAppDM {
    Q_OBJECT

public:
    explicit RosedropDM(Services& services, QWidget* parent = nullptr);

    // The route of the profile screen the back button returns to.
    QString scene_creator;

    void initialize(const QString& new_chat_name, const QString& new_dialogue_path = QString()) override;

protected:
    void _on_leave_pressed() override;

    QString _character_display_name() const override;

private:
    QString _creator;
};
