// The phone page's rules without sockets: the byte limits, the rate limit, each guest's share
// and rations, and the staff's pin with its lockout, on a clock the tests move.
#include "jukebox/web/Guests.h"
#include "jukebox/web/RateLimit.h"
#include "jukebox/web/RequestGuard.h"
#include "jukebox/web/Staff.h"

#include <gtest/gtest.h>
#include <string>

using namespace kj;
using namespace kj::web;
using namespace std::chrono_literals;

namespace {

// The bytes in the pieces given, the breach after the last.
Breach FeedAll(std::initializer_list<std::string> pieces) {
    // One guard receives every piece, as one connection's stream would. Only the result of the
    // last Feed is kept, so each case puts its breach in its last piece.
    RequestGuard guard;
    Breach breach = Breach::None;
    for (const std::string& piece : pieces)
        breach = guard.Feed(QByteArray::fromStdString(piece));
    return breach;
}

TEST(RequestGuard, BoundsHeadersAndBodiesAcrossPiecesAndPipelinedRequests) {
    const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string post =
        "POST /a HTTP/1.1\r\nContent-Length: 4096\r\n\r\n" + std::string(4096, '{');
    // Half the header limit. One pad plus a pad short by 100 bytes stays under the limit, but two
    // full pads plus the request line go over it.
    const std::string pad(kMaxHeaderBytes / 2, 'a');
    const struct {
        std::initializer_list<std::string> pieces;
        Breach breach;
        const char* why;
    } cases[] = {
        {{get, get, post, get}, Breach::None, "requests one after another, a full body"},
        {{"GET / HTTP/1.1\r\nX: " + pad, pad.substr(100) + "\r\n\r\n"},
         Breach::None,
         "a header just under the limit in two pieces"},
        {{"GET / HTTP/1.1\r\nX: " + pad, pad + "\r\n\r\n"},
         Breach::HeaderTooLarge,
         "a header over the limit in two pieces"},
        {{std::string(kMaxHeaderBytes + 1, 'G')}, Breach::HeaderTooLarge, "no line end at all"},
        {{get + "GET / HTTP/1.1\r\nX: " + pad, pad + "\r\n\r\n"},
         Breach::HeaderTooLarge,
         "the second request's header counts alone, and is too large"},
        {{"POST / HTTP/1.1\r\ncontent-length: 4097\r\n\r\n"}, Breach::BodyTooLarge, "announced"},
        {{"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n12345" + std::string(9000, 'x')},
         Breach::HeaderTooLarge,
         "bytes past the body are the next request's header"},
        {{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"},
         Breach::LengthRequired,
         "a chunked body's size is not known"},
        {{"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"}, Breach::LengthRequired, "negative"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedAll(c.pieces), c.breach) << c.why;

    // Partway is true once a request line has arrived without its blank line, and false again
    // after "\r\n" completes the header.
    RequestGuard guard;
    guard.Feed("GET / HTTP/1.1\r\n");
    EXPECT_TRUE(guard.Partway());
    guard.Feed("\r\n");
    EXPECT_FALSE(guard.Partway());
}

TEST(RateLimit, ABurstThenTheSteadyRatePerAddress) {
    RateLimit limit;
    const auto t0 = Clock::now();
    int allowed = 0;
    // At a single instant only the burst gets through, whatever the number of tries.
    for (int i = 0; i < 3 * int(RateLimit::kBurst); ++i)
        allowed += limit.Allow("10.0.0.1", t0);
    EXPECT_EQ(allowed, int(RateLimit::kBurst));
    EXPECT_TRUE(limit.Allow("10.0.0.2", t0)) << "another address has its own";
    allowed = 0;
    // One second later, exactly kPerSecond more are allowed, not a whole new burst.
    for (int i = 0; i < 3 * int(RateLimit::kBurst); ++i)
        allowed += limit.Allow("10.0.0.1", t0 + 1s);
    EXPECT_EQ(allowed, int(RateLimit::kPerSecond)) << "refilled at the steady rate";
}

TEST(Guests, WaitingSongsPerGuestAndRationsRefilledEachPeriod) {
    venue::RequestQueue queue;
    // a and b share an address but have different cookies. Guests are told apart by cookie: b is
    // not refused when a is.
    const Guest a{"aaaa", "10.0.0.1"}, b{"bbbb", "10.0.0.1"};
    const auto t0 = Clock::now();
    // Each guest may have 2 songs waiting and has a ration of 3, refilled every 10 minutes. The
    // two grants below bring a's ration down to 1.
    Guests guests({.requests = 2, .credits = 3, .refillMinutes = 10});
    for (venue::Position p : {1, 2}) {
        ASSERT_EQ(guests.Refuses(a, queue, t0), std::nullopt);
        queue.Add({p, "song"});
        guests.Granted(a, p, t0);
    }
    EXPECT_EQ(guests.Refuses(a, queue, t0), GuestRefusal::TooMany);
    EXPECT_EQ(guests.Refuses(b, queue, t0), std::nullopt) << "the same address, another cookie";
    EXPECT_TRUE(guests.Mine(a, 1));
    EXPECT_FALSE(guests.Mine(b, 1));
    queue.TakeFirst(); // song 1 plays
    EXPECT_EQ(guests.Refuses(a, queue, t0), std::nullopt) << "one waits now";
    EXPECT_EQ(guests.RationLeft(a, t0), 1);
    // A grant with no position spends the ration but adds nothing waiting. a's ration goes from 1
    // to 0, so the refusal at t0 + 9min is NoRation.
    guests.Granted(a, std::nullopt, t0); // played at once: nothing waits, the ration is spent
    EXPECT_EQ(guests.Refuses(a, queue, t0 + 9min), GuestRefusal::NoRation);
    // At exactly 10 minutes the ration is back at its full 3, not 1 more.
    EXPECT_EQ(guests.Refuses(a, queue, t0 + 10min), std::nullopt) << "the ration is whole again";
    EXPECT_EQ(guests.RationLeft(a, t0 + 10min), 3);

    // Without credits there is no ration (nullopt), and no number of grants is refused.
    Guests free({.requests = 2});
    EXPECT_EQ(free.RationLeft(a, t0), std::nullopt);
    for (int i = 0; i < 10; ++i)
        free.Granted(a, std::nullopt, t0);
    EXPECT_EQ(free.Refuses(a, queue, t0), std::nullopt) << "without rations only waiting counts";
}

TEST(Staff, FiveWrongTriesLockTheAddressForAMinute) {
    Staff staff("2468");
    const auto t0 = Clock::now();
    QByteArray token;
    // The wrong pins are an empty one, one digit off, an extra digit, one digit short and a
    // trailing space. Only an exact match is accepted.
    for (const char* wrong : {"", "2469", "24680", "246", "2468 "})
        EXPECT_EQ(staff.LogIn("10.0.0.1", wrong, t0, token), Login::Wrong) << wrong;
    EXPECT_EQ(staff.LogIn("10.0.0.1", "2468", t0 + 59s, token), Login::Locked);
    EXPECT_TRUE(token.isEmpty());
    EXPECT_EQ(staff.LogIn("10.0.0.2", "2468", t0, token), Login::Ok) << "another address";
    EXPECT_TRUE(staff.Valid(token, t0));
    EXPECT_FALSE(staff.Valid(RandomToken(), t0));
    // The token expires at exactly kTokenLife after t0.
    EXPECT_FALSE(staff.Valid(token, t0 + Staff::kTokenLife));
    EXPECT_EQ(staff.LogIn("10.0.0.1", "2468", t0 + 60s, token), Login::Ok) << "the minute passed";

    // A wrong try after the lockout counts from nothing again; a right one clears the count.
    for (int i = 0; i < 4; ++i)
        staff.LogIn("10.0.0.3", "0", t0, token);
    // After four wrong pins, a right one resets the count, so the next wrong pin is only Wrong,
    // not Locked.
    staff.LogIn("10.0.0.3", "2468", t0, token);
    EXPECT_EQ(staff.LogIn("10.0.0.3", "0", t0, token), Login::Wrong);
    EXPECT_EQ(staff.LogIn("10.0.0.3", "2468", t0, token), Login::Ok);

    Staff none("");
    EXPECT_FALSE(none.Enabled());
    // With no pin set, staff login is off, and even an empty pin is Wrong.
    EXPECT_EQ(none.LogIn("10.0.0.1", "", t0, token), Login::Wrong) << "an empty pin is no pin";
}

} // namespace
