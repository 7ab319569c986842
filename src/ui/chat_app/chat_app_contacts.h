#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

#include "core/chat_app/chat_activity.h"
#include "platform/screen.h"

class QLabel;
class QPushButton;
class Services;
class contacts_character_item;
namespace ui {
class LazyRowList;
}

// The messenger's first screen: one row per character the player may talk
// to, the one touched last on top. Tapping a row opens its conversation.
class chat_app_contacts : public platform::Screen {
    Q_OBJECT

public:
    explicit chat_app_contacts(Services& services, QWidget* parent = nullptr);

    // The entries of `contacts` this screen lists, in their order.
    static QList<QJsonObject> listed_characters(const QList<QJsonObject>& contacts);

    // How many rows the list has, and the rows made so far in list order:
    // rows below the view are made as they scroll in.
    int row_count() const;
    QList<contacts_character_item*> items() const;

    bool go_back() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void _on_character_pressed(const QJsonObject& character);
    void _on_exit_pressed();

    void _build_list();
    void _retranslate();

    Services& _services;
    ui::LazyRowList* _rows;
    QLabel* _title;
    QPushButton* _exit;
    // The list as it stood when the screen opened; rows made later show it too.
    QList<QJsonObject> _listed;
    QHash<QString, core::chat_activity::Summary> _summaries;
};
