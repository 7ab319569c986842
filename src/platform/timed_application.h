#pragma once

#include <QApplication>

namespace platform {

class FrameStats;

// The game's application: Qt's, which also tells a frame recorder, when one
// is set, how long each event took to handle at the outermost level and
// whether the window painted meanwhile. Without a recorder it only forwards.
class TimedApplication : public QApplication {
public:
    TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    void set_frame_stats(FrameStats* stats) { _stats = stats; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    FrameStats* _stats = nullptr;
    int _depth = 0;
    bool _painted = false;
};

}  // namespace platform
