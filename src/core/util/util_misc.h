#pragma once

#include <QString>
#include <QStringList>

// Small services of the operating system: running a program, the date stamp of
// archive names, and the Android permission and navigation-bar calls (which do
// nothing elsewhere).
namespace util_misc {

// Storage permissions that must both be granted, in this order.
inline const QStringList FILE_PERMISSIONS = {QStringLiteral("android.permission.READ_EXTERNAL_STORAGE"),
                                             QStringLiteral("android.permission.WRITE_EXTERNAL_STORAGE")};
// Requested as well, but not needed for a true answer.
inline const QString MANAGE_STORAGE_PERMISSION = QStringLiteral("android.permission.MANAGE_EXTERNAL_STORAGE");

// Runs `program` with `arguments` and waits for it to end. Its standard output
// and error, together, are appended to `output` as one text. Returns the exit
// code; a program that cannot be started gives a code other than 0.
//
// Outside Windows the program is started through the user's login shell, so it
// is found on the PATH of the login profile the way a terminal would find it.
// The program and its arguments reach that shell as positional parameters, never
// as part of a command text, so no argument can change what is run.
int execute_command(const QString& program, const QStringList& arguments = {}, QStringList* output = nullptr);

// Local date and time of the game clock as YYYYMMDD-HHMM, e.g. 20250131-0945.
QString get_datetime_string();

// Android only: asks for the storage permissions (without waiting for the
// answers), logs the permissions granted so far and answers whether both of
// FILE_PERMISSIONS are among them. Elsewhere answers false at once.
bool request_android_file_permissions();

// Android only: makes the system navigation bar hide again.
void _hide_android_navigation();

}  // namespace util_misc
