#include "jukebox/core/elements/Timer.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <limits>

namespace kj {

Timer::Timer(QObject* parent, const QString& name, int intervalMs)
    : QTimer(parent), requested_(intervalMs) {
    setObjectName(name);
    setInterval(EffectiveInterval(intervalMs));
}

namespace {
// Longer than any run: a paced timer that is on never falls due by itself.
constexpr int kNeverMs = std::numeric_limits<int>::max();
} // namespace

void Timer::setPaced(bool paced) {
    if (paced == paced_)
        return;
    paced_ = paced;
    setInterval(paced ? kNeverMs : EffectiveInterval(requested_)); // a running timer restarts
}

void Timer::setEnabled(bool enabled) {
    // Switching on a running timer leaves its count as it is; off and on again restarts it.
    if (enabled && !isActive())
        start();
    else if (!enabled)
        stop();
}

void Timer::tick() {
    if (!isActive())
        return;
    QTimerEvent due(timerId());
    QCoreApplication::sendEvent(this, &due);
}

} // namespace kj
