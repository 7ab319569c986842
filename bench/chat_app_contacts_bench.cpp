#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include "bench_main.h"
#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/chat_app/chat_app_contacts.h"

namespace {

constexpr int CHATS = 20;
constexpr int HISTORY_ENTRIES = 20000;

// A save with CHATS unlocked chats of HISTORY_ENTRIES history entries each,
// every one with its profile picture and its last message, half of them new.
class Setup {
public:
    Setup() {
        platform::paths::set_user_data_root(_user.path());
        // The game's roster, as in the packaged content.
        const QString packaged_roster = platform::paths::asset_root() + "/assets/config/roster.json";
        QDir(_assets.path()).mkpath("assets/config");
        QFile::copy(packaged_roster, _assets.path() + "/assets/config/roster.json");
        platform::paths::set_asset_root(_assets.path());
        QDir(_assets.path()).mkpath("assets/images");
        QJsonArray contacts;
        for (int c = 0; c < CHATS; ++c) {
            const QString name = QStringLiteral("friend_%1").arg(c);
            QImage picture(192, 192, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(c * 17 % 360, 160, 220));
            QPainter(&picture).drawEllipse(40, 40, 112, 112);
            const QString image = QStringLiteral("assets/images/%1.png").arg(name);
            picture.save(_assets.filePath(image));
            contacts.append(QJsonObject{{"name", name},
                                        {"state", "unlocked"},
                                        {"dialogue", "asset://assets/dialogue/" + name + ".dialogue"},
                                        {"image", platform::paths::asset(image)}});
            QJsonArray history;
            for (int i = 0; i < HISTORY_ENTRIES; ++i)
                history.append(QJsonObject{{"type", i % 4 == 3 ? 3 : 2},
                                           {"dialogue_file", "asset://assets/dialogue/" + name + ".dialogue"},
                                           {"tr_key", QStringLiteral("line_%1").arg(i % 200)}});
            const QJsonObject chat{{"chat_name", name}, {"history", history}, {"current_id", "x"}, {"next_id", "y"}};
            platform::write_file_atomic(_user.filePath("virtualphone/messenger/chat_" + name),
                                        QJsonDocument(chat).toJson(QJsonDocument::Compact));
            const QString last = QStringLiteral("See you at the cafe by the window, the one with all the plants!");
            core::chat_activity::note_left(
                name, core::chat_activity::LastMessage{last, last, c % 3 == 0 ? "Player" : "Friend"}, c % 2 == 0);
        }
        platform::write_file_atomic(_user.filePath("virtualphone/messenger/contacts_list"),
                                    QJsonDocument(contacts).toJson(QJsonDocument::Compact));
    }

private:
    QTemporaryDir _user;
    QTemporaryDir _assets;
};

// From the tap on the home screen's icon to the list laid out and painted.
void BM_OpenContactsScreenOf20ChatsOf20000Entries(benchmark::State& state) {
    static Setup setup;
    platform::log::Capture quiet;
    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    Services services{global, gallery};
    for (auto _ : state) {
        chat_app_contacts screen(services);
        screen.resize(540, 960);
        screen.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(screen.grab());
        if (screen.items().size() < CHATS)
            state.SkipWithError("not every chat is listed");
    }
}
BENCHMARK(BM_OpenContactsScreenOf20ChatsOf20000Entries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QApplication>(argc, argv);
}
