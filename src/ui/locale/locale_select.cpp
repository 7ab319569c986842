/*
 * Shows the offered languages on a card above a dimmed background, with one picker open at a time
 * through open(). A pick stores and applies the language, then the theme and font, and then closes
 * the picker; the back button and Escape only close it. Closing frees the place for another
 * picker, returns the focus, emits closed and leaves the deletion to the event loop.
 */
#include "ui/locale/locale_select.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/locale/util_locale.h"
#include "core/services.h"
#include "platform/scene_tree.h"
#include "platform/translation_server.h"
#include "ui/locale/locale_font.h"
#include "ui/locale/locale_item.h"
#include "ui/locale/user_locale.h"
#include "ui/theme.h"

namespace {

// The guarded pointer turns null by itself when the picker is destroyed some other way, for
// instance with its parent, so open() cannot hand out a dead one.
QPointer<locale_select>& open_instance() {
    static QPointer<locale_select> instance;
    return instance;
}

}  // namespace

locale_select::locale_select(Services& services, QWidget* parent) : QWidget(parent), _services(services) {
    setObjectName(QStringLiteral("LocaleSelect"));

    auto* outer = new QVBoxLayout(this);
    using ui::theme::px;
    outer->setContentsMargins(px(28), px(40), px(28), px(40));
    _card = new QWidget(this);
    _card->setObjectName(QStringLiteral("LocaleCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    outer->addStretch(1);
    outer->addWidget(_card);
    outer->addStretch(1);

    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(px(18), px(18), px(18), px(14));
    column->setSpacing(px(12));
    _title = new QLabel(_card);
    _title->setObjectName(QStringLiteral("LocaleTitle"));
    _title->setAlignment(Qt::AlignCenter);
    column->addWidget(_title);

    auto* scroll = new QScrollArea(_card);
    scroll->setObjectName(QStringLiteral("LocaleScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("LocaleList"));
    auto* list_column = new QVBoxLayout(list);
    list_column->setContentsMargins(0, 0, 0, 0);
    list_column->setSpacing(px(8));

    // Compared with each offered code below. If none is equal, no item is marked and none asks for
    // the focus.
    const QString current = util_locale::get_current_locale_checked(ui::user_locale::stored(_services.chat_app_global));
    for (const QString& code : util_locale::get_available_locales()) {
        auto* item = new locale_item(list);
        item->locale = code;
        item->set_readable_locale(util_locale::get_locale_picker_text(code));
        // Latin and Cyrillic from the default font, the rest from the
        // language's own font.
        item->set_name_fonts({ui::locale_font::font_family(util_locale::DEFAULT_FONT),
                              ui::locale_font::font_family(util_locale::get_locale_font(code))});
        if (code == current)
            item->set_selected();
        connect(item, &locale_item::locale_pressed, this, &locale_select::_on_locale_pressed);
        list_column->addWidget(item);
        _items.append(item);
    }
    // Takes up spare height, so the buttons stay together at the top when the area is taller than
    // the list.
    list_column->addStretch(1);
    scroll->setWidget(list);
    // The card fits its languages; a long list of players' own ones scrolls.
    constexpr int MOST_SHOWN_HEIGHT = 560;
    // Measured after the items are in the layout, since the hint grows with them. In unscaled
    // numbers, a list 300 high asks for 300, while one 900 high asks for 560 and scrolls.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), px(MOST_SHOWN_HEIGHT)));
    column->addWidget(scroll, 1);

    _back = new QPushButton(_card);
    _back->setObjectName(QStringLiteral("BackButton"));
    _back->setCursor(Qt::PointingHandCursor);
    connect(_back, &QPushButton::clicked, this, &locale_select::_on_back_pressed);
    column->addWidget(_back);
    _retranslate();
}

locale_select* locale_select::open(Services& services, QWidget* fallback_host) {
    if (open_instance())
        return open_instance();
    auto* picker = new locale_select(services);
    open_instance() = picker;
    // Noted before the picker is shown, because the selected item takes the focus on being shown.
    picker->_focus_before = QApplication::focusWidget();
    if (platform::SceneTree* tree = platform::SceneTree::instance()) {
        tree->add_overlay(picker, true);
    } else if (fallback_host) {
        // The parent comes first: the geometry is in its coordinates, and setParent() hides the
        // widget, so show() has to follow.
        picker->setParent(fallback_host->window());
        picker->setGeometry(picker->parentWidget()->rect());
        picker->show();
        picker->raise();
    } else {
        picker->show();
    }
    return picker;
}

// Null when no picker is open.
locale_select* locale_select::open_picker() {
    return open_instance();
}

void locale_select::_on_locale_pressed(const QString& locale) {
    // `locale` refers to the pressed item's own field. It stays valid through this whole slot
    // because _close() only schedules the deletion of the picker and its items.
    util_locale::apply_picked_locale(
        locale, [this](const QString& picked) { ui::user_locale::store(_services.chat_app_global, picked); });
    ui::locale_font::apply_theme_and_font(locale);
    _close();
}

void locale_select::_on_back_pressed() {
    _close();
}

void locale_select::_close() {
    // Cleared before closed() is emitted, so a listener that calls open() gets a new picker and
    // not this one on its way out.
    if (open_instance() == this)
        open_instance() = nullptr;
    if (platform::SceneTree* tree = platform::SceneTree::instance())
        tree->remove_overlay(this);
    hide();
    // The earlier widget may have been destroyed or hidden while the picker was open; then the
    // focus is not handed back.
    if (_focus_before && _focus_before->isVisible())
        _focus_before->setFocus(Qt::OtherFocusReason);
    emit closed();
    // This runs inside the click of a child button or a key event of the picker itself, so
    // deleting at once would destroy objects still in use further up the call.
    deleteLater();
}

void locale_select::_retranslate() {
    using platform::tr_ctx;
    _title->setText(tr_ctx("Language", "locale"));
    _back->setText(tr_ctx("Back", "locale"));
}

void locale_select::changeEvent(QEvent* event) {
    // Covers the title and the back button. The items keep the texts they got at construction.
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void locale_select::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::theme::color(QStringLiteral("backdrop"), QColor(0, 0, 0, 166)));
}

// Qt passes an ignored press on to the parent widget; accepting it ends it here.
void locale_select::mousePressEvent(QMouseEvent* event) {
    // The dimmed phone behind the card takes no taps while the picker is open.
    event->accept();
}

void locale_select::keyPressEvent(QKeyEvent* event) {
    // Escape (and Android's back key) does what the back button does.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        _on_back_pressed();
        return;
    }
    QWidget::keyPressEvent(event);
}
