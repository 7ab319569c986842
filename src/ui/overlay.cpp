/*
 * Finds the parent a popup is drawn on, the overlay layer when the host lies inside it and the
 * host otherwise, then sizes, shows and raises it.
 */
#include "ui/overlay.h"

#include "platform/scene_tree.h"

#include <QWidget>

namespace ui::overlay {

void show_over(QWidget* widget, QWidget* host, bool fill) {
    platform::SceneTree* tree = platform::SceneTree::instance();
    QWidget* layer = tree ? tree->viewport() : nullptr;
    if (layer && host && layer->isAncestorOf(host)) {
        // A popup already on the layer is not added again, so showing it twice makes no second
        // connection to the host.
        if (widget->parentWidget() != layer) {
            tree->add_overlay(widget, fill);
            // Off its screen's children now, so it has to follow the screen out.
            QObject::connect(host, &QObject::destroyed, widget, [widget] {
                widget->hide();
                widget->deleteLater();
            });
        }
    } else if (host && widget->parentWidget() != host) {
        widget->setParent(host);
    }
    // Comes after any change of parent, whose area it fills.
    if (fill && widget->parentWidget())
        widget->setGeometry(widget->parentWidget()->rect());
    widget->show();
    widget->raise();
}

void fit_card(QWidget* card, int width) {
    card->setFixedWidth(width);
    if (card->hasHeightForWidth())
        card->setMinimumHeight(card->heightForWidth(width));
}

}  // namespace ui::overlay
