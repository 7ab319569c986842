#include "platform/document_picker.h"

namespace platform {

namespace {
DocumentPicker* installed = nullptr;
bool android_branches = false;
}  // namespace

// No build of the game packages the plug-in yet, so there is none unless one
// is installed.
DocumentPicker* DocumentPicker::instance() {
    return installed;
}

void DocumentPicker::set_instance(DocumentPicker* picker) {
    installed = picker;
}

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
