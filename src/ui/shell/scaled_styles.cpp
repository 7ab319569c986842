/*
 * Keeps style sheets in their unscaled form and metrics as callables, so a new scale is computed
 * from the original sizes and rounding does not build up.
 */
#include "ui/shell/scaled_styles.h"

#include "ui/theme.h"

void ScaledStyles::set(QWidget* widget, const QString& logical) {
    _applied_scale = ui::theme::scale();
    _applied_text_scale = ui::theme::text_scale();
    _styles.append({widget, logical});
    widget->setStyleSheet(ui::theme::scale_sizes(logical, ui::theme::scale(), ui::theme::text_scale()));
}

void ScaledStyles::on_scale(std::function<void()> apply) {
    _applied_scale = ui::theme::scale();
    _applied_text_scale = ui::theme::text_scale();
    apply();
    _metrics.append(std::move(apply));
}

void ScaledStyles::reapply() {
    const double scale = ui::theme::scale();
    const double text_scale = ui::theme::text_scale();
    // Setting a style sheet sends StyleChange again; only a new scale needs work.
    if (qFuzzyCompare(scale, _applied_scale) && qFuzzyCompare(text_scale, _applied_text_scale))
        return;
    // Stored before the loops: the StyleChange that setStyleSheet() sends can re-enter here and
    // must find the new scale recorded.
    _applied_scale = scale;
    _applied_text_scale = text_scale;
    // A widget deleted since set() has a null QPointer and is skipped.
    for (const Style& style : _styles)
        if (style.widget)
            style.widget->setStyleSheet(ui::theme::scale_sizes(style.logical, scale, text_scale));
    for (const auto& apply : _metrics)
        apply();
}
