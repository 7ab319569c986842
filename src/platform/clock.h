#pragma once

#include <QDateTime>

// The game's one source of time. Tests can fix the clock and shrink every timer
// and wait by one factor, so a 2-second auto-advance takes milliseconds; the
// game itself never scales.
namespace platform::clock {

// Seconds since the Unix epoch, with fraction.
double unix_time();
// Local date and time.
QDateTime now_local();

// Fixes the clock at `unix_seconds` (tests); `advance` moves a fixed clock.
void set_fixed(double unix_seconds);
void advance(double seconds);
void use_system();

// Every game-time duration is multiplied by this before it reaches a timer.
double time_scale();
void set_time_scale(double factor);
// A duration in game seconds as timer milliseconds, after scaling.
int timer_ms(double seconds);

}  // namespace platform::clock
