/*
 * Turns a creator's record into a card that acts as one large button. initialize() keeps the
 * record and fills the banner, and _retranslate() derives the texts from it, again at each
 * language change. Mouse and keyboard both end in the pressed signal, which carries the stored
 * record so that the receiver need not look it up.
 */
#include "ui/rosedrop/rosedrop_home_creator_preview.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/chat_app/util_dialogue.h"
#include "platform/translation_server.h"
#include "ui/accessibility.h"
#include "ui/rosedrop/rosedrop_banner.h"
#include "ui/theme.h"

rosedrop_home_creator_preview::rosedrop_home_creator_preview(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("CreatorPreview"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ui::accessibility::set_role(this, QAccessible::Button);
    auto* column = new QVBoxLayout(this);
    using ui::theme::px;
    column->setContentsMargins(0, 0, 0, px(14));
    column->setSpacing(px(2));
    _banner = new RosedropBanner(this);
    // These four replace the banner's defaults before its first layout: at 2.0 it is taller for
    // its width than the profile's 3.0.
    _banner->banner_aspect = 2.0;
    _banner->avatar_size = 64;
    _banner->corner_radius = 18;
    _banner->ring_color = QStringLiteral("surface");
    column->addWidget(_banner);
    _name = new QLabel(this);
    _name->setObjectName(QStringLiteral("CreatorName"));
    _description = new QLabel(this);
    _description->setObjectName(QStringLiteral("CreatorDescription"));
    _description->setWordWrap(true);
    for (QLabel* label : {_name, _description}) {
        label->setContentsMargins(px(18), 0, px(18), 0);
        // Lets presses through to the card, so that press and release are both measured in the
        // card's coordinates.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    for (QWidget* child : {static_cast<QWidget*>(_banner)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui::accessibility::add_focus_ring(this, 18);
}

void rosedrop_home_creator_preview::initialize(const QJsonObject& record) {
    character = record;
    // A record without the key leaves the banner as it was, rather than clearing it.
    if (record.contains(QStringLiteral("image")))
        _banner->set_picture(record.value(QStringLiteral("image")).toString());
    if (record.contains(QStringLiteral("rd_discovery_banner")))
        _banner->set_banner(record.value(QStringLiteral("rd_discovery_banner")).toString());
    _retranslate();
}

void rosedrop_home_creator_preview::_retranslate() {
    using platform::tr_ctx;
    const QString name = util_dialogue::rosedrop_chat_to_char_name(character.value(QStringLiteral("name")).toString());
    _name->setText(tr_ctx(name, QStringLiteral("characters")));
    // The initial comes from the translated name, so it has to be set after the label and changes
    // with the language.
    _banner->set_initial(_name->text());
    if (character.contains(QStringLiteral("rd_discovery_description")))
        _description->setText(tr_ctx(character.value(QStringLiteral("rd_discovery_description")).toString()));
    // Read from the labels just filled: the name alone, or "name: description" when there is one.
    setAccessibleName(_description->text().isEmpty() ? _name->text()
                                                     : _name->text() + QStringLiteral(": ") + _description->text());
}

void rosedrop_home_creator_preview::keyPressEvent(QKeyEvent* event) {
    if (ui::accessibility::is_press_key(event->key()) && event->modifiers() == Qt::NoModifier) {
        // Holding the key down sends repeats; they are accepted but emit nothing, so one long
        // press opens the profile once.
        if (!event->isAutoRepeat())
            emit pressed(character);
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void rosedrop_home_creator_preview::changeEvent(QEvent* event) {
    // Before initialize() there is no record to translate, hence the check for an empty one.
    if (event->type() == QEvent::LanguageChange && !character.isEmpty())
        _retranslate();
    QFrame::changeEvent(event);
}

void rosedrop_home_creator_preview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        _drag_start = event->position().toPoint();
    // Accepting the press keeps it from going on to the parent and makes this card the receiver of
    // the release.
    event->accept();
}

void rosedrop_home_creator_preview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // Without a recorded press there is no distance to measure.
    if (!_drag_start)
        return;
    // The limit itself counts as a tap: from (100, 100) to (106, 108) is exactly 10 and opens, to
    // (107, 108) is about 10.6 and does not.
    const bool tap = QLineF(event->position(), *_drag_start).length() <= PRESS_RADIUS;
    if (tap) {
        // Cleared before the signal, so no press is left pending whatever the receiver does.
        _drag_start.reset();
        emit pressed(character);
    }
}
