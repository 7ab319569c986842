#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/chat_app/lock_screen_cards.h"
#include "platform/screen.h"
#include "ui/shell/scaled_styles.h"

class QLabel;
class QPushButton;
class QSlider;
class Services;
class phone_background_image;

// The locked phone the game opens on. Opening it logs the environment, checks
// (and if need be converts) the save, loads the player's language and applies
// the theme; dragging the slider to its end opens the home screen. A save of a
// format this build does not know keeps the phone locked for good.
class start_zel_phone : public platform::Screen {
    Q_OBJECT

public:
    // The slider's positions per unit of unlock value; only its end (1) opens.
    static constexpr int SLIDER_STEPS = 1000;

    // The date and time line: "INFO: 2025-01-31T09:45:00 CET (UTC+1h)".
    static QString time_zone_line(const QDateTime& local, const QString& zone_name, int offset_minutes);
    // "32" or "64" from the platform's pointer size in bits, else "unknown".
    static QString word_size_text(int bits);

    explicit start_zel_phone(Services& services, QWidget* parent = nullptr);

    // The start-up sequence; runs when the screen becomes current.
    void start_up();
    bool is_refused() const { return _refused; }
    bool is_damaged() const { return _damaged; }

    void on_screen_entered() override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Space, Enter or Up unlock the phone as the slider does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _on_unlock_phone_value_changed(double value);
    void _on_exit_button_pressed();
    // The two ways on from a damaged save.
    void _on_load_backup_pressed();
    void _on_new_save_pressed();

    void _retranslate();
    void _show_time();
    // The cards of what is waiting, from the save as it stands after the check.
    void _show_cards();
    void _on_card_pressed(const core::LockScreenCard& card);

    Services& _services;
    phone_background_image* _background;
    QWidget* _content;
    QLabel* _clock;
    QLabel* _date;
    QLabel* _version;
    QLabel* _message;
    QWidget* _cards;
    QLabel* _more;
    QLabel* _slider_hint;
    QSlider* _slider;
    QPushButton* _exit;
    QWidget* _rescue;
    QPushButton* _load_backup;
    QPushButton* _new_save;
    // The backup written before a new save was set up, named in the message.
    QString _rescue_backup;
    bool _rescue_failed = false;
    bool _refused = false;
    bool _damaged = false;
    bool _started = false;
    bool _unlocking = false;
    ScaledStyles _sizes;
};
