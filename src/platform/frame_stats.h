#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <vector>

// What a real session's frames cost, for `--frame-stats FILE`: a frame's time
// is the time the game spent handling events from the end of the previous
// frame to the end of this one's painting, its waiting left out. So a frame
// over 16 ms is one the player saw late, whatever held it up (a layout, a
// decode on the GUI thread, a save), and a still screen costs no frames at
// all. A stall is one event whose handling took longer than a frame; the
// longest are kept with when they happened.
//
// The application tells the recorder of every event it delivers (see
// TimedApplication); only the outermost delivery counts, as the events sent
// from inside a handler are part of its time.
//
// Times are milliseconds since the recorder was made, which the game does as
// its window is made; the file says how far that was from the process's start
// so a script can line its own steps up with them. The file is written when
// the recorder goes (the end of the run); a file that cannot be written is an
// ERROR and nothing else.
namespace platform {

class FrameStats : public QObject {
    Q_OBJECT

public:
    static constexpr double FRAME_BUDGET_MS = 16.0;
    static constexpr int KEPT_STALLS = 20;

    struct Frame {
        double at_ms = 0;  // when its painting ended
        double ms = 0;
    };
    struct Stall {
        double at_ms = 0;  // when the event began
        double ms = 0;
    };
    struct Summary {
        int frames = 0;
        double p50_ms = 0;
        double p99_ms = 0;
        double max_ms = 0;
        int over_budget = 0;
    };

    // Writes to `file` when destroyed unless `file` is empty.
    explicit FrameStats(QString file, double since_process_start_ms = 0, QObject* parent = nullptr);
    ~FrameStats() override;

    const std::vector<Frame>& frames() const { return _frames; }
    // Longest first, at most KEPT_STALLS.
    const std::vector<Stall>& longest_stalls() const { return _stalls; }
    int stall_count() const { return _stall_count; }

    // Nearest-rank percentiles of the frames' times; the first frame, which
    // carries the window's set-up, is left out when `skip_first`.
    static Summary summarize(const std::vector<Frame>& frames, bool skip_first);
    // The whole record as the file holds it.
    QByteArray to_json() const;
    bool write() const;

    // One event delivered at the outermost level, from `start_ms` to
    // `end_ms`; `painted` when the window painted while it was handled. The
    // application calls it, and tests with a clock of their own.
    void event_handled(double start_ms, double end_ms, bool painted);
    double now_ms() const;

private:
    QString _file;
    double _offset_ms;
    QElapsedTimer _clock;
    std::vector<Frame> _frames;
    std::vector<Stall> _stalls;
    int _stall_count = 0;
    double _busy_ms = 0;
};

}  // namespace platform
