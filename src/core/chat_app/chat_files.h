#pragma once

#include <QStringList>

// Which chats have a save file. Every place that finds chats by their files
// (the reset screen, the save conversion, zel-save) asks here, so none of them
// takes a file of another kind for a chat.
namespace core::chat_files {

// The chat names of the plain files in the messenger folder whose names begin
// with "chat_" and go on after it, in alphabetical order of the file names.
// Links are left out, so a reset never writes through one, and so is the
// previews file older builds kept as chat_activity (until the save check
// moves it); a real chat of that name is listed.
QStringList saved_chats();

}  // namespace core::chat_files
