#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

#include "platform/screen.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class Services;
class contacts_character_item;

// The messenger's first screen: one row per character the player may talk
// to, the one touched last on top. Tapping a row opens its conversation.
class chat_app_contacts : public platform::Screen {
    Q_OBJECT

public:
    explicit chat_app_contacts(Services& services, QWidget* parent = nullptr);

    // The entries of `contacts` this screen lists, in their order.
    static QList<QJsonObject> listed_characters(const QList<QJsonObject>& contacts);

    QList<contacts_character_item*> items() const { return _items; }

    bool go_back() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void _on_character_pressed(const QJsonObject& character);
    void _on_exit_pressed();

    void _build_list();
    void _retranslate();

    Services& _services;
    QVBoxLayout* _list_layout;
    QLabel* _title;
    QPushButton* _exit;
    QList<contacts_character_item*> _items;
};
