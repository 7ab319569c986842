#pragma once

#include <QObject>
#include <QString>

// The Android document picker plug-in as the game sees it: opened with a MIME
// type, it answers with the path of a temporary copy of the chosen document
// (keeping the document's file name ending) and the document's MIME type.
// The run's picker, if any, is lent through Services::set_document_picker.
namespace platform {

class DocumentPicker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void open(const QString& mime_type) = 0;

signals:
    void document_picked(const QString& temporary_path, const QString& mime_type);
};

// True on Android; the reset screen takes its Android branches from this.
bool running_on_android();

// While one lives, running_on_android() answers true on any system, so tests
// can walk the Android branches (with their own picker) on a desktop.
class AndroidBranchesSwap {
public:
    AndroidBranchesSwap();
    ~AndroidBranchesSwap();
    AndroidBranchesSwap(const AndroidBranchesSwap&) = delete;
    AndroidBranchesSwap& operator=(const AndroidBranchesSwap&) = delete;

private:
    bool _previous;
};

}  // namespace platform
