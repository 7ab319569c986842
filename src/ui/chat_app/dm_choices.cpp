/*
 * Builds the reply controls once, then hides and shows them to suit what the player can do next.
 * show_buttons hides everything, shows the controls that shown_for names for the amount, and fills
 * response captions by number; a click sends that number back through reply_pressed, or emits
 * reset_pressed. Names hold this together: the number table, the shown sets and the lookups use
 * the same strings as the controls' object names. The waiting label serves as dots, hint or blank,
 * and its "hint" property tells the next show_buttons to restore the dots.
 */
#include "ui/chat_app/dm_choices.h"

#include "platform/translation_server.h"
#include "ui/theme.h"
#include "ui/wrapping_button.h"

#include <QEvent>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Numbers repeat across arrangements: Response3 and Response2-1 both send 3, which works because
// no arrangement in shown_for holds both. These are not the amounts of State: Reset is amount -2
// but number -1.
const QHash<QString, int>& numbers() {
    static const QHash<QString, int> table{
        {QStringLiteral("Reset"), -1},      {QStringLiteral("Disabled"), -1},   {QStringLiteral("Advance"), 0},
        {QStringLiteral("Response1"), 1},   {QStringLiteral("Response2"), 2},   {QStringLiteral("Response3"), 3},
        {QStringLiteral("Response5"), 5},   {QStringLiteral("Response1-1"), 1}, {QStringLiteral("Response1-2"), 2},
        {QStringLiteral("Response2-1"), 3}, {QStringLiteral("Response2-2"), 4}, {QStringLiteral("Response3-1"), 5},
        {QStringLiteral("Response3-2"), 6},
    };
    return table;
}

// Up to three responses use the single column, four to six the two-column grid. Within a set the
// numbers run from 1 to the amount without a gap: for 5 they are 1, 2, 3, 4 from the grid pairs
// and 5 from Response5.
QStringList shown_for(int amount) {
    switch (amount) {
        case dm_choices::RESET:
            return {QStringLiteral("Reset")};
        case dm_choices::DISABLED:
            return {QStringLiteral("Disabled")};
        case dm_choices::ADVANCE:
            return {QStringLiteral("Advance")};
        case 1:
            return {QStringLiteral("Response1")};
        case 2:
            return {QStringLiteral("Response1"), QStringLiteral("Response2")};
        case 3:
            return {QStringLiteral("Response1"), QStringLiteral("Response2"), QStringLiteral("Response3")};
        case 4:
            return {QStringLiteral("Response1-1"), QStringLiteral("Response1-2"), QStringLiteral("Response2-1"),
                    QStringLiteral("Response2-2")};
        case 5:
            return {QStringLiteral("Response1-1"), QStringLiteral("Response1-2"), QStringLiteral("Response2-1"),
                    QStringLiteral("Response2-2"), QStringLiteral("Response5")};
        case 6:
            return {QStringLiteral("Response1-1"), QStringLiteral("Response1-2"), QStringLiteral("Response2-1"),
                    QStringLiteral("Response2-2"), QStringLiteral("Response3-1"), QStringLiteral("Response3-2")};
        default:
            // An amount such as 7 yields no names, so show_buttons leaves the panel with
            // everything hidden.
            return {};
    }
}

// Responses can be a sentence long: they wrap inside the button rather than
// widening the panel past the phone's edge.
constexpr WrappingButton::Metrics REPLY_METRICS{14, 8, 44, 60};

}  // namespace

// The constructor does not build from this list, so a control added there has to be entered here
// and in numbers() as well.
const QStringList& dm_choices::control_names() {
    static const QStringList names{
        QStringLiteral("Reset"),       QStringLiteral("Disabled"),    QStringLiteral("Advance"),
        QStringLiteral("Response1"),   QStringLiteral("Response2"),   QStringLiteral("Response3"),
        QStringLiteral("Response5"),   QStringLiteral("Response1-1"), QStringLiteral("Response1-2"),
        QStringLiteral("Response2-1"), QStringLiteral("Response2-2"), QStringLiteral("Response3-1"),
        QStringLiteral("Response3-2"),
    };
    return names;
}

int dm_choices::response_number(const QString& control_name) {
    // An unknown name gives -1, the same as Reset and Disabled, so -1 means that no response is
    // sent.
    return numbers().value(control_name, -1);
}

dm_choices::dm_choices(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Choices"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);

    // Wraps the content in a named widget, so that label and button of one control hide and show
    // together. The panel owns the wrapper, and the layout makes the content its child.
    auto make_control = [this](const QString& name, QWidget* inside) {
        auto* control = new QWidget(this);
        control->setObjectName(name);
        auto* box = new QVBoxLayout(control);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(inside);
        // Hidden explicitly, so the control stays hidden when the panel is shown, and isHidden in
        // shown_button can tell it apart.
        control->hide();
        _controls.append(control);
        return control;
    };
    auto make_button = [this, make_control](const QString& name, const QString& role) {
        auto* button = new WrappingButton(REPLY_METRICS);
        button->setObjectName(name + QStringLiteral("Button"));
        button->setProperty("role", role);
        button->setCursor(Qt::PointingHandCursor);
        // Clicking a reply leaves keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        QWidget* control = make_control(name, button);
        const int number = response_number(name);
#ifndef Q_OS_ANDROID
        // Continue (0) and Reset (-1) get no hint. The hint is the number sent, not the name:
        // Response2-1 shows 3.
        if (number >= 1)
            button->set_key_hint(QString::number(number));
#endif
        if (name == QStringLiteral("Reset"))
            connect(button, &QPushButton::clicked, this, &dm_choices::reset_pressed);
        else
            connect(button, &QPushButton::clicked, this, [this, number] { emit reply_pressed(number); });
        return control;
    };

    QWidget* reset = make_button(QStringLiteral("Reset"), QStringLiteral("reset"));
    // Above the restart control: the story has not broken, it goes on later.
    _to_be_continued = new QLabel(reset);
    _to_be_continued->setObjectName(QStringLiteral("ToBeContinued"));
    _to_be_continued->setAlignment(Qt::AlignCenter);
    // Index 0 puts the label above the button, inside the Reset control, so it appears and
    // vanishes with it. The cast holds because make_control gives its widgets a QVBoxLayout.
    static_cast<QVBoxLayout*>(reset->layout())->insertWidget(0, _to_be_continued);
    auto* waiting = _waiting = new QLabel(QStringLiteral("•  •  •"));
    waiting->setObjectName(QStringLiteral("DisabledLabel"));
    waiting->setAlignment(Qt::AlignCenter);
    waiting->setWordWrap(true);
    // Built without make_button, so this control has no button and _button_of returns null for it.
    QWidget* disabled = make_control(QStringLiteral("Disabled"), waiting);
    QWidget* advance = make_button(QStringLiteral("Advance"), QStringLiteral("advance"));

    auto* column = new QVBoxLayout(this);

    column->addWidget(reset);
    column->addWidget(disabled);
    column->addWidget(advance);
    for (const char* name : {"Response1", "Response2", "Response3"})
        column->addWidget(make_button(QString::fromLatin1(name), QStringLiteral("response")));

    // Hidden widgets take no room in a Qt layout, so column and grid can hold every arrangement at
    // once. With five responses row 2 is empty, and Response5 in row 3 moves up under row 1.
    auto* grid = _grid = new QGridLayout;
    grid->addWidget(make_button(QStringLiteral("Response1-1"), QStringLiteral("response")), 0, 0);
    grid->addWidget(make_button(QStringLiteral("Response1-2"), QStringLiteral("response")), 0, 1);
    grid->addWidget(make_button(QStringLiteral("Response2-1"), QStringLiteral("response")), 1, 0);
    grid->addWidget(make_button(QStringLiteral("Response2-2"), QStringLiteral("response")), 1, 1);
    grid->addWidget(make_button(QStringLiteral("Response3-1"), QStringLiteral("response")), 2, 0);
    grid->addWidget(make_button(QStringLiteral("Response3-2"), QStringLiteral("response")), 2, 1);
    // The fifth response stands alone, centred under the first two rows.
    grid->addWidget(make_button(QStringLiteral("Response5"), QStringLiteral("response")), 3, 0, 1, 2);
    // Equal stretch keeps both columns the same width when one caption is much longer than the
    // other.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    // These two come last: they look up controls by name and use the result without a null check,
    // and they need the label and the grid to exist.
    _retranslate();
    _apply_metrics();
}

// Covers the fixed captions only. Response texts and the blocked hint come from the caller, who
// has to pass them again in the new language.
void dm_choices::_retranslate() {
    static_cast<WrappingButton*>(_button_of(QStringLiteral("Reset")))
        ->set_caption(platform::tr_ctx("Restart conversation"));
    static_cast<WrappingButton*>(_button_of(QStringLiteral("Advance")))->set_caption(platform::tr_ctx("Continue"));
    _to_be_continued->setText(QStringLiteral("\u2014  ") + platform::tr_ctx("To be continued", "chat") +
                              QStringLiteral("  \u2014"));
}

// Theme sizes are read at the moment of the call, so this is repeated on a style change.
void dm_choices::_apply_metrics() {
    layout()->setContentsMargins(ui::theme::px(12), ui::theme::px(10), ui::theme::px(12), ui::theme::px(12));
    layout()->setSpacing(ui::theme::px(8));
    _grid->setSpacing(ui::theme::px(8));
    _control(QStringLiteral("Reset"))->layout()->setSpacing(ui::theme::px(10));
}

void dm_choices::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
    QWidget::changeEvent(event);
}

QWidget* dm_choices::_control(const QString& name) const {
    for (QWidget* control : _controls)
        if (control->objectName() == name)
            return control;
    return nullptr;
}

QPushButton* dm_choices::_button_of(const QString& name) const {
    QWidget* control = _control(name);
    return control ? control->findChild<QPushButton*>() : nullptr;
}

void dm_choices::show_blocked_hint(const QString& hint) {
    // Has to come first: called after the text is set, it would find an earlier hint's property
    // still true and put the dots back over the new hint.
    show_buttons(-1);
    _waiting->setText(hint);
    _waiting->setProperty("hint", true);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes; unpolish and
    // polish force it.
    _waiting->style()->unpolish(_waiting);
    _waiting->style()->polish(_waiting);
}

// Does not bring up the panel itself. Call it after show_buttons, which would restore the dots;
// the property is set for an empty label too, so that the next show_buttons does just that.
void dm_choices::hide_waiting_dots() {
    _waiting->setText(QString());
    _waiting->setProperty("hint", true);
}

void dm_choices::show_buttons(int amount, const QStringList& response_texts) {
    // An unset property reads as false, so a label still showing its dots is not restyled.
    if (_waiting->property("hint").toBool()) {
        _waiting->setText(QStringLiteral("•  •  •"));
        _waiting->setProperty("hint", false);
        _waiting->style()->unpolish(_waiting);
        _waiting->style()->polish(_waiting);
    }
    for (QWidget* control : _controls)
        control->hide();
    for (const QString& name : shown_for(amount)) {
        const int number = response_number(name);
        // Reset, Disabled and Advance skip this and keep the texts they already have.
        if (number >= 1) {
            // Numbers count from 1 and the list from 0: Response2-1 has number 3 and takes text 2.
            // If the list is too short the caption is emptied, so no text from an earlier turn
            // remains.
            const qsizetype index = number - 1;
            static_cast<WrappingButton*>(_button_of(name))
                ->set_caption(index < response_texts.size() ? response_texts.at(index) : QString());
        }
        // Used without a null check, so a name in shown_for must belong to a control built in the
        // constructor.
        _control(name)->show();
    }
}

QPushButton* dm_choices::shown_button(int number) const {
    for (QWidget* control : _controls) {
        // The number alone is ambiguous, as 3 fits both Response3 and Response2-1; the hidden test
        // picks the one on show. isHidden looks at the control's own state, so this also works
        // while the panel itself is not visible.
        if (control->isHidden() || response_number(control->objectName()) != number)
            continue;
        // Reset does have a button, but it shares -1 with Disabled and sends no response, so it is
        // not handed out here.
        if (number == -1)
            return nullptr;
        return control->findChild<QPushButton*>();
    }
    // Reached, for example, when 4 is asked for while three responses are shown.
    return nullptr;
}
