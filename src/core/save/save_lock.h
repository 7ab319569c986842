#pragma once

#include <QLockFile>
#include <QString>
#include "core/save/save_layout.h"

// One process at a time works on a save folder. Two games on one folder each
// keep their own copy of the chats and the last to close overwrites the
// other's; a restore under a running game is written over by the game's next
// save. So the game and zel-save's writing commands hold this lock for as long
// as they run, and whoever finds it held leaves the folder alone.
//
// Contract:
// - The lock is the file FILE_NAME directly in the user data root (created if
//   missing). It lies outside save_info and virtualphone/, so no backup takes
//   it, no restore writes it, no save reader or `zel-save check` lists it; it is
//   hidden, so no walk of the folder meets it either.
// - acquire() never waits and never blocks for good: a lock left by a killed
//   process is taken over at once. Released by release() or the destructor;
//   the file is then gone.
// - Whether a lock is live is decided by the advisory lock (flock) that its
//   holder keeps on the file while it runs, which the system drops when the
//   holder dies, however it dies. The PID written in the file only names the
//   holder for messages: it may have been reused, by an unrelated program or
//   by this very process (a sandbox starts the game with the same PID every
//   time), and a folder copied from another machine brings a lock whose PID
//   means nothing here. None of them blocks a start.
//
// Edge cases:
// - A lock file with no readable contents is a holder killed between creating
//   it and writing it: a live one takes the advisory lock before it writes.
//   acquire() gives such a file a quarter of a second from its making (the
//   moment between creating and locking it) and then takes it over if it is
//   still unlocked; so a holder killed there never blocks the next start.
// - A folder where the file cannot be made (read-only, full disk) gives
//   Unguarded: the caller goes on unprotected and says so; its own writes
//   fail there anyway.
// - Deleting the lock file by hand while its holder runs lets a second process
//   in: the guard is advisory, like every lock of the file system.
// - On a file system without advisory locks a live holder cannot be told from
//   a dead one with the same PID; such a lock is treated as held.
class SaveLock {
public:
    static inline const QString FILE_NAME = core::save_layout::LOCK_FILE;
    // What the game and zel-save exit with when they leave a held save alone.
    static constexpr int IN_USE_EXIT_CODE = 3;

    enum class State {
        // Not tried yet, or released.
        Free,
        Held,
        // Another process holds the folder: see holder().
        HeldElsewhere,
        // The lock file cannot be made: see problem().
        Unguarded,
    };

    // Who holds the folder, as its lock file says; pid 0 when unreadable.
    struct Holder {
        qint64 pid = 0;
        QString host;
        QString program;
    };

    explicit SaveLock(const QString& user_data_root);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    State acquire();
    void release();

    State state() const { return _state; }
    const Holder& holder() const { return _holder; }
    QString problem() const { return _problem; }
    QString file_path() const;

    // "zel-phone (process 1234)", with " on <host>" when another machine holds it.
    QString describe_holder() const;

private:
    bool _take_over_if_unlocked();

    QString _root;
    QLockFile _file;
    State _state = State::Free;
    Holder _holder;
    QString _problem;
};
