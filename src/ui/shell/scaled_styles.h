#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// Sizes of a screen written in the 540 x 960 layout's pixels: inline style
// sheets and layout metrics that follow the theme's scale. The screen calls
// reapply() when it hears QEvent::StyleChange.
class ScaledStyles {
public:
    // Applies `logical` to `widget` now and again on every reapply().
    void set(QWidget* widget, const QString& logical);
    // Runs `apply` now and again on every reapply(), for margins and spacings.
    void on_scale(std::function<void()> apply);
    void reapply();

private:
    struct Style {
        QPointer<QWidget> widget;
        QString logical;
    };
    QList<Style> _styles;
    QList<std::function<void()>> _metrics;
    double _applied_scale = 0;
    double _applied_text_scale = 0;
};
