/*
 * Holds the program's message boxes, its end and its stop signals around the window. Message calls
 * the injected box when one is set, else shows a modal QMessageBox; EndWith acts once, through the
 * end hook or QCoreApplication::exit; CatchStopSignals watches the StopSignals descriptor with a
 * QSocketNotifier, so `stop` runs from the event loop.
 */
#include "jukebox/Program.h"

#include "jukebox/core/StopSignals.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>
#include <utility>

namespace kj {

Program::Program(MessageBox messageBox, End end)
    : messageBox_(std::move(messageBox)), end_(std::move(end)) {}

Program::~Program() = default;

void Program::Message(const std::string& text, MessageIcon icon, const std::string& title,
                      QWidget* parent) {
    const std::string shownTitle = title.empty() ? std::string("Kestrivane Jukebox") : title;
    if (messageBox_) {
        messageBox_(text, icon, shownTitle);
        return;
    }
    // Any icon other than Error and Warning shows no icon.
    const auto qicon = icon == MessageIcon::Error     ? QMessageBox::Critical
                       : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                      : QMessageBox::NoIcon;
    QMessageBox box(qicon, QString::fromStdString(shownTitle), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

void Program::EndWith(int status) {
    if (ending_)
        return;
    // Set before the hook runs, so a hook that calls EndWith again returns at once.
    ending_ = true;
    if (end_)
        end_(status);
    else
        QCoreApplication::exit(status);
}

void Program::CatchStopSignals(std::function<void()> stop) {
    stopSignals_ = std::make_unique<StopSignals>();
    // A negative descriptor means no notifier is made and `stop` is never run.
    if (stopSignals_->fd() < 0)
        return;
    stopNotifier_ = std::make_unique<QSocketNotifier>(stopSignals_->fd(), QSocketNotifier::Read);
    QObject::connect(stopNotifier_.get(), &QSocketNotifier::activated,
                     [this, stop = std::move(stop)] {
                         // The pending signal is taken before `stop` runs.
                         stopSignals_->take();
                         stop();
                     });
}

} // namespace kj
