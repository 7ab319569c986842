/*
 * Maps the name of a game command to its parameter list and a one-line summary, both held as
 * literals in one table. The lookup neither parses nor computes anything, so a command whose
 * parameters change needs its entry edited by hand. Each call returns its own copy of the entry,
 * which the caller may keep or alter without touching the table.
 */
#include "zel-dialogue/lsp/command_docs.h"

#include <QHash>

namespace dialogue_tool::lsp {

CommandDoc command_doc(const QString& name) {
    // Built on the first call and kept for the life of the process; the language makes that first
    // initialisation safe across threads, and the table is const afterwards. Each name stands
    // twice, as the key and at the start of its signature, and the two must be changed together. A
    // trailing ? marks a parameter that may be left out.
    static const QHash<QString, CommandDoc> docs{
        {"read", {"read(name)", "The chat variable's value, null when it was never written."}},
        {"exists", {"exists(name)", "Whether the chat variable has been written."}},
        {"write", {"write(name, value)", "Sets a variable of this chat."}},
        {"init", {"init(name, value)", "Sets a variable of this chat unless it already has a value."}},
        {"jump_chapter",
         {"jump_chapter(path)", "Goes on in another script of this chat (asset://assets/dialogue/...)."}},
        {"change_scene", {"change_scene(scene_path)", "Leaves the chat for another scene; the script waits for it."}},
        {"no_reset_chat_button", {"no_reset_chat_button()", "Hides the button that restarts this chat."}},
        {"show_notification",
         {"show_notification(text, icon_path?, scene_target?)",
          "Shows a notification, with an optional icon and the scene a tap opens."}},
        {"register_marker",
         {"register_marker(marker?)", "Marks this point of the chat for block-until and chat_has_marker."}},
        {"rd_add_img", {"rd_add_img(chat, media_path)", "Adds a picture to a creator's profile for this run."}},
        {"on_rollback",
         {"on_rollback(operation, args?)",
          "Records what to undo (such as lock_character) when the chat is rolled back past here."}},
        {"read_global", {"read_global(name)", "A global's value (shared by every chat), null when never written."}},
        {"global_exists", {"global_exists(name)", "Whether the global has been written."}},
        {"write_global", {"write_global(name, value)", "Sets a global, shared by every chat."}},
        {"init_global", {"init_global(name, value)", "Sets a global unless it already has a value."}},
        {"reset_globals", {"reset_globals()", "Forgets every global."}},
        {"unlock_character", {"unlock_character(chat)", "Adds the chat to the contact list."}},
        {"lock_character", {"lock_character(chat)", "Takes the chat off the contact list."}},
        {"is_character_unlocked", {"is_character_unlocked(chat)", "Whether the chat is on the contact list."}},
        {"is_image_unlocked", {"is_image_unlocked(media_path)", "Whether the picture is in the gallery."}},
        {"read_chat", {"read_chat(chat, name)", "A variable of another chat."}},
        {"chat_has_marker", {"chat_has_marker(chat, marker)", "Whether the chat has registered the marker."}},
        {"rd_add_img_permanent",
         {"rd_add_img_permanent(chat, media_path)", "Adds a picture to a creator's profile for good."}},
        {"rd_remove_img_permanent",
         {"rd_remove_img_permanent(chat, media_path)", "Takes a picture off a creator's profile for good."}},
        {"rd_reset_images", {"rd_reset_images(chat)", "Puts a creator's profile pictures back as they were."}},
        {"rollback_character_to_marker",
         {"rollback_character_to_marker(chat, marker)", "Rolls another chat back to where it registered the marker."}},
    };
    // The key must match exactly, case included. For a name that is not in the table, value()
    // gives a default CommandDoc with both strings empty, which is how a caller recognises an
    // unknown command.
    return docs.value(name);
}

}  // namespace dialogue_tool::lsp
