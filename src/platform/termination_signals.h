#pragma once

class QWidget;

// On desktop systems a game stopped from a terminal (Ctrl+C, kill) closes its
// window as if the player had closed it, so the open chat is saved on the way
// out. Elsewhere this does nothing.
namespace platform {

// SIGINT and SIGTERM ask `window` to close, from the event loop. A second
// signal while the first is still being handled ends the program at once.
void close_window_on_termination_signals(QWidget* window);

}  // namespace platform
