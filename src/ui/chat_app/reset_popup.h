#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// Asks before a chat starts over from its first line. "ButtonYes" confirms,
// "ButtonNo" or a tap beside the card closes it.
class reset_popup : public QWidget {
    Q_OBJECT
public:
    // Covers `host` and follows its size; created hidden.
    explicit reset_popup(QWidget* host);

    void show_popup();

    QPushButton* button_yes() const { return _yes; }
    QPushButton* button_no() const { return _no; }

signals:
    void confirmed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _retranslate();
    void _apply_metrics();
    void _fit_card();

    QWidget* _host;
    QLabel* _title = nullptr;
    QLabel* _body = nullptr;
    QWidget* _card = nullptr;
    QHBoxLayout* _buttons = nullptr;
    QPushButton* _yes = nullptr;
    QPushButton* _no = nullptr;
};
