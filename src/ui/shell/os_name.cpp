/*
 * Picks the name at compile time, asking Qt at run time only on other systems.
 */
#include "ui/shell/os_name.h"

#include <QSysInfo>

namespace ui {

QString os_name() {
#if defined(Q_OS_ANDROID)
    // Tested before Linux, because Qt defines Q_OS_LINUX on Android too.
    return QStringLiteral("Android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("iOS");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    const QString kernel = QSysInfo::kernelType();
    return kernel.isEmpty() ? QStringLiteral("unknown") : kernel.left(1).toUpper() + kernel.mid(1);
#endif
}

}  // namespace ui
