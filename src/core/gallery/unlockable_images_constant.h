#pragma once

#include <QList>
#include <QString>

#include <utility>

// The catalogue of every medium a dialogue script can unlock. The build
// generates its definitions from the scripts (UnlockableImagesCounter) into the
// build tree; the game only reads them.
struct UnlockableImagesConstant {
    // Distinct media paths in all non-developer scripts.
    static const int UNLOCKABLE_TOTAL;
    // Every non-developer roster id, in roster order, with its number of paths.
    static const QList<std::pair<QString, int>> UNLOCKABLE_PER_CHAR;
    // Every path with its character, in the order the scan first met it.
    static const QList<std::pair<QString, QString>> PATH_TO_CHAR;
};
