#pragma once

#include <QList>

#include "core/settings/user_settings.h"
#include "platform/screen.h"
#include "ui/shell/scaled_styles.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class Services;

// The Settings app of the home screen: chat speed, text size, reduced
// motion, language and volume. Every change is saved and applied at once.
class SettingsApp : public platform::Screen {
    Q_OBJECT

public:
    explicit SettingsApp(Services& services, QWidget* parent = nullptr);

    // Gives the whole game the saved text size (at start-up and on a change).
    static void apply_text_size();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _on_back_pressed();
    void _on_language_pressed();

    Services& _services;
    QWidget* _section(const QString& object_name, QLabel** title);
    QButtonGroup* _segments(QWidget* section, const QString& object_name, int count, QList<QAbstractButton*>* buttons);
    void _retranslate();

    QPushButton* _back;
    QLabel* _title;
    QLabel* _speed_title;
    QLabel* _speed_hint;
    QLabel* _size_title;
    QLabel* _motion_title;
    QLabel* _volume_title;
    QLabel* _language_title;
    QLabel* _volume_value;
    QLabel* _volume_hint;
    QLabel* _language_value;
    QList<QAbstractButton*> _speed_buttons;
    QList<QAbstractButton*> _size_buttons;
    QCheckBox* _motion;
    QLabel* _motion_hint;
    QLabel* _sounds_title = nullptr;
    QCheckBox* _sounds = nullptr;
    QLabel* _sounds_hint = nullptr;
    QSlider* _volume;
    QPushButton* _language;
    ScaledStyles _sizes;
};
