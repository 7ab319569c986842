#pragma once

#include <QString>
#include <QStringList>

#include "core/save/file_steps.h"
#include "core/save/save_layout.h"

// Swaps a staged save in place of the current one so that a kill at any step
// leaves a state the next start can finish or undo whole, never a mix of the
// two saves and never one that blocks later restores.
//
// The journal is the folder PREVIOUS at the user data root, and its state is
// read from two names alone:
//  - PREVIOUS holding ORIGINALS: a swap is under way. ORIGINALS (which of
//    SWAPPED the save had) is written and forced to the disk, with its folder,
//    before anything of the save moves, and the old names move into PREVIOUS
//    before the staged ones take their place. Undone by moving them back.
//  - TRASH: the swap is done. PREVIOUS is renamed to TRASH, in one atomic step
//    forced to the disk, once the new save is wholly in place and before any
//    of the old one is deleted. What is in TRASH is never needed again, so its
//    deletion may stop and start over anywhere, in any listing order.
// PREVIOUS without ORIGINALS is a swap that had not begun moving anything (or
// the half-deleted old tree an earlier version of the game left after a
// completed restore): nothing in it is needed either. STAGING is scratch in
// every state.
namespace core::save::restore_journal {

inline const QString STAGING = save_layout::RESTORE_STAGING;
inline const QString PREVIOUS = save_layout::RESTORE_PREVIOUS;
inline const QString TRASH = save_layout::RESTORE_TRASH;
inline const QString ORIGINALS = QStringLiteral(".originals");
// What a restore swaps, each name as a whole.
inline const QStringList SWAPPED = {save_layout::SAVE_TREE, save_layout::SAVE_INFO};

enum class Recovery {
    // No journal: nothing to do.
    None,
    // A cut-off swap was undone: the save is the one from before that restore.
    RolledBack,
    // A completed restore's clean-up was finished: the save is the restored one.
    Finished,
    // Something could not be moved or removed; the journal stays for next time.
    Stuck,
};

// Finishes or undoes what an earlier restore left under `root`, and clears
// STAGING. Safe to call at any time no restore is running.
Recovery recover(const QString& root, FileSteps& steps = FileSteps::system());

// Moves STAGING's copies of SWAPPED in place of the current ones. The staged
// files must already be on the disk. False (with `why` set) when the swap
// could not be made; the old save is then back in place, or left in PREVIOUS
// for the next recovery if even that failed.
bool swap_in(const QString& root, FileSteps& steps, QString* why);

}  // namespace core::save::restore_journal
