// The program around the window: its message boxes, its end, and the stop signals that close the
// window from the event loop. Tests put recorders in place of the boxes and of the end.
#pragma once

#include "jukebox/controller/JukeboxView.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;
class QWidget;

namespace kj {

class StopSignals;

class Program {
public:
    using MessageBox =
        std::function<void(const std::string& text, MessageIcon icon, const std::string& title)>;
    using End = std::function<void(int status)>;

    // Empty hooks: a real modal box, and the application's own exit.
    Program(MessageBox messageBox, End end);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // A modal message box with one OK button over `parent`; an empty title gives the program's
    // name. Returns once it is dismissed.
    void Message(const std::string& text, MessageIcon icon, const std::string& title,
                 QWidget* parent);
    // Ends the program with `status` once control is back in the event loop; only the first
    // call counts.
    void EndWith(int status);
    bool Ending() const { return ending_; }
    // From now on SIGTERM and SIGINT run `stop` from the event loop.
    void CatchStopSignals(std::function<void()> stop);

private:
    MessageBox messageBox_;
    End end_;
    bool ending_ = false;
    std::unique_ptr<StopSignals> stopSignals_;
    std::unique_ptr<QSocketNotifier> stopNotifier_;
};

} // namespace kj
