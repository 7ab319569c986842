#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_chats_helper.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/shell/main_game.h"
#include "ui_test_helpers.h"

namespace {

struct Node {
    QAccessible::Role role;
    QString name;
};

// Every node under `widget` a screen reader can reach, depth first.
QList<Node> walk(QWidget* widget) {
    QList<Node> nodes;
    std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        nodes.append({node->role(), node->text(QAccessible::Name)});
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i));
    };
    visit(QAccessible::queryAccessibleInterface(widget));
    return nodes;
}

QStringList names_with_role(const QList<Node>& nodes, std::initializer_list<QAccessible::Role> roles) {
    QStringList names;
    for (const Node& node : nodes)
        if (std::find(roles.begin(), roles.end(), node.role) != roles.end())
            names << node.name;
    return names;
}

// The order Tab visits the focusable widgets of `screen` in, by name.
QStringList tab_order(QWidget* screen) {
    QStringList visited;
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(screen) || !screen->isAncestorOf(w))
            continue;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        visited << (node ? node->text(QAccessible::Name) : w->objectName());
    }
    return visited;
}

}  // namespace

// A screen reader reads the home screen's apps by name, the messenger with its
// count, and the status bar's time; Tab goes through the grid, then the dock.
TEST(Accessibility, TheHomeScreenReadsItsAppsInOrder) {
    test::TempUserData user;
    test::ScreenServices services;
    // On a fresh phone every listed chat (eight) still holds its first line.
    {
        main_game home(services.services);
        home.resize(540, 960);
        home.show();
        QApplication::processEvents();
        const QList<Node> nodes = walk(&home);
        const QStringList buttons = names_with_role(nodes, {QAccessible::Button, QAccessible::PushButton});
        for (const char* name :
             {"Messenger, 8 new", "Gallery", "rosedrop", "Settings", "Reset", "Credits", "Exit", "Language"})
            EXPECT_TRUE(buttons.contains(QString::fromUtf8(name)))
                << name << " in " << buttons.join(" | ").toStdString();
        for (const QString& name : buttons)
            EXPECT_FALSE(name.isEmpty()) << "every button has a name";
        EXPECT_EQ(names_with_role(nodes, {QAccessible::StatusBar}).value(0).size(), 5);  // "HH:mm"

        const QStringList order = tab_order(&home);
        ASSERT_GE(order.size(), 8);
        EXPECT_EQ(order.first(), "Settings");
        EXPECT_EQ(order.mid(order.size() - 3), (QStringList{"Messenger, 8 new", "Gallery", "rosedrop"}));
    }
}

// Each contact row is a button named as the player sees it: name, whether
// something is new, the last message. Tab goes from the back control down the
// list.
TEST(Accessibility, TheContactsScreenReadsEachRow) {
    test::TempUserData user;
    test::ScreenServices services;
    core::chat_activity::note_left(
        "rachel", core::chat_activity::LastMessage{"See you at the cafe!", "See you at the cafe!", "Rachel"}, true);
    core::chat_activity::note_left("naomi",
                                   core::chat_activity::LastMessage{"audio: asset://assets/audio/hi.ogg",
                                                                    "audio: asset://assets/audio/hi.ogg", "Naomi"},
                                   false);
    chat_app_contacts screen(services.services);
    screen.resize(540, 960);
    screen.show();
    QApplication::processEvents();
    const QStringList buttons = names_with_role(walk(&screen), {QAccessible::Button, QAccessible::PushButton});
    EXPECT_TRUE(buttons.contains("Home"));
    EXPECT_TRUE(buttons.contains("Rachel, new: See you at the cafe!")) << buttons.join(" | ").toStdString();
    EXPECT_TRUE(buttons.contains("Naomi: Voice message"));
    EXPECT_TRUE(buttons.contains("Tutorial, new")) << "never opened, its first line is still to read";
    const QStringList order = tab_order(&screen);
    ASSERT_GE(order.size(), 9);
    EXPECT_EQ(order.first(), "Home");
    EXPECT_EQ(order[1], "Tutorial, new");
}
