#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "ui/theme.h"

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

// Return and Enter on a focused button press it. A push button that takes
// Return itself (a popup's, or a dialog's default) is left to do so.
class ReturnPresses : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled())
            return false;
        if (const auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

// Follows its control's focus and size; takes no taps and says nothing.
class FocusRing : public QWidget {
public:
    FocusRing(QWidget* control, int radius, QWidget* around)
        : QWidget(around ? around : control), _control(control), _radius(radius) {
        setObjectName(QStringLiteral("FocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        control->installEventFilter(this);
        if (parentWidget() != control)
            parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool from_control = watched == _control;
        switch (event->type()) {
            case QEvent::FocusIn:
                if (from_control) {
                    setGeometry(parentWidget()->rect());
                    show();
                    raise();
                }
                break;
            case QEvent::FocusOut:
                if (from_control)
                    hide();
                break;
            case QEvent::Resize:
                if (watched == parentWidget())
                    setGeometry(parentWidget()->rect());
                break;
            case QEvent::ChildAdded:
                // A menu built later would cover the ring.
                if (isVisible())
                    raise();
                break;
            default:
                break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double pen = ui::theme::px(3);
        const double radius = ui::theme::px(_radius);
        p.setPen(QPen(ui::theme::color(QStringLiteral("accent"), QColor(0x3b, 0x82, 0xf6)), pen));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), radius, radius);
    }

private:
    QWidget* _control;
    int _radius;
};

}  // namespace

void add_focus_ring(QWidget* widget, int radius, QWidget* around) {
    new FocusRing(widget, radius, around);
}

bool is_press_key(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
}

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(describe);
        if (qApp) {
            auto* presses = new ReturnPresses;
            presses->setParent(qApp);
            qApp->installEventFilter(presses);
        }
        return true;
    }();
    (void)installed;
}

void set_role(QWidget* widget, QAccessible::Role role) {
    install();
    widget->setProperty(ROLE, static_cast<int>(role));
}

}  // namespace ui::accessibility
