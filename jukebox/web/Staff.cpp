/*
 * Checks the staff pin and hands out tokens. LogIn compares the SHA-256 digest of a try with the
 * kept digest, counts wrong tries per address, and on a right pin adds a fresh token to a queue
 * holding at most kMaxTokens. Valid accepts a token only while it is in that queue and younger
 * than kTokenLife.
 */
#include "jukebox/web/Staff.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <array>

namespace kj::web {
namespace {

QByteArray Digest(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

// Equal digests compared without an early end, so the time says nothing of where they differ.
bool SameDigest(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QByteArray RandomToken() {
    std::array<quint32, 4> bits{};
    // Four 32-bit words give 128 bits; these 16 bytes in hexadecimal are 32 lowercase characters,
    // just what IsToken asks for.
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    return QByteArray(reinterpret_cast<const char*>(bits.data()), sizeof bits).toHex();
}

bool IsToken(const QByteArray& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

Staff::Staff(const std::string& pin)
    : enabled_(!pin.empty()), pinDigest_(Digest(QByteArray::fromStdString(pin))) {}

Login Staff::LogIn(const QString& address, const QByteArray& pin, Clock::time_point now,
                   QByteArray& token) {
    if (!enabled_)
        return Login::Wrong;
    if (tries_.size() >= kMaxAddresses && !tries_.contains(address))
        std::erase_if(tries_, [&](const auto& t) { return t.second.lockedUntil <= now; });
    Tries& t = tries_[address];
    if (t.lockedUntil > now)
        return Login::Locked;
    // Both sides hashed first: the comparison takes the same time whatever the pin's length.
    if (!SameDigest(Digest(pin), pinDigest_)) {
        // The fifth wrong try starts the lockout and resets the count, so once the minute is over
        // the address has five tries again.
        if (++t.wrong >= kTries) {
            t.wrong = 0;
            t.lockedUntil = now + kLockout;
        }
        return Login::Wrong;
    }
    tries_.erase(address);
    token = RandomToken();
    tokens_.emplace_back(token, now);
    // Dropping the oldest token means a 33rd login ends the first one's session.
    if (tokens_.size() > kMaxTokens)
        tokens_.pop_front();
    return Login::Ok;
}

bool Staff::Valid(const QByteArray& token, Clock::time_point now) const {
    if (!enabled_ || !IsToken(token))
        return false;
    return std::any_of(tokens_.begin(), tokens_.end(), [&](const auto& given) {
        return now - given.second < kTokenLife && SameDigest(given.first, token);
    });
}

} // namespace kj::web
