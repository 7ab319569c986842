/*
 * Asks Android for permissions and restores full screen, with plain fallbacks on other systems. A
 * permission request reads the app's own declared list through JNI, sends the dangerous ones as
 * one batch, then sends the caller's one by one, and finally checks which are granted right now.
 * The player's answer is never waited for, so a permission granted later shows up only in a later
 * call. The Java calls of one request share the activity fetched at its start.
 */
#include "platform/android.h"

#ifdef Q_OS_ANDROID
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJniEnvironment>
#include <QJniObject>
#include <QWindow>
#endif

namespace platform::android {

#ifdef Q_OS_ANDROID
namespace {

// android.content.pm constants.
constexpr jint GET_PERMISSIONS = 0x00001000;
// The low four bits of protectionLevel hold the base level and the higher bits are flags, so 0x11
// masks to 1 and still counts as dangerous.
constexpr jint PROTECTION_MASK_BASE = 0x0000000f;
constexpr jint PROTECTION_DANGEROUS = 1;
constexpr jint PERMISSION_GRANTED = 0;
constexpr jint REQUEST_CODE = 4711;

QJniObject activity() {
    return QJniObject(QNativeInterface::QAndroidApplication::context());
}

// Gives an empty list when the package info can't be had. The names are filled in only because
// GET_PERMISSIONS is passed.
QStringList declared_permissions(const QJniObject& context) {
    QJniEnvironment env;
    QStringList names;
    const QJniObject manager = context.callObjectMethod("getPackageManager", "()Landroid/content/pm/PackageManager;");
    const QJniObject package = context.callObjectMethod("getPackageName", "()Ljava/lang/String;");
    const QJniObject info =
        manager.callObjectMethod("getPackageInfo", "(Ljava/lang/String;I)Landroid/content/pm/PackageInfo;",
                                 package.object<jstring>(), GET_PERMISSIONS);
    if (env.checkAndClearExceptions() || !info.isValid())
        return names;
    // Null in an app that declares no permissions, so it is tested before GetArrayLength, which
    // must not get a null array.
    const QJniObject requested = info.getObjectField("requestedPermissions", "[Ljava/lang/String;");
    if (!requested.isValid())
        return names;
    const auto array = requested.object<jobjectArray>();
    const jsize count = env->GetArrayLength(array);
    for (jsize i = 0; i < count; ++i) {
        // fromLocalRef takes over the local reference and frees it on each turn, so a long list
        // doesn't fill the JNI local reference table.
        const QJniObject name = QJniObject::fromLocalRef(env->GetObjectArrayElement(array, i));
        names.append(name.toString());
    }
    return names;
}

// A permission this system doesn't know makes getPermissionInfo throw, and then counts as not
// dangerous.
bool is_dangerous(const QJniObject& context, const QString& permission) {
    QJniEnvironment env;
    const QJniObject manager = context.callObjectMethod("getPackageManager", "()Landroid/content/pm/PackageManager;");
    const QJniObject info =
        manager.callObjectMethod("getPermissionInfo", "(Ljava/lang/String;I)Landroid/content/pm/PermissionInfo;",
                                 QJniObject::fromString(permission).object<jstring>(), 0);
    if (env.checkAndClearExceptions() || !info.isValid())
        return false;
    return (info.getField<jint>("protectionLevel") & PROTECTION_MASK_BASE) == PROTECTION_DANGEROUS;
}

// Activity.requestPermissions returns at once; the answer arrives later.
void request(const QJniObject& context, const QStringList& permissions) {
    if (permissions.isEmpty())
        return;
    QJniEnvironment env;
    jclass string_class = env.findClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(permissions.size()), string_class, nullptr);
    for (qsizetype i = 0; i < permissions.size(); ++i)
        env->SetObjectArrayElement(array, static_cast<jsize>(i), QJniObject::fromString(permissions[i]).object());
    context.callMethod<void>("requestPermissions", "([Ljava/lang/String;I)V", array, REQUEST_CODE);
    env->DeleteLocalRef(array);
    env.checkAndClearExceptions();
}

bool is_granted(const QJniObject& context, const QString& permission) {
    QJniEnvironment env;
    const jint answer = context.callMethod<jint>("checkSelfPermission", "(Ljava/lang/String;)I",
                                                 QJniObject::fromString(permission).object<jstring>());
    // An exception still pending counts as not granted, whatever the answer holds.
    return !env.checkAndClearExceptions() && answer == PERMISSION_GRANTED;
}

}  // namespace

std::optional<QStringList> request_permissions(const QStringList& permissions) {
    const QJniObject context = activity();
    const QStringList declared = declared_permissions(context);
    QStringList dangerous;
    for (const QString& permission : declared) {
        if (is_dangerous(context, permission))
            dangerous.append(permission);
    }
    request(context, dangerous);
    for (const QString& permission : permissions)
        request(context, {permission});

    QStringList granted;
    // Declared names come first, then those of the caller's that aren't among them, so a name in
    // both lists is reported once. Declared permissions that aren't dangerous are checked and
    // reported too.
    QStringList asked = declared;
    for (const QString& permission : permissions) {
        if (!asked.contains(permission))
            asked.append(permission);
    }
    for (const QString& permission : asked) {
        if (is_granted(context, permission))
            granted.append(permission);
    }
    return granted;
}

void hide_navigation_bar() {
    QWindow* window = QGuiApplication::focusWindow();
    // The application may have no focused window at this moment; the first top-level window then
    // stands in.
    if (!window && !QGuiApplication::topLevelWindows().isEmpty())
        window = QGuiApplication::topLevelWindows().constFirst();
    if (!window)
        return;
    // Leaving full screen first makes the next call a real change of state; on a window already
    // full screen it would change nothing.
    window->showNormal();
    window->showFullScreen();
}

#else

std::optional<QStringList> request_permissions(const QStringList&) {
    return std::nullopt;
}

void hide_navigation_bar() {}

#endif

}  // namespace platform::android
