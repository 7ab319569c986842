#include "core/util/util_misc.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>

#include "platform/android.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace util_misc {

namespace {

// The command text below is written for POSIX shells; a login shell that
// speaks another language (fish, csh, ...) is replaced by sh, which still
// reads the login profile.
QString posix_login_shell() {
    static const QStringList POSIX_SHELLS = {
        QStringLiteral("sh"),   QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("ksh"),
        QStringLiteral("mksh"), QStringLiteral("dash"), QStringLiteral("ash"), QStringLiteral("yash"),
    };
    const QString shell = qEnvironmentVariable("SHELL");
    const QFileInfo info(shell);
    if (!shell.isEmpty() && info.isAbsolute() && info.isExecutable() && POSIX_SHELLS.contains(info.fileName()))
        return shell;
    return QStringLiteral("/bin/sh");
}

}  // namespace

int execute_command(const QString& program, const QStringList& arguments, QStringList* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_WIN
    process.setProgram(program);
    process.setArguments(arguments);
#else
    // The login shell runs the fixed text `exec "$0" "$@"`: the program and
    // its arguments are its positional parameters, used verbatim.
    process.setProgram(posix_login_shell());
    process.setArguments(
        QStringList{QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\""), program} +
        arguments);
#endif
    process.start();
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    if (output)
        output->append(QString::fromLocal8Bit(process.readAll()));
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QString get_datetime_string() {
    const QDateTime now = platform::clock::now_local();
    const QDate date = now.date();
    const QTime time = now.time();
    return QString::asprintf("%04d%02d%02d-%02d%02d", date.year(), date.month(), date.day(), time.hour(),
                             time.minute());
}

bool request_android_file_permissions() {
    const std::optional<QStringList> granted =
        platform::android::request_permissions(FILE_PERMISSIONS + QStringList{MANAGE_STORAGE_PERMISSION});
    if (!granted)
        return false;
    platform::log::info(QStringLiteral("granted android permissions: ") + granted->join(QStringLiteral(", ")));
    for (const QString& permission : FILE_PERMISSIONS) {
        if (!granted->contains(permission))
            return false;
    }
    return true;
}

void _hide_android_navigation() {
    platform::android::hide_navigation_bar();
}

}  // namespace util_misc
