#include "player/mpris/Mpris.h"

#include "player/mpris/MprisAdaptors.h"

#include <QDBusMessage>
#include <QTimer>
#include <unistd.h>
#include <utility>

namespace kj::player::mpris {
namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kConnectionName = QStringLiteral("mpris");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// RequestName's flag: fail at once instead of waiting in line for a name another process holds.
constexpr uint kDoNotQueue = 4;

} // namespace

std::unique_ptr<Mpris> Mpris::Start(QDBusConnection bus, const Player& player,
                                    const Playback& playback, Send send) {
    if (!bus.isConnected())
        return nullptr;
    std::unique_ptr<Mpris> service(new Mpris(bus, player, playback, std::move(send)));
    // The adaptors belong to the service (their Qt parent).
    new RootAdaptor(service.get());
    new PlayerAdaptor(service.get());
    // A name of this run's own (the interfaces name each instance): its process id.
    service->serviceName_ =
        QStringLiteral("org.mpris.MediaPlayer2.kestrivane.instance%1").arg(::getpid());
    if (!bus.registerObject(kObjectPath, service.get(), QDBusConnection::ExportAdaptors))
        return nullptr;
    // Asked for without waiting for the answer: a bus stopped from now on holds up nothing.
    QDBusMessage request = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                          QStringLiteral("RequestName"));
    request << service->serviceName_ << kDoNotQueue;
    bus.send(request);
    service->shown_ = service->view();
    return service;
}

Mpris::Mpris(QDBusConnection bus, const Player& player, const Playback& playback, Send send)
    : bus_(std::move(bus)), player_(player), playback_(playback), send_(std::move(send)) {}

Mpris::~Mpris() {
    // The bus gives the name up when the connection closes: asking it to would wait for a bus
    // that may not answer.
    bus_.unregisterObject(kObjectPath);
    QDBusConnection::disconnectFromBus(kConnectionName);
}

BusConnector::BusConnector(const QString& address, QObject* context,
                           std::function<void(QDBusConnection)> connected)
    : done_(std::make_shared<std::atomic<bool>>(address.isEmpty())) {
    if (address.isEmpty())
        return;
    thread_ = std::thread([address, context, connected = std::move(connected), done = done_] {
        QDBusConnection bus = QDBusConnection::connectToBus(address, kConnectionName);
        if (bus.isConnected())
            QMetaObject::invokeMethod(
                context, [bus, connected] { connected(bus); }, Qt::QueuedConnection);
        else
            QDBusConnection::disconnectFromBus(kConnectionName);
        *done = true; // nothing of the caller's is touched after this
    });
}

BusConnector::~BusConnector() {
    if (!thread_.joinable())
        return;
    if (*done_)
        thread_.join();
    else
        thread_.detach(); // the process ends without waiting for it (waiting())
}

bool BusConnector::waiting() const {
    return !*done_;
}

void Mpris::changed() {
    if (refreshDue_)
        return;
    refreshDue_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void Mpris::refresh() {
    refreshDue_ = false;
    View now = view();
    const QVariantMap diff = ChangedProperties(shown_, now);
    shown_ = std::move(now);
    if (diff.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << diff << QStringList();
    bus_.send(signal);
}

void Mpris::command(Command command) {
    if (command == Command::Next || command == Command::Previous) {
        step(command == Command::Next);
        return;
    }
    for (const win::WindowMessage& m : MessagesFor(command, playback_.state()))
        send_(m);
    refresh();
}

void Mpris::step(bool forward) {
    const Playlist& list = player_.playlist();
    if (list.empty())
        return; // as the player's own Next and Previous do nothing then
    const bool due = stepped_.has_value();
    stepped_ = StepEntry(stepped_.value_or(list.current()), list.size(), forward);
    if (!due)
        QTimer::singleShot(0, this, [this] { playStepped(); });
}

void Mpris::playStepped() {
    const auto entry = std::exchange(stepped_, std::nullopt);
    if (!entry || player_.playlist().empty())
        return;
    for (const win::WindowMessage& m : MessagesToPlay(*entry))
        send_(m);
    refresh();
}

void Mpris::setVolume(double volume) {
    send_(VolumeMessage(volume));
    refresh();
}

View Mpris::view() {
    View v;
    v.state = playback_.state();
    v.volume = playback_.volume();
    v.hasSongs = !player_.playlist().empty();
    const auto playing = player_.playing();
    if (v.state != Playback::State::Stopped && playing && *playing < player_.playlist().size()) {
        Track t{*playing, player_.playlist().at(*playing).path, playback_.info(), {}};
        if (t.path != artSong_) {
            artSong_ = t.path;
            artUrl_ = art_.urlFor(t.path);
        }
        t.artUrl = artUrl_;
        v.track = std::move(t);
    }
    return v;
}

qlonglong Mpris::positionUs() const {
    return qlonglong(playback_.positionMs()) * 1000;
}

} // namespace kj::player::mpris
