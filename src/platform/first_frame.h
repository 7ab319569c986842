#pragma once

class QWidget;

namespace platform {

// Start-up measurements: when `window` is first shown, logs "INFO: first
// shown with <names>" (the screens in it, or "no screen"); once it has
// painted its first frame, logs "INFO: first frame painted after <n> ms"
// (counted from the process's start) and, when `quit` is set, ends the
// event loop.
void watch_first_frame(QWidget* window, bool quit);

// Milliseconds since this process was started, dynamic loading and all
// before main() included; -1 when the system does not say.
double ms_since_process_start();

}  // namespace platform
