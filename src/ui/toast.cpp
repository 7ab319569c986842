/*
 * Shows a short message near the bottom of the phone until its timer runs out. One label is shared
 * through a guarded pointer, which turns null once the label is deleted: a call while it is
 * visible adds a line to it, and otherwise a new one is built if there is a parent for it. Both
 * ways then meet to size, place and raise the label and start its timer.
 */
#include "ui/toast.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "platform/clock.h"
#include "platform/scene_tree.h"
#include "ui/theme.h"

namespace ui::toast {

namespace {

const QString NAME = QStringLiteral("Toast");

QPointer<QLabel>& current() {
    static QPointer<QLabel> label;
    return label;
}

}  // namespace

QLabel* show(QWidget* host, const QString& text) {
    using ui::theme::px;
    QLabel* label = current();
    if (label && label->isVisible()) {
        // Two things done one after the other (a backup, then the reset it
        // guarded) are both said, in their order.
        label->setText(label->text() + QLatin1Char('\n') + text);
    } else {
        // A label that exists but is hidden, for instance along with its parent, is replaced
        // rather than extended.
        if (label)
            label->deleteLater();
        platform::SceneTree* tree = platform::SceneTree::instance();
        const bool on_layer = tree && host && tree->viewport()->isAncestorOf(host);
        QWidget* parent = on_layer ? tree->viewport() : host;
        if (!parent)
            return nullptr;
        label = new QLabel(text, parent);
        label->setObjectName(NAME);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (on_layer)
            tree->add_overlay(label, false);
        auto* lifetime = new QTimer(label);
        lifetime->setObjectName(QStringLiteral("ToastLifetime"));
        lifetime->setSingleShot(true);
        QObject::connect(lifetime, &QTimer::timeout, label, &QObject::deleteLater);
        current() = label;
    }
    label->setAccessibleName(label->text());
    label->ensurePolished();
    QWidget* parent = label->parentWidget();
    // At scale 1 a parent 540 wide gives min(492, 440) = 440, and one 100 wide gives max(120, 52)
    // = 120.
    const int width = std::max(px(120), std::min(parent->width() - 2 * px(24), px(440)));
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
    label->move((parent->width() - width) / 2, parent->height() - px(180) - label->height());
    label->show();
    label->raise();
    // Starting a running timer begins its time again, so a joined line gets the full time too.
    label->findChild<QTimer*>(QStringLiteral("ToastLifetime"))->start(platform::clock::timer_ms(SHOWN_SECONDS));
    return label;
}

}  // namespace ui::toast
