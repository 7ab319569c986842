#pragma once

#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;

// The panel under the conversation: the player's responses, or one continue,
// restart or waiting control. Only the controls of the last show_buttons call
// are visible.
class dm_choices : public QWidget {
    Q_OBJECT
public:
    // What show_buttons is asked to show: one of these, or 1 to 6 responses.
    enum State : int { RESET = -2, DISABLED = -1, ADVANCE = 0 };

    explicit dm_choices(QWidget* parent = nullptr);

    // RESET (restart), DISABLED (waiting), ADVANCE (continue), 1 to 6 that
    // many responses with `response_texts` in order; any other amount shows
    // nothing.
    void show_buttons(int amount, const QStringList& response_texts = {});
    // The waiting panel with a line saying why nothing comes (a chat that
    // waits for another), instead of dots that look like typing.
    void show_blocked_hint(const QString& hint);
    // The waiting panel without its dots, while a typing bubble shows instead.
    void hide_waiting_dots();

    // The visible button that sends response `number` (0: continue), or null;
    // for the input actions of the conversation screen.
    QPushButton* shown_button(int number) const;

    // The thirteen controls, by name.
    static const QStringList& control_names();
    // The response number a control's button sends (0 for Advance, -1 for
    // Reset and Disabled).
    static int response_number(const QString& control_name);

signals:
    // Continue (0) or response 1 to 6.
    void reply_pressed(int id);
    void reset_pressed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _retranslate();
    void _apply_metrics();
    QWidget* _control(const QString& name) const;
    QPushButton* _button_of(const QString& name) const;
    QList<QWidget*> _controls;
    QGridLayout* _grid = nullptr;
    QLabel* _to_be_continued = nullptr;
    QLabel* _waiting = nullptr;
};
