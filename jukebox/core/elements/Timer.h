// A timer of the window: an interval in milliseconds and an on/off switch. Intervals below 16 ms
// run at 16 ms, the tick rate the jukebox was designed around, so effects keep their speed and
// the processor stays idle; a tick that falls due while the window is busy is not queued twice.
#pragma once

#include <QTimer>
#include <algorithm>

namespace kj {

inline constexpr int kTimerFloorMs = 16;

constexpr int EffectiveInterval(int requestedMs) {
    return std::max(requestedMs, kTimerFloorMs);
}

class Timer : public QTimer {
public:
    Timer(QObject* parent, const QString& name, int intervalMs);

    // The interval as asked for; the timer runs at `EffectiveInterval` of it.
    int requestedInterval() const { return requested_; }

    bool enabled() const { return isActive(); }
    void setEnabled(bool enabled);

    // Paced, the timer stays switched on or off as before but does not fire by itself: its owner
    // runs its tick at the pace of something else (the capture, once per buffer).
    void setPaced(bool paced);
    bool paced() const { return paced_; }
    // One tick now, as when the timer falls due; nothing when it is off.
    void tick();

private:
    int requested_;
    bool paced_ = false;
};

} // namespace kj
