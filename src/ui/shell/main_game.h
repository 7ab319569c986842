#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>

#include "platform/screen.h"
#include "ui/shell/scaled_styles.h"

class Services;
class HomeAppIcon;
class phone_background_image;

// The phone's home screen of app icons. Every app returns here.
class QLabel;

class main_game : public platform::Screen {
    Q_OBJECT

public:
    static inline const QString CREATOR_ICON_ACTIVE =
        QStringLiteral("asset://assets/images/icons/creator_app_active.png");
    static inline const QString CREATOR_ICON_INACTIVE =
        QStringLiteral("asset://assets/images/icons/creator_app_inactive.png");

    // True when a creator-app chat of the contact list is unlocked.
    static bool creator_app_active(const QList<QJsonObject>& contacts);
    static QString community_link();

    explicit main_game(Services& services, QWidget* parent = nullptr);

    bool is_creator_app_active() const { return _creator_app_active; }
    // The note an inactive creator app shows when tapped; null before.
    QLabel* toast() const { return _toast; }

    // The messenger takes the keyboard focus, so Return opens it and Tab
    // goes on from there without a first press to find the icons.
    void on_screen_entered() override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _on_messenger_pressed();
    void _on_gallery_pressed();
    void _on_creator_app_pressed();
    void _on_reset_pressed();
    void _on_settings_pressed();
    void _on_credits_pressed();
    void _on_community_pressed();
    void _on_exit_pressed();

    void _open(const QString& route);
    void _retranslate();
    void _show_date();
    void _show_creator_app_locked();

    Services& _services;
    phone_background_image* _background;
    QWidget* _content;
    QLabel* _date = nullptr;
    QLabel* _toast = nullptr;
    QPointer<QObject> _shake;
    bool _creator_app_active = false;
    // In the order they stand; the community icon is absent without a link.
    QList<HomeAppIcon*> _icons;
    ScaledStyles _sizes;
};
