#pragma once

#include <QJsonObject>
#include <QList>

#include "platform/screen.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class Services;
class rosedrop_home_creator_preview;

// The creator app's first screen: a card for every creator the player has
// found, the one chatted with last on top. A card opens the creator's profile.
class RosedropHome : public platform::Screen {
    Q_OBJECT

public:
    explicit RosedropHome(Services& services, QWidget* parent = nullptr);

    QList<rosedrop_home_creator_preview*> cards() const { return _cards; }
    QLabel* empty_label() const { return _empty; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _on_creator_pressed(const QJsonObject& character);
    void _on_back_pressed();

    void _retranslate();

    Services& _services;
    QLabel* _title = nullptr;
    QLabel* _subtitle = nullptr;
    QLabel* _empty = nullptr;
    QPushButton* _back = nullptr;
    QList<rosedrop_home_creator_preview*> _cards;
};
