#include "Timer.h"

namespace kj {

Timer::Timer(QObject* parent, const QString& name, int intervalMs)
    : QTimer(parent), requested_(intervalMs) {
    setObjectName(name);
    setInterval(EffectiveInterval(intervalMs));
}

void Timer::setRequestedInterval(int intervalMs) {
    requested_ = intervalMs;
    setInterval(EffectiveInterval(intervalMs));
}

void Timer::setEnabled(bool enabled) {
    // Switching on a running timer leaves its count as it is; off and on again restarts it.
    if (enabled && !isActive())
        start();
    else if (!enabled)
        stop();
}

} // namespace kj
