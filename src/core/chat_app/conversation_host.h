#pragma once

#include <QString>

class ChatData;

// What the open chat's commands need of the conversation screen that runs
// them. The conversation controller implements it; tests use a fake.
class ConversationHost {
public:
    virtual ~ConversationHost() = default;

    // The chat the screen has open.
    virtual ChatData* chat_data() = 0;
    // Whether the next end of dialogue offers the reset control.
    virtual void set_reset_button_at_end(bool enabled) = 0;
    // Shown by the screen's NotificationPopup.
    virtual void show_notification(const QString& text, const QString& icon_path, const QString& scene_target) = 0;
    // Replaces the current screen by the screen stored at `scene_path` at the
    // end of the frame.
    virtual void change_scene(const QString& scene_path) = 0;
};
