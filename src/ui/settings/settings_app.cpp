/*
 * Shows the user's settings as a column of cards and writes each change to core::user_settings at
 * once, with no separate save step. The constructor makes every control, gives it the stored value
 * and then connects it; _retranslate() fills in the texts, both at the end of construction and at
 * a language change. Sizes that depend on the text scale are registered with _sizes, which
 * changeEvent() applies again when the style changes. Text size is the one setting that also
 * restyles the whole application from here.
 */
#include "ui/settings/settings_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "core/locale/util_locale.h"
#include "core/services.h"
#include "platform/translation_server.h"
#include "ui/app_screen_frame.h"
#include "ui/locale/locale_select.h"
#include "ui/scene_paths.h"
#include "ui/theme.h"

namespace {

using core::user_settings::ChatSpeed;
using core::user_settings::TextSize;

// A button's id is an index into these arrays, while the button to check at the start is found by
// the stored value cast to int. Both agree only as long as each array lists its values in the
// order of their numbers, from 0 up.
constexpr ChatSpeed SPEEDS[] = {ChatSpeed::SLOW, ChatSpeed::NORMAL, ChatSpeed::FAST, ChatSpeed::INSTANT};
constexpr TextSize SIZES[] = {TextSize::SMALL, TextSize::NORMAL, TextSize::LARGE};

// A phone's on/off switch: a pill with a round knob that sits right when on.
class SettingsSwitch : public QCheckBox {
public:
    explicit SettingsSwitch(QWidget* parent) : QCheckBox(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return QSize(ui::theme::px(52), ui::theme::px(32)); }

protected:
    // The whole widget takes the click; QCheckBox by itself would go by the area of its usual
    // indicator and label, which is not drawn here.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The margin of 1 leaves room for the focus outline, whose 1.5 wide pen reaches 0.75
        // beyond the track.
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        const double radius = track.height() / 2;
        p.setPen(hasFocus() ? QPen(ui::theme::color(QStringLiteral("text"), Qt::white), 1.5) : Qt::NoPen);
        p.setBrush(isChecked() ? ui::theme::color(QStringLiteral("accent"), QColor(0x3b, 0x82, 0xf6))
                               : ui::theme::color(QStringLiteral("control_border"), QColor(0x34, 0x3a, 0x47)));
        p.drawRoundedRect(track, radius, radius);
        // At 52x32 the track is 50x30 from (1, 1), so the inset is 3 and the knob 24 wide. Its
        // left edge is then at 1 + 3 = 4 when off and at 51 - 3 - 24 = 24 when on.
        const double inset = track.height() * 0.1;
        const double knob = track.height() - 2 * inset;
        const double x = isChecked() ? track.right() - inset - knob : track.left() + inset;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
    }
};

}  // namespace

// Uses nothing of the screen, so it works without one being open. If the application object is not
// a QApplication, the cast gives null and nothing happens.
void SettingsApp::apply_text_size() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ui::theme::set_text_scale(*app, core::user_settings::text_size_factor(core::user_settings::text_size()));
}

// Makes an empty card with its title and returns the title through the pointer. The card has no
// parent yet: the caller must add it to a layout, which then takes it over. The column layout made
// here is what _segments() and the constructor later reach through layout().
QWidget* SettingsApp::_section(const QString& object_name, QLabel** title) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("SettingsCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setProperty("section", object_name);
    auto* column = new QVBoxLayout(card);
    // The layout is captured as a plain pointer, so it must still exist whenever _sizes runs this
    // again.
    _sizes.on_scale([column] {
        using ui::theme::px;
        column->setContentsMargins(px(16), px(14), px(16), px(14));
        column->setSpacing(px(10));
    });
    *title = new QLabel(card);
    (*title)->setObjectName(QStringLiteral("SettingsCardTitle"));
    column->addWidget(*title);
    return card;
}

// Adds a row of buttons of which one is checked at a time. The ids run from 0 to count - 1 and
// `buttons` receives them in the same order, so an id, a list index and a position in the row all
// mean the same choice. The buttons have no text until _retranslate() runs, and the section must
// already have a layout.
QButtonGroup* SettingsApp::_segments(QWidget* section, const QString& object_name, int count,
                                     QList<QAbstractButton*>* buttons) {
    auto* holder = new QWidget(section);
    holder->setObjectName(QStringLiteral("SettingsSegments"));
    holder->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(holder);
    _sizes.on_scale([row] {
        row->setContentsMargins(ui::theme::px(3), ui::theme::px(3), ui::theme::px(3), ui::theme::px(3));
        row->setSpacing(ui::theme::px(3));
    });
    auto* group = new QButtonGroup(holder);
    group->setExclusive(true);
    for (int i = 0; i < count; ++i) {
        auto* button = new QPushButton(holder);
        button->setObjectName(object_name + QString::number(i));
        button->setProperty("role", QStringLiteral("segment"));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The equal stretch, with the Expanding policy, shares out the row's width evenly.
        row->addWidget(button, 1);
        group->addButton(button, i);
        buttons->append(button);
    }
    section->layout()->addWidget(holder);
    return group;
}

SettingsApp::SettingsApp(Services& services, QWidget* parent) : platform::Screen(parent), _services(services) {
    setObjectName(QStringLiteral("SettingsApp"));
    setAttribute(Qt::WA_StyledBackground);
    // Handing over _sizes lets the frame register its own sizes beside those of the cards.
    const ui::AppScreenFrame frame = ui::build_app_screen_frame(
        this,
        {QStringLiteral("SettingsHeader"), QStringLiteral("BackButton"), QStringLiteral("SettingsTitle"),
         QStringLiteral("SettingsScroll"), QStringLiteral("SettingsList")},
        QMargins(8, 2, 16, 8), 2, &_sizes);
    _back = frame.back;
    connect(_back, &QPushButton::clicked, this, &SettingsApp::_on_back_pressed);
    _title = frame.title;
    frame.scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the rows, not the frame around them
    auto* cards = new QVBoxLayout(frame.list);
    _sizes.on_scale([cards] {
        using ui::theme::px;
        cards->setContentsMargins(px(16), px(6), px(16), px(20));
        cards->setSpacing(px(14));
    });
    // The list already has its layout here, as QScrollArea needs, though the cards are added to it
    // afterwards.
    frame.scroll->setWidget(frame.list);

    // Chat speed
    QWidget* speed = _section(QStringLiteral("speed"), &_speed_title);
    // The 4 must match the length of SPEEDS and of the name and hint arrays in _retranslate(),
    // which are indexed without a check.
    QButtonGroup* speeds = _segments(speed, QStringLiteral("ChatSpeed"), 4, &_speed_buttons);
    _speed_hint = new QLabel(speed);
    _speed_hint->setObjectName(QStringLiteral("SettingsHint"));
    _speed_hint->setWordWrap(true);
    speed->layout()->addWidget(_speed_hint);
    // idClicked answers clicks and not setChecked(), so showing the stored speed does not write it
    // back.
    speeds->button(static_cast<int>(core::user_settings::chat_speed()))->setChecked(true);
    connect(speeds, &QButtonGroup::idClicked, this, [this](int id) {
        core::user_settings::set_chat_speed(SPEEDS[id]);
        // The hint describes the chosen speed, so it has to be set anew; the other texts come out
        // the same.
        _retranslate();
    });
    cards->addWidget(speed);

    // Text size
    QWidget* size = _section(QStringLiteral("text_size"), &_size_title);
    QButtonGroup* sizes = _segments(size, QStringLiteral("TextSize"), 3, &_size_buttons);
    sizes->button(static_cast<int>(core::user_settings::text_size()))->setChecked(true);
    // No _retranslate() here, unlike for the speed: the labels are the same at every text size.
    connect(sizes, &QButtonGroup::idClicked, this, [](int id) {
        core::user_settings::set_text_size(SIZES[id]);
        apply_text_size();
    });
    cards->addWidget(size);

    // Reduced motion: a title and a switch on one row, a line of help below.
    QWidget* motion = _section(QStringLiteral("motion"), &_motion_title);
    auto* motion_row = new QHBoxLayout;
    // _section() put the title in the column by itself; it is taken out and placed in a row with
    // the switch. It stays a child of the card throughout, as removeWidget() only ends the
    // layout's hold on it.
    static_cast<QVBoxLayout*>(motion->layout())->removeWidget(_motion_title);
    motion_row->addWidget(_motion_title, 1);
    _motion = new SettingsSwitch(motion);
    _motion->setObjectName(QStringLiteral("ReducedMotion"));
    // Set before the connection below, because toggled, unlike idClicked, is also emitted for
    // changes made by code.
    _motion->setChecked(core::user_settings::reduced_motion());
    connect(_motion, &QCheckBox::toggled, this, [](bool on) { core::user_settings::set_reduced_motion(on); });
    motion_row->addWidget(_motion, 0, Qt::AlignVCenter);
    // Index 0 keeps this row above the hint.
    static_cast<QVBoxLayout*>(motion->layout())->insertLayout(0, motion_row);
    _motion_hint = new QLabel(motion);
    _motion_hint->setObjectName(QStringLiteral("SettingsHint"));
    _motion_hint->setWordWrap(true);
    motion->layout()->addWidget(_motion_hint);
    cards->addWidget(motion);

    // Sounds: the same form as reduced motion.
    QWidget* sounds = _section(QStringLiteral("sounds"), &_sounds_title);
    auto* sounds_row = new QHBoxLayout;
    static_cast<QVBoxLayout*>(sounds->layout())->removeWidget(_sounds_title);
    sounds_row->addWidget(_sounds_title, 1);
    _sounds = new SettingsSwitch(sounds);
    _sounds->setObjectName(QStringLiteral("Sounds"));
    _sounds->setChecked(core::user_settings::sounds());
    connect(_sounds, &QCheckBox::toggled, this, [](bool on) { core::user_settings::set_sounds(on); });
    sounds_row->addWidget(_sounds, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout*>(sounds->layout())->insertLayout(0, sounds_row);
    _sounds_hint = new QLabel(sounds);
    _sounds_hint->setObjectName(QStringLiteral("SettingsHint"));
    _sounds_hint->setWordWrap(true);
    sounds->layout()->addWidget(_sounds_hint);
    cards->addWidget(sounds);

    // Volume
    QWidget* volume = _section(QStringLiteral("volume"), &_volume_title);
    auto* volume_row = new QHBoxLayout;
    static_cast<QVBoxLayout*>(volume->layout())->removeWidget(_volume_title);
    volume_row->addWidget(_volume_title, 1);
    _volume_value = new QLabel(volume);
    _volume_value->setObjectName(QStringLiteral("VolumeValue"));
    volume_row->addWidget(_volume_value);
    static_cast<QVBoxLayout*>(volume->layout())->insertLayout(0, volume_row);
    _volume = new QSlider(Qt::Horizontal, volume);
    _volume->setObjectName(QStringLiteral("Volume"));
    // The range comes before the value: a slider starts with a maximum of 99 and would cut a
    // stored volume of 100 down to it.
    _volume->setRange(0, 100);
    _volume->setValue(core::user_settings::volume());
    _volume->setCursor(Qt::PointingHandCursor);
    // Runs for each new value while the knob is dragged, so the volume and the number beside it
    // follow the finger. The connection is made after the stored value is set, which is why the
    // constructor fills in the number itself at its end.
    connect(_volume, &QSlider::valueChanged, this, [this](int value) {
        core::user_settings::set_volume(value);
        _volume_value->setText(QStringLiteral("%1 %").arg(value));
    });
    volume->layout()->addWidget(_volume);
    _volume_hint = new QLabel(volume);
    _volume_hint->setObjectName(QStringLiteral("SettingsHint"));
    volume->layout()->addWidget(_volume_hint);
    cards->addWidget(volume);

    // Language: the present one, and the picker a tap away.
    QWidget* language = _section(QStringLiteral("language"), &_language_title);
    // This card's title belongs inside the button, so the one from _section() is taken out and
    // hidden; it remains a child of the card and is deleted with it.
    static_cast<QVBoxLayout*>(language->layout())->removeWidget(_language_title);
    _language_title->hide();
    _language = new QPushButton(language);
    _language->setObjectName(QStringLiteral("LanguageButton"));
    _language->setCursor(Qt::PointingHandCursor);
    auto* language_row = new QHBoxLayout(_language);
    _sizes.on_scale([language_row] { language_row->setContentsMargins(0, 0, 0, 0); });
    auto* language_name = new QLabel(_language);
    language_name->setObjectName(QStringLiteral("SettingsCardTitle"));
    // The labels lie on top of the button and let the mouse through, so a press on the text is a
    // press on the button.
    language_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    _language_value = new QLabel(_language);
    _language_value->setObjectName(QStringLiteral("LanguageValue"));
    _language_value->setAttribute(Qt::WA_TransparentForMouseEvents);
    language_row->addWidget(language_name, 1);
    language_row->addWidget(_language_value);
    // From here on the member means the label inside the button, so _retranslate() writes to the
    // visible one. It must be set before that call.
    _language_title = language_name;
    connect(_language, &QPushButton::clicked, this, &SettingsApp::_on_language_pressed);
    language->layout()->addWidget(_language);
    cards->addWidget(language);
    cards->addStretch(1);

    // Comes last, since it writes to every title, hint and button made above without checking for
    // null.
    _retranslate();
    _volume_value->setText(QStringLiteral("%1 %").arg(_volume->value()));
}

void SettingsApp::_retranslate() {
    using platform::tr_ctx;
    _back->setText(QStringLiteral("\u2039 ") + tr_ctx("Home", "settings"));
    _title->setText(tr_ctx("Settings", "settings"));
    _speed_title->setText(tr_ctx("Chat speed", "settings"));
    const QString speed_names[] = {tr_ctx("Slow", "settings"), tr_ctx("Normal", "settings"), tr_ctx("Fast", "settings"),
                                   tr_ctx("Instant", "settings")};
    // The loop runs over the buttons, so it does nothing while the list is empty and needs a name
    // for each entry.
    for (int i = 0; i < _speed_buttons.size(); ++i)
        _speed_buttons[i]->setText(speed_names[i]);
    const QString speed_hints[] = {
        tr_ctx("Messages take their time, as if typed slowly.", "settings"),
        tr_ctx("Messages arrive at the pace of a real chat.", "settings"),
        tr_ctx("Messages arrive twice as fast.", "settings"),
        tr_ctx("Messages arrive at once; replies still wait for you.", "settings"),
    };
    // Indexed by the stored speed rather than by the checked button, so the click handler must
    // store the new speed before it calls this.
    _speed_hint->setText(speed_hints[static_cast<int>(core::user_settings::chat_speed())]);
    _size_title->setText(tr_ctx("Text size", "settings"));
    const QString size_names[] = {tr_ctx("Small", "settings"), tr_ctx("Default", "settings"),
                                  tr_ctx("Large", "settings")};
    for (int i = 0; i < _size_buttons.size(); ++i)
        _size_buttons[i]->setText(size_names[i]);
    _motion_title->setText(tr_ctx("Reduce motion", "settings"));
    _motion_hint->setText(tr_ctx("No sliding, pulsing or smooth scrolling.", "settings"));
    _volume_title->setText(tr_ctx("Volume", "settings"));
    _sounds_title->setText(tr_ctx("Sounds", "settings"));
    _sounds_hint->setText(tr_ctx("A soft sound for new messages, banners and sent replies.", "settings"));
    _volume_hint->setText(tr_ctx("Sounds, voice messages and videos", "settings"));
    _language_title->setText(tr_ctx("Language", "settings"));
    _language_value->setText(util_locale::get_locale_display_name(platform::TranslationServer::instance().locale()) +
                             QStringLiteral("  \u203A"));
    // The switches and the slider have no text of their own, so a screen reader is given their
    // titles. This has to follow the lines that set the titles, or it would copy the old language.
    _motion->setAccessibleName(_motion_title->text());
    _sounds->setAccessibleName(_sounds_title->text());
    _volume->setAccessibleName(_volume_title->text());
    _language->setAccessibleName(_language_title->text());
}

// The two checks stand apart and the base class still receives the event either way. A style
// change needs new sizes but no new texts.
void SettingsApp::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    if (event->type() == QEvent::StyleChange)
        _sizes.reapply();
    platform::Screen::changeEvent(event);
}

void SettingsApp::_on_back_pressed() {
    _services.navigator().open(ui::scene_paths::MAIN_GAME);
}

void SettingsApp::_on_language_pressed() {
    locale_select::open(_services, this);
}
