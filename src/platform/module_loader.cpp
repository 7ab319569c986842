/*
 * Finds a module's file, loads it and resolves its entry function, keeping the outcome of each
 * step. entry() asks location() for the path, and both store failures as well as successes, so a
 * missing or broken module is logged once and not tried again.
 */
#include "platform/module_loader.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace platform {

ModuleLoader::ModuleLoader(QString name, QString file_name, QByteArray entry, QString without_it)
    : _name(std::move(name)),
      _file_name(std::move(file_name)),
      _entry_name(std::move(entry)),
      _without_it(std::move(without_it)) {}

const QString& ModuleLoader::location() {
    if (!_location) {
        // Only beside the program: an installed game whose module is missing
        // must say so, not take up whatever build tree it was made in.
        const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                                             QStringLiteral(ZEL_MODULE_FROM_BIN) + QStringLiteral("/") + _file_name);
        if (QFileInfo::exists(path)) {
            log::info(QStringLiteral("%1 module at %2").arg(_name, path));
            _location = path;
        } else {
            log::error(QStringLiteral("the %1 module %2 is missing; %3").arg(_name, path, _without_it));
            // An empty string, unlike an unset optional, records that the search was done and
            // found nothing.
            _location = QString();
        }
    }
    return *_location;
}

QFunctionPointer ModuleLoader::entry() {
    if (_entry)
        return *_entry;
    // Stores the failure first: each early return below leaves a null answer, which later calls
    // return at once without another attempt or log line.
    _entry = nullptr;
    const QString& path = location();
    if (path.isEmpty())
        return nullptr;
    // QLibrary's destructor does not unload the library, so the entry stays valid after this local
    // object is gone.
    QLibrary library(path);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto fail = [&](const QString& reason) {
        log::error(QStringLiteral("could not load the %1 module %2 (%3); %4").arg(_name, path, reason, _without_it));
    };
    if (!library.load()) {
        fail(library.errorString());
        return nullptr;
    }
    const QFunctionPointer found = library.resolve(_entry_name.constData());
    if (!found) {
        fail(QStringLiteral("it has no %1").arg(QString::fromLatin1(_entry_name)));
        return nullptr;
    }
    _entry = found;
    return found;
}

}  // namespace platform
