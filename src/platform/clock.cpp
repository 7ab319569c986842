/*
 * Gives the time from a fixed value if one is set, otherwise from the system, and turns game
 * seconds into scaled timer milliseconds. The scale is atomic; the fixed value is not, so it
 * mustn't be changed while another thread reads the time.
 */
#include "platform/clock.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

namespace platform::clock {
namespace {

std::optional<double>& fixed_time() {
    static std::optional<double> t;
    return t;
}

std::atomic<double> scale{1.0};

}  // namespace

double unix_time() {
    if (fixed_time())
        return *fixed_time();
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QDateTime now_local() {
    if (fixed_time())
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(*fixed_time() * 1000.0)));
    return QDateTime::currentDateTime();
}

void set_fixed(double unix_seconds) {
    fixed_time() = unix_seconds;
}

void advance(double seconds) {
    if (fixed_time())
        *fixed_time() += seconds;
}

void use_system() {
    fixed_time().reset();
}

double time_scale() {
    return scale.load();
}

void set_time_scale(double factor) {
    // Zero, negative and NaN factors become 1.
    scale.store(factor > 0 ? factor : 1.0);
}

int timer_ms(double seconds) {
    const double ms = seconds * 1000.0 * time_scale();
    // Written this way round so that NaN gives 0 too.
    if (!(ms > 0))
        return 0;
    if (ms >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    // At scale 0.01, 2 seconds become 20 ms.
    return static_cast<int>(std::lround(ms));
}

}  // namespace platform::clock
