/*
 * Builds a push button from a word-wrapping label in a layout, with an optional key label placed
 * by hand at the left. Sizes are kept in logical pixels and converted at each use; a style change,
 * which the theme's scaling causes, sets the margins and the key's place anew, and a resize moves
 * the key. The height follows from the width the holder gives.
 */
#include "ui/wrapping_button.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/theme.h"

namespace {

constexpr int KEY_SIZE = 22;

int px(int logical) {
    return ui::theme::px(logical);
}

}  // namespace

WrappingButton::WrappingButton(const Metrics& metrics, QWidget* parent) : QPushButton(parent), _metrics(metrics) {
    _caption = new QLabel(this);
    _caption->setObjectName(QStringLiteral("Caption"));
    _caption->setWordWrap(true);
    _caption->setAlignment(Qt::AlignCenter);
    _caption->setTextFormat(Qt::PlainText);
    // The label covers the button, so clicks on the text have to pass through it.
    _caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* box = new QVBoxLayout(this);
    box->addWidget(_caption);
    // Sets the margins of the layout made above, so it cannot come earlier.
    _apply_metrics();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingButton::set_caption(const QString& caption) {
    _caption->setText(caption);
    setAccessibleName(caption);
    updateGeometry();
}

QString WrappingButton::caption() const {
    return _caption->text();
}

void WrappingButton::set_key_hint(const QString& key) {
    if (!_key) {
        _key = new QLabel(this);
        _key->setObjectName(QStringLiteral("KeyHint"));
        _key->setAlignment(Qt::AlignCenter);
        _key->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    _key->setText(key);
    _key->setAccessibleName(QString());
    _apply_metrics();
}

// The caption wraps in what both sides leave: at scale 1, with padding_x 12 and no key, a width of
// 300 gives it 276.
int WrappingButton::heightForWidth(int width) const {
    return std::max(px(_metrics.min_height),
                    _caption->heightForWidth(width - 2 * _side()) + 2 * px(_metrics.padding_y));
}

QSize WrappingButton::sizeHint() const {
    if (_metrics.preferred_width > 0)
        return {px(_metrics.preferred_width), heightForWidth(px(_metrics.preferred_width))};
    const QSize text = _caption->sizeHint();
    return {text.width() + 2 * _side(), std::max(px(_metrics.min_height), text.height() + 2 * px(_metrics.padding_y))};
}

QSize WrappingButton::minimumSizeHint() const {
    return {px(_metrics.min_width), px(_metrics.min_height)};
}

void WrappingButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
}

void WrappingButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    _place_key();
}

// With a key, padding_x 12 at scale 1 gives 12 + 22 + 6 = 40 on both sides, while the key ends at
// 10 + 22 = 32, clear of the text.
int WrappingButton::_side() const {
    return _key ? px(_metrics.padding_x) + px(KEY_SIZE) + px(6) : px(_metrics.padding_x);
}

void WrappingButton::_apply_metrics() {
    layout()->setContentsMargins(_side(), px(_metrics.padding_y), _side(), px(_metrics.padding_y));
    _place_key();
}

void WrappingButton::_place_key() {
    if (_key)
        _key->setGeometry(px(10), (height() - px(KEY_SIZE)) / 2, px(KEY_SIZE), px(KEY_SIZE));
}
