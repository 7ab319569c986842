#pragma once

#include <QString>

// The operating system's name as the game reports it: "Android", "iOS",
// "Windows", "macOS", "Linux" or, elsewhere, what Qt calls the kernel.
namespace ui {

QString os_name();

}  // namespace ui
