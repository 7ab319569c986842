/*
 * Puts dialogue scripts on disk for a test and supplies a command whose completion the test
 * decides through a shared handle.
 */
#include "support/dialogue_scripts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace test {

QString write_dialogue_script(const QString& asset_root, const QString& name, const QString& text) {
    const QDir root(asset_root);
    root.mkpath("assets/dialogue");
    QFile file(root.filePath("assets/dialogue/" + name + ".dialogue"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    return "asset://assets/dialogue/" + name + ".dialogue";
}

dialogue::CommandTable hold_command(std::shared_ptr<dialogue::PendingCommand>& pending) {
    dialogue::CommandTable holder;
    // The lambda keeps a reference to the caller's pointer, so that variable must outlive the
    // table; a second call replaces the handle of the first.
    holder.add("hold", {0, 0}, [&pending](const QJsonArray&) {
        pending = std::make_shared<dialogue::PendingCommand>();
        return dialogue::CommandResult::later(pending);
    });
    return holder;
}

}  // namespace test
