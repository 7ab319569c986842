#pragma once

#include <QPointer>
#include <QWidget>

class ChatAppDMInterface;
class QBoxLayout;
class QLabel;
class QPushButton;

// Asks whether to take the conversation back to a tapped message. It covers
// the conversation with a dimmed backdrop and a small card; "ButtonYes" rolls
// back, "ButtonNo" or a tap on the backdrop closes it without change.
class dm_jump_popup : public QWidget {
    Q_OBJECT
public:
    // Covers `host` and follows its size; created hidden.
    explicit dm_jump_popup(QWidget* host);

    // Binds ButtonYes to rolling `chat_app_dm` back to `history_index`,
    // replacing whatever the previous request bound, and shows the popup.
    void show_popup(int history_index, ChatAppDMInterface* chat_app_dm);

    QPushButton* button_yes() const { return _yes; }
    QPushButton* button_no() const { return _no; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _retranslate();
    void _apply_metrics();
    void _fit_card();
    QBoxLayout* _buttons = nullptr;
    QLabel* _title = nullptr;
    QLabel* _body = nullptr;
    QPointer<QWidget> _host;
    QWidget* _card = nullptr;
    QPushButton* _yes = nullptr;
    QPushButton* _no = nullptr;
};
