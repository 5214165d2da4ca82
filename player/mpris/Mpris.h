#pragma once
// The player's remote control on the desktop's session bus (the media player interfaces that
// media keys, applets and phone remotes speak). Every command goes through the player's own
// message table, so the jukebox sees a remote's song change like any other the player makes.
// Runs on the thread that dispatches the player's window, under a QCoreApplication.
#include "player/Player.h"
#include "player/mpris/CoverArt.h"
#include "player/mpris/MprisRules.h"

#include <QDBusConnection>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace kj::player::mpris {

class Mpris : public QObject {
    Q_OBJECT
public:
    using Send = std::function<win::LRESULT(const win::WindowMessage&)>;

    // Serves on `bus` (connected by BusConnector) under a name of this process's own, asked for
    // without waiting; null, and the player runs without a remote, when the bus is not
    // connected. `send` hands a message to the player as its window would.
    static std::unique_ptr<Mpris> Start(QDBusConnection bus, const Player& player,
                                        const Playback& playback, Send send);
    ~Mpris() override;

    // Call after every event that may have changed the player: once the events pending now are
    // handled (and their senders answered), the remotes are told what changed.
    void changed();
    // Tells the remotes what has changed since they were told last.
    void refresh();

    // What the interfaces answer. Next and Previous are gathered: a burst of them (a remote's key
    // held down, or a flood of calls) plays the entry it ends at, once, after the calls queued
    // now, so that however many come the player's window is answered in between.
    void command(Command command);
    void setVolume(double volume);
    View view();
    qlonglong positionUs() const;
    QString serviceName() const { return serviceName_; }

private:
    Mpris(QDBusConnection bus, const Player& player, const Playback& playback, Send send);
    void step(bool forward);
    void playStepped();

    QDBusConnection bus_;
    QString serviceName_;
    const Player& player_;
    const Playback& playback_;
    Send send_;
    View shown_; // as the remotes were told last
    bool refreshDue_ = false;
    std::optional<std::size_t> stepped_; // where the Next and Previous gathered so far lead
    CoverArt art_;
    std::string artSong_; // the song whose picture artUrl_ names
    QString artUrl_;
};

// Connects to the bus at `address` (SessionBusAddress) on a thread of its own: a session bus that
// does not answer (stopped, or swamped) holds up neither the player's start nor its end.
// `connected` runs in the event loop of `context`'s thread once the bus has taken the connection.
class BusConnector {
public:
    BusConnector(const QString& address, QObject* context,
                 std::function<void(QDBusConnection)> connected);
    ~BusConnector();
    BusConnector(const BusConnector&) = delete;
    BusConnector& operator=(const BusConnector&) = delete;

    // The bus has not answered yet. Qt's own clean-up at the end of the process would wait for
    // it: a process that ends now ends without it (std::_Exit, its state saved).
    bool waiting() const;

private:
    std::shared_ptr<std::atomic<bool>> done_;
    std::thread thread_;
};

} // namespace kj::player::mpris
