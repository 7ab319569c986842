#pragma once

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;

// A question over a dimmed backdrop: a small card with a title, a line of
// text, "ButtonNo" and "ButtonYes". No, or a tap on the backdrop, closes it
// without change; nothing under it takes a tap while it is up. What Yes does
// is the owner's business.
class ConfirmPopup : public QWidget {
    Q_OBJECT
public:
    QPushButton* button_yes() const { return _yes; }
    QPushButton* button_no() const { return _no; }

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
    void show_over_host();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _apply_metrics();
    void _fit_card();

    QPointer<QWidget> _host;
    QWidget* _card = nullptr;
    QLabel* _title = nullptr;
    QLabel* _body = nullptr;
    QBoxLayout* _buttons = nullptr;
    QPushButton* _yes = nullptr;
    QPushButton* _no = nullptr;
};
