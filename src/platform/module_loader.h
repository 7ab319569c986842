#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// A part of the game built as a module of its own and loaded on first use, so
// the libraries it brings load, and cost, only when it is needed and not
// before the first frame. A program finds its modules in lib/zel-phone beside
// the folder it is in: bin in the installed layout, its own folder in a build
// tree. Modules use the game's own code from the program that loads them: the
// symbols they take are listed in their exports list, passed to the linker.
//
// Used from the GUI thread only.
class ModuleLoader {
public:
    // `name` names the module in the log ("INFO: media module at ..."),
    // `file_name` is its file in lib/zel-phone, `entries` the functions it
    // must offer, and `without_it` what the game goes without when it cannot
    // be loaded ("clips and voice messages will not play").
    ModuleLoader(QString name, QString file_name, QList<QByteArray> entries, QString without_it);

    // Where the module is (logged once), or empty (with one ERROR logged) when
    // it is missing. Looking costs a file check, not the module's loading.
    const QString& location();

    // The entries in the order they were named, from the module loaded with
    // every symbol resolved now: one the program does not lend fails here,
    // with a message, instead of ending the game at the first call that needs
    // it. Empty (with one ERROR logged) when the module is missing, does not
    // load or lacks an entry.
    const QList<QFunctionPointer>& entries();

private:
    QString _name;
    QString _file_name;
    QList<QByteArray> _entry_names;
    QString _without_it;
    std::optional<QString> _location;
    std::optional<QList<QFunctionPointer>> _entries;
};

}  // namespace platform
