#pragma once

#include "ui/app_icon.h"

class Services;

// The button that opens the language picker. Until the player has picked a
// language it opens the picker by itself whenever it is shown.
class locale_launcher : public AppIcon {
    Q_OBJECT

public:
    explicit locale_launcher(Services& services, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void paint_face(QPainter& p, const QRect& face) override;
    void changeEvent(QEvent* event) override;

private:
    void _on_pressed();

    void _retranslate();

    Services& _services;
};
