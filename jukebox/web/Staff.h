// The staff view's pin: compared in constant time, never kept or shown in the clear beyond the
// settings; five wrong tries from one address lock that address out for a minute. A right pin
// gives a random token, which the staff's calls carry in a cookie.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

namespace kj::web {

using Clock = std::chrono::steady_clock;

// 128 random bits from the system's generator, as 32 hexadecimal digits.
QByteArray RandomToken();
// Whether `text` is such a token.
bool IsToken(const QByteArray& text);

enum class Login { Ok, Wrong, Locked };

class Staff {
public:
    static constexpr int kTries = 5;
    static constexpr std::chrono::seconds kLockout{60};
    static constexpr std::size_t kMaxTokens = 32;
    static constexpr std::chrono::hours kTokenLife{12};
    static constexpr std::size_t kMaxAddresses = 4096;

    // An empty pin: no staff view.
    explicit Staff(const std::string& pin);
    bool Enabled() const { return enabled_; }

    // A try of `pin` from `address`; with Ok, `token` is the new staff token.
    Login LogIn(const QString& address, const QByteArray& pin, Clock::time_point now,
                QByteArray& token);
    bool Valid(const QByteArray& token, Clock::time_point now) const;

private:
    struct Tries {
        int wrong = 0;
        Clock::time_point lockedUntil;
    };
    bool enabled_;
    QByteArray pinDigest_; // only the digest is kept
    std::unordered_map<QString, Tries> tries_;
    std::deque<std::pair<QByteArray, Clock::time_point>> tokens_; // with when each was given
};

} // namespace kj::web
