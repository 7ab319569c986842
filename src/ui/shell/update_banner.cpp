/*
 * Shows the update notice as a view over an update check that the banner creates as its own child.
 * The constructor builds the row, connects the check's signals and queues the first check for the
 * event loop. After that, _show_state rereads version, link and visibility from the check whenever
 * it reports a change. A language change goes through the same method, so the banner keeps no copy
 * of that state.
 */
#include "ui/shell/update_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/update_check.h"
#include "core/version.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/shell/open_link.h"
#include "ui/theme.h"

UpdateBanner::UpdateBanner(QWidget* parent)
    : UpdateBanner(core::update_check_settings::current(), Version::VERSION, parent) {}

UpdateBanner::UpdateBanner(UpdateSettings settings, const QString& own_version, QWidget* parent)
    : QWidget(parent), _check(new UpdateCheck(std::move(settings), own_version, this)) {
    setObjectName(QStringLiteral("UpdateBanner"));
    setAttribute(Qt::WA_StyledBackground);
    _sizes.set(this,
               QStringLiteral("QWidget#UpdateBanner { background: rgba(255,255,255,0.9); border-radius: 18px; }"));

    auto* row = new QHBoxLayout(this);
    // Margins and the icon's size are plain integers that style sheet scaling does not reach, so
    // they are set in callbacks that work them out with px.
    _sizes.on_scale([row] {
        using ui::theme::px;
        row->setContentsMargins(px(12), px(10), px(10), px(10));
        row->setSpacing(px(10));
    });
    auto* icon = new QLabel(this);
    icon->setPixmap(
        QPixmap(platform::paths::resolve_asset(QStringLiteral("asset://assets/images/icons/zel-phone.png"))));
    // The pixmap stretches to the fixed size set below; otherwise it would be drawn at the image
    // file's own size.
    icon->setScaledContents(true);
    _sizes.on_scale([icon] { icon->setFixedSize(ui::theme::px(34), ui::theme::px(34)); });
    row->addWidget(icon);

    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("UpdateLabel"));
    _label->setWordWrap(true);
    _sizes.set(_label, QStringLiteral("color: #1c1c1e; font-size: 15px; font-weight: 600; background: transparent;"));
    row->addWidget(_label, 1);

    _link_button = new QPushButton(this);
    _link_button->setObjectName(QStringLiteral("UpdateLinkButton"));
    _link_button->setCursor(Qt::PointingHandCursor);
    _sizes.set(_link_button, QStringLiteral("QPushButton { color: white; background: #0a84ff; border: none;"
                                            " border-radius: 14px; padding: 6px 14px; font-size: 14px;"
                                            " font-weight: 600; }"
                                            "QPushButton:pressed { background: #0066cc; }"));
    connect(_link_button, &QPushButton::clicked, this, &UpdateBanner::_on_link_button_pressed);
    row->addWidget(_link_button, 0, Qt::AlignVCenter);

    connect(_check, &UpdateCheck::banner_changed, this, &UpdateBanner::_show_state);
    // The check's two outcomes are passed on as the banner's own signals, so a listener need not
    // know the check.
    connect(_check, &UpdateCheck::update_check_finished, this, &UpdateBanner::update_check_finished);
    connect(_check, &UpdateCheck::update_check_failed, this, &UpdateBanner::update_check_failed);
    hide();
    _show_state();
    // Once the screen holding the banner is up, so its owner can listen first.
    QTimer::singleShot(0, this, [this] { _check->update_check(); });
}

UpdateBanner::~UpdateBanner() = default;

QString UpdateBanner::text() const {
    return _label->text();
}

void UpdateBanner::_show_state() {
    using platform::tr_ctx;
    const QString version = _check->banner_version();
    // The version is put in after translation, so a translated text has to keep its %s: version
    // 1.4 turns the English one into "Update available! (1.4)".
    _label->setText(version.isEmpty()
                        ? tr_ctx("Update available!", "home")
                        : tr_ctx("Update available! (%s)", "home").replace(QStringLiteral("%s"), version));
    _link_button->setText(tr_ctx("Download", "home"));
    // Without a link the notice still shows, but with no button to press.
    _link_button->setVisible(!_check->banner_link().isEmpty());
    setVisible(_check->banner_visible());
}

void UpdateBanner::_on_link_button_pressed() {
    ui::open_link::open_web_link(_check->banner_link());
}

void UpdateBanner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _show_state();
    // Setting a new application style sheet, as the theme does for a new scale, reaches widgets as
    // a style change.
    if (event->type() == QEvent::StyleChange)
        _sizes.reapply();
    QWidget::changeEvent(event);
}
