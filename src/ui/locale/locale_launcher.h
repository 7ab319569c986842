#pragma once

#include <QAbstractButton>

class Services;

// The button that opens the language picker. Until the player has picked a
// language it opens the picker by itself whenever it is shown.
class locale_launcher : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int ICON_SIZE = 72;

    explicit locale_launcher(Services& services, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    void _on_pressed();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _retranslate();

    Services& _services;
};
