#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

// A part of the game built as a module of its own and loaded on first use, so
// the libraries it brings load, and cost, only when it is needed and not
// before the first frame. A program finds its modules in lib/zel-phone beside
// the folder it is in: bin in the installed layout, its own folder in a build
// tree. A module offers one C function, its entry, that hands out the
// module's interface (platform/media_module_api.h, net_module_api.h); it takes
// nothing else from the program, so nothing else is looked up.
//
// Used from the GUI thread only.
class ModuleLoader {
public:
    // `name` names the module in the log ("INFO: media module at ..."),
    // `file_name` is its file in lib/zel-phone, `entry` the function it must
    // offer, and `without_it` what the game goes without when it cannot be
    // loaded ("clips and voice messages will not play").
    ModuleLoader(QString name, QString file_name, QByteArray entry, QString without_it);

    // Where the module is (logged once), or empty (with one ERROR logged) when
    // it is missing. Looking costs a file check, not the module's loading.
    const QString& location();

    // The entry, from the module loaded with every symbol resolved now: a
    // library the system lacks fails here, with a message, instead of ending
    // the game at the first call that needs it. Null (with one ERROR logged)
    // when the module is missing, does not load or lacks the entry; asked
    // again, the answer stays.
    QFunctionPointer entry();

    // Whether entry() has been asked and found the entry: the module and the
    // libraries it brings are in the process.
    bool loaded() const { return _entry && *_entry; }

private:
    QString _name;
    QString _file_name;
    QByteArray _entry_name;
    QString _without_it;
    std::optional<QString> _location;
    std::optional<QFunctionPointer> _entry;
};

}  // namespace platform
