/*
 * Sends each link through one replaceable function, by default Qt's desktop service.
 */
#include "ui/shell/open_link.h"

#include <QDesktopServices>
#include <QUrl>

namespace ui::open_link {
namespace {

// Returned by reference so that OpenerSwap can replace it in place.
std::function<void(const QString&)>& opener() {
    static std::function<void(const QString&)> current = [](const QString& url) {
        QDesktopServices::openUrl(QUrl(url));
    };
    return current;
}

}  // namespace

void open(const QString& url) {
    opener()(url);
}

bool open_web_link(const QString& value) {
    if (!value.startsWith(QLatin1String("http")))
        return false;
    open(value);
    return true;
}

OpenerSwap::OpenerSwap(std::function<void(const QString&)> replacement) : _previous(std::move(opener())) {
    opener() = std::move(replacement);
}

OpenerSwap::~OpenerSwap() {
    // Swaps must end in reverse order, or an older opener returns too soon.
    opener() = std::move(_previous);
}

}  // namespace ui::open_link
