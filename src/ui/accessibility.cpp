#include "ui/accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace ui::accessibility {
namespace {

const char* const ROLE = "zel_accessible_role";

QAccessibleInterface* describe(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(ROLE);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(describe);
        return true;
    }();
    (void)installed;
}

void set_role(QWidget* widget, QAccessible::Role role) {
    install();
    widget->setProperty(ROLE, static_cast<int>(role));
}

}  // namespace ui::accessibility
