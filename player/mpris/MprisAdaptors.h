#pragma once
// The two interfaces of the remote control as the bus sees them: thin relays to Mpris.
#include "player/mpris/Mpris.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace kj::player::mpris {

// The player as an application. It cannot be quit or raised from the remote: a remote that
// quits the player would end the jukebox's run with it.
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    explicit RootAdaptor(Mpris* service) : QDBusAbstractAdaptor(service) {}
    bool no() const { return false; }
    QString identity() const { return QStringLiteral("Kestrivane Jukebox"); }
    // The jukebox's desktop entry: the player is the jukebox's, not a program of its own.
    QString desktopEntry() const { return QStringLiteral("kestrivane-jukebox"); }
    QStringList none() const { return {}; }
public slots:
    void Raise() {}
    void Quit() {}
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ one WRITE setRate)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ hasSongs)
    Q_PROPERTY(bool CanGoPrevious READ hasSongs)
    Q_PROPERTY(bool CanPlay READ hasSongs)
    Q_PROPERTY(bool CanPause READ hasSongs)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
public:
    explicit PlayerAdaptor(Mpris* service) : QDBusAbstractAdaptor(service), service_(service) {}
    QString playbackStatus() const { return StatusText(service_->view().state); }
    double one() const { return 1.0; }
    void setRate(double) {} // the player plays at its one rate only
    QVariantMap metadata() const { return Metadata(service_->view().track); }
    double volume() const { return RemoteVolume(service_->view().volume); }
    void setVolume(double volume) { service_->setVolume(volume); }
    qlonglong position() const { return service_->positionUs(); }
    bool hasSongs() const { return service_->view().hasSongs; }
    bool no() const { return false; }
    bool yes() const { return true; }
public slots:
    void Play() { service_->command(Command::Play); }
    void Pause() { service_->command(Command::Pause); }
    void PlayPause() { service_->command(Command::PlayPause); }
    void Stop() { service_->command(Command::Stop); }
    void Next() { service_->command(Command::Next); }
    void Previous() { service_->command(Command::Previous); }
    // The player cannot seek (CanSeek is false) nor open addresses (no schemes supported): these
    // do nothing, as the interface asks of such a player.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}
signals:
    void Seeked(qlonglong position);

private:
    Mpris* service_;
};

} // namespace kj::player::mpris
