/*
 * Turns the timing of single events into per-frame costs and a short list of the slowest events,
 * then saves both as JSON. Each reported event adds to a running total, and one that painted
 * closes the frame and resets that total. Summaries are worked out from the stored frames when the
 * JSON is built, so recording stays cheap. Destruction triggers the save if a file was named.
 */
#include "platform/frame_stats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "platform/atomic_file.h"
#include "platform/log.h"

namespace platform {

FrameStats::FrameStats(QString file, double since_process_start_ms, QObject* parent)
    : QObject(parent), _file(std::move(file)), _offset_ms(since_process_start_ms) {
    _clock.start();
}

FrameStats::~FrameStats() {
    if (!_file.isEmpty())
        write();
}

double FrameStats::now_ms() const {
    return static_cast<double>(_clock.nsecsElapsed()) / 1e6;
}

// Unpainted events carry their time forward: handling times of 3 and 5 ms, then a painting event
// of 10 ms, give one frame of 18 ms. Time after the last painting never reaches a frame, though a
// long event there still counts as a stall.
void FrameStats::event_handled(double start_ms, double end_ms, bool painted) {
    const double ms = end_ms - start_ms;
    _busy_ms += ms;
    if (ms > FRAME_BUDGET_MS) {
        ++_stall_count;
        const Stall stall{start_ms, ms};
        // The reversed comparison keeps the list longest first; a stall equal to a kept one goes
        // after it, so the earlier one survives the cut.
        const auto at = std::upper_bound(_stalls.begin(), _stalls.end(), stall,
                                         [](const Stall& a, const Stall& b) { return a.ms > b.ms; });
        _stalls.insert(at, stall);
        if (_stalls.size() > static_cast<size_t>(KEPT_STALLS))
            _stalls.pop_back();
    }
    if (painted) {
        _frames.push_back({end_ms, _busy_ms});
        _busy_ms = 0;
    }
}

FrameStats::Summary FrameStats::summarize(const std::vector<Frame>& frames, bool skip_first) {
    std::vector<double> times;
    times.reserve(frames.size());
    for (size_t i = skip_first ? 1 : 0; i < frames.size(); ++i)
        times.push_back(frames[i].ms);
    Summary summary;
    summary.frames = static_cast<int>(times.size());
    if (times.empty())
        return summary;
    std::sort(times.begin(), times.end());
    const auto rank = [&times](double share) {
        // With 10 frames, 0.50 gives index 4 and 0.99 gives ceil(9.9) - 1 = 9. The times must be
        // sorted and not empty, which the early return ensures.
        const auto index = static_cast<size_t>(std::ceil(share * static_cast<double>(times.size()))) - 1;
        return times[std::min(index, times.size() - 1)];
    };
    summary.p50_ms = rank(0.50);
    summary.p99_ms = rank(0.99);
    summary.max_ms = times.back();
    // A frame of exactly the budget isn't counted, matching the strict comparison used for stalls.
    summary.over_budget = static_cast<int>(times.end() - std::upper_bound(times.begin(), times.end(), FRAME_BUDGET_MS));
    return summary;
}

QByteArray FrameStats::to_json() const {
    const auto rounded = [](double ms) { return std::round(ms * 1000.0) / 1000.0; };
    QJsonArray frames;
    for (const Frame& f : _frames)
        frames.append(QJsonArray{rounded(f.at_ms), rounded(f.ms)});
    QJsonArray stalls;
    for (const Stall& s : _stalls)
        stalls.append(QJsonArray{rounded(s.at_ms), rounded(s.ms)});
    const Summary all = summarize(_frames, false);
    const Summary after_first = summarize(_frames, true);
    const auto summary_json = [&rounded](const Summary& s) {
        return QJsonObject{{QStringLiteral("frames"), s.frames},
                           {QStringLiteral("p50_ms"), rounded(s.p50_ms)},
                           {QStringLiteral("p99_ms"), rounded(s.p99_ms)},
                           {QStringLiteral("max_ms"), rounded(s.max_ms)},
                           {QStringLiteral("over_16_ms"), s.over_budget}};
    };
    const QJsonObject root{
        {QStringLiteral("started_after_process_ms"), rounded(_offset_ms)},
        {QStringLiteral("frames"), frames},
        {QStringLiteral("frame_columns"), QJsonArray{QStringLiteral("at_ms"), QStringLiteral("ms")}},
        {QStringLiteral("stall_columns"), QJsonArray{QStringLiteral("at_ms"), QStringLiteral("ms")}},
        {QStringLiteral("longest_stalls"), stalls},
        {QStringLiteral("stalls"), _stall_count},
        {QStringLiteral("summary"), summary_json(all)},
        {QStringLiteral("summary_after_first_frame"), summary_json(after_first)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool FrameStats::write() const {
    QString error;
    if (!write_file_atomic(_file, to_json(), &error)) {
        log::error(QStringLiteral("couldn't write the frame times to ") + _file + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

}  // namespace platform
