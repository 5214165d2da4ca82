// The coin key on a real X server, held down as a coin acceptor or a finger may hold it: the X
// server repeats the key (as releases and presses, or as marked repeats), and it is one coin.
#include "jukebox/Form1.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempTree.h"
#include "tests/support/XvfbServer.h"

#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

using kj::test::xdotool;

namespace {

// Counts the presses of one key that reach a window, repeats included.
class PressCounter : public QObject {
public:
    PressCounter(QObject* window, int key) : window_(window), key_(key) {}
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == key_)
            ++presses;
        return false;
    }

private:
    QObject* window_;
    int key_;
};

bool CreditsReach(const kj::Form1& form, std::int64_t credits) {
    const QDeadlineTimer deadline(3000);
    while (form.Model().venue.Credits() != credits && !deadline.hasExpired())
        QTest::qWait(10);
    return form.Model().venue.Credits() == credits;
}

TEST(CoinKeyOnX11, AKeyHeldDownIsOneCoinAndTheNextPressAnother) {
    kj::test::TempTree tree;
    tree.file("jukebox.ini", "[Kestrivane]\nCredits=1\nSongsPerCoin=2\n");
    kj::Form1 form(kj::Form1Options{tree.root(), tree.root(), false});
    form.Model().JCoin = "75"; // K
    form.Model().ReadKeyMap();
    form.Control().SetUpVenue();
    PressCounter counter(&form, Qt::Key_K);
    qApp->installEventFilter(&counter);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(xdotool("windowfocus --sync " + std::to_string(form.winId())), 0);

    // Held for 1.5 s: the X server repeats it from its delay on (660 ms unless set otherwise).
    ASSERT_EQ(xdotool("keydown k"), 0);
    QTest::qWait(1500);
    ASSERT_EQ(xdotool("keyup k"), 0);
    QTest::qWait(300);
    ASSERT_GT(counter.presses, 3) << "the key did not repeat: the hold proves nothing";
    EXPECT_EQ(form.Model().venue.Credits(), 2) << counter.presses << " presses seen";

    ASSERT_EQ(xdotool("key k"), 0);
    EXPECT_TRUE(CreditsReach(form, 4));
    EXPECT_EQ(kj::test::ReadFile(tree.path("credits.txt")), "4\n");
    qApp->removeEventFilter(&counter);
}

} // namespace
