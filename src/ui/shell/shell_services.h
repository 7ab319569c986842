#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>

// What the phone's shell screens need of the process-wide services, gathered
// in one place so the screens do not depend on how the services are started.
// The program connects every hook when it starts its services; tests connect
// their own. A hook left empty does the harmless thing noted next to it.
namespace shell_services {

// DAMAGED: save_info exists but cannot be read; ERROR: a format this build
// does not know (a newer version's).
enum class SaveStatus { OK, CONVERT, ERROR, DAMAGED };

struct Hooks {
    // The contact list, front to back (empty: the roster).
    std::function<QList<QJsonObject>()> contacts;
    // Persistent globals (empty: nothing is stored, reads give null).
    std::function<void(const QString& key, const QJsonValue& value)> init_global;
    std::function<QJsonValue(const QString& key)> read_global;
    // The save format check and the conversion it may ask for (empty: OK).
    std::function<SaveStatus()> check_save;
    std::function<void()> convert_save;
    // The way on from a damaged save: writes the whole save into a backup in
    // the downloads folder and only then sets up a fresh save. Answers the
    // backup's path, or empty when it could not be written (nothing changed).
    std::function<QString()> start_new_save;
    // Makes the dialogue runtime take line texts from the loaded catalogues.
    std::function<void()> use_catalogue_translations;
    // Chooses, loads and makes current the player's locale.
    std::function<void()> load_locale;
    // The font file for a locale (empty text: the theme's default font).
    std::function<QString(const QString& locale)> font_for_locale;
};

Hooks& hooks();

// The start-up save check: asks check_save and, when it answers CONVERT, runs
// convert_save. Every way into the game goes through it, the developer's
// --open-chat too, so no start leaves an unchecked save without save_info.
SaveStatus check_and_convert_save();

QList<QJsonObject> contacts();
void init_global(const QString& key, const QJsonValue& value);
QJsonValue read_global(const QString& key);

}  // namespace shell_services

class ChatAppGlobal;
class GalleryGlobal;

namespace shell_services {

// Connects the contact list, the persistent globals and the save check to
// the running services. Both must outlive the shell's screens.
void connect_services(ChatAppGlobal& chat_app, GalleryGlobal& gallery);

}  // namespace shell_services
