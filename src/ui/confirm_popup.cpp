/*
 * Covers its host with a backdrop and a centred card of buttons, and behaves as a small modal
 * dialog inside the host's window. A subclass supplies the texts through retranslate() and calls
 * show_over_host(), which notes the focused widget, shows the popup, fits the card and focuses a
 * button. Keys then go through handle_key() and Tab through focusNextPrevChild(); both work on the
 * list from _shown_buttons(), so hidden buttons are skipped. Closing is a plain hide(), and
 * hideEvent gives the focus back.
 */
#include "ui/confirm_popup.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/accessibility.h"
#include "ui/overlay.h"
#include "ui/theme.h"

namespace {

constexpr int SIDE_MARGIN = 32;
constexpr int MAX_CARD_WIDTH = 440;

}  // namespace

ConfirmPopup::ConfirmPopup(QWidget* host, const QString& object_name) : QWidget(host), _host(host) {
    setObjectName(object_name);
    setAttribute(Qt::WA_StyledBackground);

    _card = new QWidget(this);
    _card->setObjectName(QStringLiteral("PopupCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    _title = new QLabel(_card);
    _title->setObjectName(QStringLiteral("PopupTitle"));
    _title->setWordWrap(true);
    _body = new QLabel(_card);
    _body->setObjectName(QStringLiteral("PopupText"));
    _body->setWordWrap(true);
    _no = new QPushButton(_card);
    _no->setObjectName(QStringLiteral("ButtonNo"));
    _no->setProperty("role", QStringLiteral("secondary"));
    _yes = new QPushButton(_card);
    _yes->setObjectName(QStringLiteral("ButtonYes"));
    _yes->setProperty("role", QStringLiteral("primary"));
    for (QPushButton* button : {_no, _yes})
        _setup_button(button);
    ui::accessibility::set_role(this, QAccessible::Dialog);

    _buttons = new QHBoxLayout;
    _buttons->addWidget(_no, 1);
    _buttons->addWidget(_yes, 1);
    auto* column = new QVBoxLayout(_card);
    column->addWidget(_title);
    column->addWidget(_body);
    column->addLayout(_buttons);

    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(_card, 0, Qt::AlignHCenter);
    centre->addStretch(1);

    // Needs both layouts in place, since it reads _card->layout() and _buttons.
    _apply_metrics();
    connect(_no, &QPushButton::clicked, this, &QWidget::hide);
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    // An explicit hide keeps the popup down when the host is shown later; a child widget would
    // otherwise appear along with its parent.
    hide();
}

void ConfirmPopup::set_texts(const QString& title, const QString& body, const QString& no, const QString& yes) {
    _title->setText(title);
    _body->setText(body);
    setAccessibleName(title);
    setAccessibleDescription(body);
    _no->setText(no);
    _yes->setText(yes);
    // New text can wrap to another height, so the card is measured again.
    _fit_card();
}

QPushButton* ConfirmPopup::add_middle_button(const QString& object_name) {
    auto* button = new QPushButton(_card);
    button->setObjectName(object_name);
    button->setProperty("role", QStringLiteral("secondary"));
    _setup_button(button);
    button->setMinimumHeight(ui::theme::px(44));
    // Index 1 lies between No (0) and Yes, which moves to 2.
    _buttons->insertWidget(1, button, 1);
    // Three choices do not fit side by side on a phone: stacked, Yes on top.
    _buttons->setDirection(QBoxLayout::BottomToTop);
    _fit_card();
    return button;
}

void ConfirmPopup::_setup_button(QPushButton* button) {
    button->setCursor(Qt::PointingHandCursor);
    // A tap does not move the focus (the screen under it keeps its keys);
    // Tab and the popup's own showing do.
    button->setFocusPolicy(Qt::TabFocus);
    // Return presses the focused button, as in a dialog.
    button->setAutoDefault(true);
}

void ConfirmPopup::show_over_host() {
    QWidget* focused = QApplication::focusWidget();
    // Shown again while one of its own buttons has the focus, the popup keeps the widget noted
    // earlier; otherwise hiding would try to focus a button of the hidden card.
    if (!isAncestorOf(focused))
        _focus_before = focused;
    ui::overlay::show_over(this, _host, true);
    _fit_card();
    const QList<QPushButton*> shown = _shown_buttons();
    if (!shown.isEmpty())
        (!_start_on_no && shown.contains(_yes) ? _yes : shown.first())->setFocus(Qt::OtherFocusReason);
}

QList<QPushButton*> ConfirmPopup::_shown_buttons() const {
    // Tests isHidden() rather than isVisible(), so a button counts unless it was hidden itself,
    // even while the whole popup is down. Stacked, the layout holds No, middle, Yes, and the
    // reversed list reads Yes, middle, No, from top to bottom.
    QList<QPushButton*> shown;
    for (int i = 0; i < _buttons->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(_buttons->itemAt(i)->widget()); button && !button->isHidden())
            shown.append(button);
    // Stacked, the first of the layout stands at the bottom.
    if (_buttons->direction() == QBoxLayout::BottomToTop)
        std::reverse(shown.begin(), shown.end());
    return shown;
}

QPushButton* ConfirmPopup::_focused_button() const {
    for (QPushButton* button : _shown_buttons())
        if (button->hasFocus())
            return button;
    return nullptr;
}

void ConfirmPopup::_move_focus(int step) {
    const QList<QPushButton*> shown = _shown_buttons();
    if (shown.isEmpty())
        return;
    const qsizetype at = shown.indexOf(_focused_button());
    const qsizetype count = shown.size();
    // With no button focused, either direction starts at the first one. Otherwise the index wraps;
    // C++ keeps the sign in %, hence the added count: with 3 buttons, stepping back from 0 gives
    // (-1 % 3 + 3) % 3 = 2, the last.
    const qsizetype next = at < 0 ? 0 : ((at + step) % count + count) % count;
    shown[next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Qt handles Tab through this call, passed up from the focused button through its parents, before
// keyPressEvent would see the key. Returning true tells Qt the move is done, even when no button
// could take the focus.
bool ConfirmPopup::focusNextPrevChild(bool next) {
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    // Tab cycles through the card: the screen under the backdrop takes nothing.
    _move_focus(next ? 1 : -1);
    return true;
}

void ConfirmPopup::handle_key(QKeyEvent* event) {
    // Accepted before anything else, so that even keys without a meaning here do not travel on to
    // the parent.
    event->accept();
    // A Return still held down from opening the popup would otherwise repeat into a press of Yes.
    if (event->isAutoRepeat())
        return;
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Back:
            hide();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Select: {
            // Without a focused button, Return means what it means on showing: Yes.
            QPushButton* button = _focused_button();
            if (!button)
                button = _shown_buttons().contains(_yes) ? _yes : _shown_buttons().value(0);
            // Null when no button is shown: value(0) of an empty list gives a null pointer.
            if (button)
                button->click();
            break;
        }
        case Qt::Key_Tab:
        case Qt::Key_Right:
        case Qt::Key_Down:
            _move_focus(1);
            break;
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Up:
            _move_focus(-1);
            break;
        default:
            break;
    }
}

void ConfirmPopup::keyPressEvent(QKeyEvent* event) {
    handle_key(event);
}

void ConfirmPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Back to the screen's keys; the focus would otherwise fall to whatever
    // Qt picks next, or nowhere.
    const QWidget* focused = QApplication::focusWidget();
    // Another widget outside the popup already took the focus, and it is left there.
    if (focused && !isAncestorOf(focused))
        return;
    // The QPointer reads null if that widget was deleted meanwhile; a deleted or invisible one
    // leaves the focus to the host.
    if (_focus_before && _focus_before->isVisible())
        _focus_before->setFocus(Qt::OtherFocusReason);
    else if (_host && _host->isVisible())
        _host->setFocus(Qt::OtherFocusReason);
    _focus_before = nullptr;
}

void ConfirmPopup::_apply_metrics() {
    using ui::theme::px;
    // Sized in the phone's units, like the bubbles around it.
    for (QPushButton* button : {_no, _yes})
        button->setMinimumHeight(px(44));
    _buttons->setSpacing(px(10));
    _card->layout()->setContentsMargins(px(22), px(20), px(22), px(18));
    _card->layout()->setSpacing(px(10));
    _fit_card();
}

// The card takes the popup's width less both side margins, up to the maximum. With px() at one to
// one, a width of 400 gives 336, and 540 gives 476, cut to 440. The lower bound of 1 covers a
// popup narrower than its margins.
void ConfirmPopup::_fit_card() {
    using ui::theme::px;
    // Wrapped text would otherwise squeeze the card to its narrowest.
    ui::overlay::fit_card(_card, std::clamp(width() - 2 * px(SIDE_MARGIN), 1, px(MAX_CARD_WIDTH)));
}

void ConfirmPopup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
    QWidget::changeEvent(event);
}

bool ConfirmPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The base class returns false, so the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ConfirmPopup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fit_card();
}

// Accepting the press keeps it from the host and makes Qt deliver the matching release here, where
// the tap is judged.
void ConfirmPopup::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ConfirmPopup::mouseReleaseEvent(QMouseEvent* event) {
    // A tap on the dimmed backdrop is a change of mind.
    if (event->button() == Qt::LeftButton && !_card->geometry().contains(event->position().toPoint()))
        hide();
    event->accept();
}
