/*
 * Holds the argument limits of the script commands in two tables, one for process-wide commands
 * and one for the open chat, and merges them on demand into a third.
 */
#include "core/chat_app/command_table.h"

namespace core::command_table {

using dialogue::Arity;

const dialogue::CommandSignatures& global_commands() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const dialogue::CommandSignatures table{
        {"read_global", Arity{1, 1}},
        {"global_exists", Arity{1, 1}},
        {"write_global", Arity{2, 2}},
        {"init_global", Arity{2, 2}},
        {"reset_globals", Arity{0, 0}},
        {"unlock_character", Arity{1, 1}},
        {"lock_character", Arity{1, 1}},
        {"is_character_unlocked", Arity{1, 1}},
        {"is_image_unlocked", Arity{1, 1}},
        {"read_chat", Arity{2, 2}},
        {"chat_has_marker", Arity{2, 2}},
        {"rd_add_img_permanent", Arity{2, 2}},
        {"rd_remove_img_permanent", Arity{2, 2}},
        {"rd_reset_images", Arity{1, 1}},
        {"rollback_character_to_marker", Arity{2, 2}},
    };
    return table;
}

const dialogue::CommandSignatures& chat_commands() {
    // The two numbers are the fewest and the most arguments: show_notification takes one, two or
    // three.
    static const dialogue::CommandSignatures table{
        {"read", Arity{1, 1}},
        {"exists", Arity{1, 1}},
        {"write", Arity{2, 2}},
        {"init", Arity{2, 2}},
        {"jump_chapter", Arity{1, 1}},
        {"change_scene", Arity{1, 1}},
        {"no_reset_chat_button", Arity{0, 0}},
        {"show_notification", Arity{1, 3}},
        {"register_marker", Arity{0, 1}},
        {"rd_add_img", Arity{2, 2}},
        {"on_rollback", Arity{1, 2}},
    };
    return table;
}

const dialogue::CommandSignatures& game_commands() {
    static const dialogue::CommandSignatures table = [] {
        dialogue::CommandSignatures all = global_commands();
        // A name present in both tables would end up with a single arity, so a new command belongs
        // in just one of them.
        all.insert(chat_commands());
        return all;
    }();
    return table;
}

}  // namespace core::command_table
