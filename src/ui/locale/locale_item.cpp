/*
 * Wraps one button and turns its click into locale_pressed with the item's code. Marking the item
 * as selected restyles the button and makes it take the focus, at once if it is visible and
 * otherwise from showEvent.
 */
#include "ui/locale/locale_item.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/theme.h"

locale_item::locale_item(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LocaleItem"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _button = new QPushButton(this);
    _button->setObjectName(QStringLiteral("LocaleButton"));
    _button->setCursor(Qt::PointingHandCursor);
    _button->setMinimumHeight(ui::theme::px(48));
    // Return picks the focused language, as Space does.
    _button->setAutoDefault(true);
    column->addWidget(_button);
    // The code is read at the click, so the field may be filled in after construction.
    connect(_button, &QPushButton::clicked, this, [this] { emit locale_pressed(locale); });
}

void locale_item::set_readable_locale(const QString& text) {
    _button->setText(text);
}

void locale_item::set_name_fonts(const QStringList& families) {
    QStringList all;
    // The theme family goes last, and empty or repeated names drop out: A, A with theme font B
    // gives A, B.
    for (const QString& family : families + QStringList{QApplication::font().family()})
        if (!family.isEmpty() && !all.contains(family))
            all << family;
    QFont font = _button->font();
    font.setFamilies(all);
    _button->setFont(font);
}

void locale_item::set_selected() {
    grab_focus_on_ready = true;
    _button->setProperty("selected", true);
    // A style sheet does not look at a changed property by itself; polishing again makes it match
    // its rules anew.
    _button->style()->unpolish(_button);
    _button->style()->polish(_button);
    if (isVisible())
        _button->setFocus(Qt::OtherFocusReason);
}

void locale_item::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (grab_focus_on_ready)
        _button->setFocus(Qt::OtherFocusReason);
}
