#pragma once

#include <QString>

#include <optional>

#include "platform/screen.h"
#include "ui/shell/scaled_styles.h"

class QKeyEvent;
class QLabel;
class QPushButton;

// What a second game started on a save that a running game holds shows
// instead of the lock screen: the phone with its wallpaper and clock, and a
// notice that the game is already running, with one way out, which quits.
// Made without the game's services: this game must not load (and so possibly
// rewrite) any of the save, so the player's language and wallpaper are read
// from the save's files and nothing else is.
class AlreadyRunningScreen : public platform::Screen {
    Q_OBJECT

public:
    // What the running game's player chose, read without writing anything.
    struct Choices {
        // The stored language, if any (util_locale decides what an absent one means).
        std::optional<QString> locale;
        QString wallpaper;
    };
    static Choices read_choices();

    // What the notice is about: another game on the save, or a story folder
    // whose roster cannot be read (the game would show an empty phone and
    // must not touch the save on its account).
    enum class Notice { AlreadyRunning, StoryUnreadable };

    explicit AlreadyRunningScreen(const QString& wallpaper, QWidget* parent = nullptr,
                                  Notice notice = Notice::AlreadyRunning);

    bool go_back() override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Enter and Space close it as the button does; Escape goes back, which is the same.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _retranslate();
    void _show_time();
    void _on_leave_pressed();

    QWidget* _background;
    QWidget* _content;
    QLabel* _clock;
    QLabel* _date;
    QLabel* _icon;
    QLabel* _title;
    QLabel* _body;
    QPushButton* _leave;
    ScaledStyles _sizes;
    Notice _notice;
};
