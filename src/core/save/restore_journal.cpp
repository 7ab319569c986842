#include "core/save/restore_journal.h"

#include "platform/atomic_file.h"
#include "platform/log.h"

namespace core::save::restore_journal {

namespace {

// Earlier versions marked a completed swap with this file inside PREVIOUS.
const QString DONE_OF_EARLIER_VERSIONS = QStringLiteral(".done");
const QString ORIGINALS_BEING_WRITTEN = QStringLiteral(".originals.part");

QString at(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

// Renames PREVIOUS to TRASH, which is the one step that declares all of it
// unneeded, then deletes TRASH.
bool discard_previous(const QString& root, FileSteps& steps) {
    const QString trash = at(root, TRASH);
    if (!remove_tree(steps, trash) || !steps.rename(at(root, PREVIOUS), trash))
        return false;
    steps.sync(root);
    remove_tree(steps, trash);
    return true;
}

bool write_originals(const QString& root, FileSteps& steps, const QStringList& originals) {
    const QString previous = at(root, PREVIOUS);
    if (!steps.make_dir(previous))
        return false;
    // Written aside and renamed, so the marker is never there half written.
    const QString part = at(previous, ORIGINALS_BEING_WRITTEN);
    const QByteArray text = originals.join(QLatin1Char('\n')).toUtf8() + '\n';
    std::unique_ptr<FileSteps::Output> output = steps.create(part);
    if (!output || !output->write(text.constData(), text.size()) || !output->finish())
        return false;
    return steps.rename(part, at(previous, ORIGINALS)) && steps.sync(previous) && steps.sync(root);
}

// Puts back what PREVIOUS holds: each name that was moved aside replaces
// whatever stands in its place now, and a name the save did not have before
// is removed again. Every step may be repeated, so a kill in here is undone
// by running it again.
bool roll_back(const QString& root, FileSteps& steps) {
    const QString previous = at(root, PREVIOUS);
    QByteArray listed;
    platform::read_file(at(previous, ORIGINALS), &listed);
    const QStringList originals = QString::fromUtf8(listed).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool ok = true;
    for (const QString& name : SWAPPED) {
        const QString kept = at(previous, name);
        const QString current = at(root, name);
        if (steps.exists(kept)) {
            if (!remove_tree(steps, current) || !steps.rename(kept, current)) {
                platform::log::error(QStringLiteral("couldn't put back ") + name +
                                     QStringLiteral(" after a failed restore; it is kept in ") + previous);
                ok = false;
            }
        } else if (!originals.contains(name) && !remove_tree(steps, current)) {
            ok = false;
        }
    }
    // The old names must be back on the disk before the journal that would
    // bring them back goes.
    return ok && steps.sync(root) && discard_previous(root, steps);
}

}  // namespace

Recovery recover(const QString& root, FileSteps& steps) {
    Recovery result = Recovery::None;
    const QString trash = at(root, TRASH);
    const QString previous = at(root, PREVIOUS);
    if (steps.exists(trash)) {
        platform::log::info(QStringLiteral("finishing the clean-up of an earlier restore"));
        result = remove_tree(steps, trash) ? Recovery::Finished : Recovery::Stuck;
    }
    if (result != Recovery::Stuck && steps.exists(previous)) {
        bool holds_old_save = false;
        for (const QString& name : SWAPPED)
            holds_old_save = holds_old_save || steps.exists(at(previous, name));
        if (steps.exists(at(previous, ORIGINALS)) && !steps.exists(at(previous, DONE_OF_EARLIER_VERSIONS))) {
            platform::log::warning(QStringLiteral("an earlier restore was cut off; putting the save back as it was"));
            result = roll_back(root, steps) ? Recovery::RolledBack : Recovery::Stuck;
        } else {
            // Either nothing had moved yet, or the save in place is the
            // restored one and this is what is left of the one it replaced.
            if (holds_old_save)
                platform::log::info(QStringLiteral("finishing the clean-up of an earlier restore"));
            result = discard_previous(root, steps) ? (holds_old_save ? Recovery::Finished : result) : Recovery::Stuck;
        }
    }
    remove_tree(steps, at(root, STAGING));
    return result;
}

bool swap_in(const QString& root, FileSteps& steps, QString* why) {
    const QString previous = at(root, PREVIOUS);
    const QString staging = at(root, STAGING);
    for (const QString& left : {previous, at(root, TRASH)}) {
        if (steps.exists(left)) {
            *why = QStringLiteral("an earlier restore left ") + left + QStringLiteral(" behind");
            return false;
        }
    }
    QStringList originals;
    for (const QString& name : SWAPPED)
        if (steps.exists(at(root, name)))
            originals.append(name);
    if (!write_originals(root, steps, originals)) {
        if (steps.exists(previous))
            discard_previous(root, steps);
        *why = QStringLiteral("cannot write in ") + root;
        return false;
    }
    const auto fail = [&](const QString& what) {
        *why = what + (roll_back(root, steps) ? QStringLiteral("; the old save was put back")
                                              : QStringLiteral("; the old save is kept in ") + previous +
                                                    QStringLiteral(" and put back at the next start"));
        return false;
    };
    for (const QString& name : originals)
        if (!steps.rename(at(root, name), at(previous, name)))
            return fail(QStringLiteral("cannot move the current ") + name + QStringLiteral(" aside"));
    for (const QString& name : SWAPPED)
        if (!steps.rename(at(staging, name), at(root, name)))
            return fail(QStringLiteral("cannot move the restored ") + name + QStringLiteral(" in place"));
    if (!steps.sync(previous) || !steps.sync(root))
        return fail(QStringLiteral("cannot write in ") + root);
    // The commit. From here on the restored save stands, whatever happens to
    // the deletion of the old one.
    if (!steps.rename(previous, at(root, TRASH)))
        return fail(QStringLiteral("cannot write in ") + root);
    steps.sync(root);
    remove_tree(steps, at(root, TRASH));
    return true;
}

}  // namespace core::save::restore_journal
