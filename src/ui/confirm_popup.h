#pragma once

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

// A question over a dimmed backdrop: a small card with a title, a line of
// text, "ButtonNo" and "ButtonYes". No, or a tap on the backdrop, closes it
// without change; nothing under it takes a tap while it is up. What Yes does
// is the owner's business.
//
// The keyboard answers it as a tap would: shown, it takes the focus onto Yes
// (the player asked the question with a key, Return answers it), or onto No
// for a question whose Yes clears saved data (see start_on_no); Tab and the
// arrows move between its buttons and never leave the card; Return, Enter or
// Space press the focused one; Escape (or Android's back key) is No. Hidden,
// it hands the focus back to where it was, so the screen's keys work again.
// Screen readers hear it as a dialog named by its title.
class ConfirmPopup : public QWidget {
    Q_OBJECT
public:
    QPushButton* button_yes() const { return _yes; }
    QPushButton* button_no() const { return _no; }

    // For a host that hears a key while the popup is up (its focus was not
    // on the popup): does with it what the popup does, and takes every key,
    // so nothing reaches what is under the card.
    void handle_key(QKeyEvent* event);

protected:
    // Covers `host` and follows its size; created hidden.
    ConfirmPopup(QWidget* host, const QString& object_name);

    // Sets the texts in the current language through set_texts(). Owners call
    // it at the end of their constructor; every language change calls it again.
    virtual void retranslate() = 0;
    void set_texts(const QString& title, const QString& body, const QString& no, const QString& yes);
    // A third choice between No and Yes, styled like No; its text is the
    // owner's to set in retranslate().
    QPushButton* add_middle_button(const QString& object_name);
    // Shown, the focus starts on No: a Return pressed out of habit then
    // changes nothing, and Yes is a Tab away.
    void start_on_no() { _start_on_no = true; }
    void show_over_host();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void _apply_metrics();
    void _fit_card();
    void _setup_button(QPushButton* button);
    // The card's shown buttons, in the order Tab visits them.
    QList<QPushButton*> _shown_buttons() const;
    QPushButton* _focused_button() const;
    void _move_focus(int step);

    QPointer<QWidget> _host;
    QWidget* _card = nullptr;
    QLabel* _title = nullptr;
    QLabel* _body = nullptr;
    QBoxLayout* _buttons = nullptr;
    QPushButton* _yes = nullptr;
    QPushButton* _no = nullptr;
    QPointer<QWidget> _focus_before;
    bool _start_on_no = false;
};
