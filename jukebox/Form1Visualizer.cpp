// The visualizer's window side: the "Ack!" boxes, the mode the controller switches, and the
// timers its driver paces. While a device is open its buffers set the pace: for each one the
// driver says which of the poll and the effect timers tick, the window ticks them, and the
// driver draws on the side panes.
#include "jukebox/Form1.h"

namespace kj {

visualizer::DriverWindow Form1::DriverHooks() {
    return {
        .noDevices =
            [this] {
                MsgBox("You have no audio input devices!", MessageIcon::Error, "Ack!");
                EndProgram(1);
            },
        .deviceDidNotOpen =
            [this] { MsgBox("Wave input device didn't open!", MessageIcon::Warning, "Ack!"); },
        .pace =
            [this](bool paced) {
                for (Timer* timer : PacedTimers())
                    timer->setPaced(paced);
            },
        .runPaced = [this](visualizer::PacedTicks due) { return RunPaced(due); },
        .showEffects = [this](const visualizer::Timers& on) { ShowEffects(on); },
        .showScroller = [this](const QImage& picture) { screen_.albumss.setPicture(picture); },
        .bootTailMayRun = [this] { return !Ending() && !controller_->ShutDown(); },
    };
}

std::array<Timer*, visualizer::kPacedCount> Form1::PacedTimers() {
    return {&screen_.Update, &screen_.Timer1, &screen_.Timer2,
            &screen_.TL,     &screen_.TR,     &screen_.timbubcheck};
}

// A tick that is due fires unless a tick before it closed the device or ended the program; a
// timer switched off by an earlier tick does not fire (Timer::tick).
bool Form1::RunPaced(visualizer::PacedTicks due) {
    const auto running = [this] { return driver_.Capturing() && !Ending(); };
    const auto timers = PacedTimers();
    for (std::size_t i = 0; i < timers.size(); ++i)
        if (due.test(i) && running())
            timers[i]->tick();
    return running();
}

void Form1::ShowEffects(const visualizer::Timers& on) {
    screen_.Timer1.setEnabled(on.Timer1);
    screen_.Timer2.setEnabled(on.Timer2);
    screen_.TL.setEnabled(on.TL);
    screen_.TR.setEnabled(on.TR);
    screen_.timbubcheck.setEnabled(on.timbubcheck);
}

int Form1::VisualizerMode() const {
    return driver_.State().Visnum;
}

void Form1::SetVisualizerMode(int mode) {
    driver_.State().Visnum = std::int16_t(mode);
}

void Form1::RunVisualizer() {
    SetUpColourBand();
    driver_.Start();
}

void Form1::StopVisualizer() {
    if (driver_.Capturing())
        driver_.StopCapture();
}

} // namespace kj
