// SIGTERM and SIGINT (a service manager stopping the program, Ctrl+C) turned into a readable
// pipe, so that the window closes from its own event loop, with the full shutdown, instead of
// the process dying in the middle of whatever it was doing.
#pragma once

namespace kj {

class StopSignals {
public:
    // Catches SIGTERM and SIGINT from now on. One instance at a time.
    StopSignals();
    // Puts back the handlers that were there before and closes the pipe.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Becomes readable when a signal has come.
    int fd() const { return read_; }
    // Empties the pipe; the number of the last signal that came, 0 when none.
    int take();

private:
    int read_ = -1;
};

} // namespace kj
