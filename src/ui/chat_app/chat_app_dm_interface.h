#pragma once

#include <QString>

// What the conversation widgets ask of the conversation screen that holds
// them. The screen implements it; tests put a recorder in its place.
class ChatAppDMInterface {
public:
    virtual ~ChatAppDMInterface() = default;

    // Undo the history entry at `rollback_index` and everything after it, then
    // go on from there (the jump-back popup's confirmation).
    virtual void roll_back_to_history_index(int rollback_index) = 0;
    // Write the open chat's state to its save file.
    virtual void save_chat() = 0;
    // Open the conversation of `chat_name` in a new screen that replaces this
    // one; this screen and every widget on it are gone once it has switched.
    virtual void open_chat(const QString& chat_name) = 0;
    // Leave for another screen (the chat is saved on the way).
    virtual void change_scene(const QString& scene_target) = 0;
};
