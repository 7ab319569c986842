/*
 * Tells callers whether to take the Android branches: fixed to true on Android, elsewhere a flag
 * that AndroidBranchesSwap raises and restores.
 */
#include "platform/document_picker.h"

namespace platform {

namespace {
bool android_branches = false;
}  // namespace

bool running_on_android() {
#ifdef Q_OS_ANDROID
    return true;
#else
    return android_branches;
#endif
}

AndroidBranchesSwap::AndroidBranchesSwap() : _previous(android_branches) {
    android_branches = true;
}

AndroidBranchesSwap::~AndroidBranchesSwap() {
    android_branches = _previous;
}

}  // namespace platform
