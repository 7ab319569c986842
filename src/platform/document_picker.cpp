#include "platform/document_picker.h"

namespace platform {

namespace {
DocumentPicker* installed = nullptr;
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
    return false;
#endif
}

}  // namespace platform
