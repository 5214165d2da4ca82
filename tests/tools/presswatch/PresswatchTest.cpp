/*
 * Tests presswatch's key-code window inside a Qt application, which uses the offscreen platform
 * unless one is already set. The fixture gives each test a fresh Form1 and sends it press and
 * release events directly. The tests cover held keys, auto-repeat, two keys at once, many key
 * codes, the caption's sign slot and a round trip through a jukebox.ini.
 */
#include "jukebox/core/SettingValues.h"
#include "jukebox/core/Settings.h"
#include "platform/keys/VirtualKey.h"
#include "tests/support/TempTree.h"
#include "tools/presswatch/Form1.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using kj::presswatch::Form1;

namespace {

class Presswatch : public testing::Test {
protected:
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               bool autoRepeat = false) {
        // sendEvent runs the handler before returning, so the caption can be checked on the very
        // next line.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(&form, &event);
    }
    void release(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(&form, &event);
    }

    // A member, so the new fixture object gtest makes for each test gives every test a new window
    // with no key held.
    Form1 form;
};

TEST_F(Presswatch, WindowStartsWithAnEmptyCode) {
    EXPECT_EQ(form.windowTitle(), "KeyCode");
    EXPECT_EQ(form.caption(), "");
    const auto labels = form.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), "Keycode=");
}

TEST_F(Presswatch, HeldKeyShowsItsCodeUntilReleased) {
    form.show();
    QTest::keyPress(&form, Qt::Key_A);
    EXPECT_EQ(form.caption(), " 65");
    // Automatic repeat, on platforms that send a release before each repeat.
    release(Qt::Key_A, Qt::NoModifier, true);
    // The repeated press after that release must bring the same code back.
    press(Qt::Key_A, Qt::NoModifier, true);
    EXPECT_EQ(form.caption(), " 65");
    QTest::keyRelease(&form, Qt::Key_A);
    EXPECT_EQ(form.caption(), "");
}

TEST_F(Presswatch, TwoKeysShowTheLastAndEitherReleaseClears) {
    // Runs twice, releasing A first and then B first; either release must clear the caption even
    // though the other key is still down.
    for (const Qt::Key first : {Qt::Key_A, Qt::Key_B}) {
        press(Qt::Key_A);
        press(Qt::Key_B);
        EXPECT_EQ(form.caption(), " 66");
        release(first);
        EXPECT_EQ(form.caption(), "") << "released " << first;
        release(first == Qt::Key_A ? Qt::Key_B : Qt::Key_A);
        EXPECT_EQ(form.caption(), "");
    }
}

TEST_F(Presswatch, ShowsTheCodesTheSettingsHold) {
    // Each row holds the key, the modifiers Qt reports with it and the expected caption. Keypad
    // keys differ from main-row keys only through KeypadModifier: 5 gives 53, but keypad 5 gives
    // 101.
    const std::tuple<Qt::Key, Qt::KeyboardModifiers, const char*> cases[] = {
        {Qt::Key_Shift, Qt::ShiftModifier, " 16"},
        {Qt::Key_Control, Qt::ControlModifier, " 17"},
        {Qt::Key_Alt, Qt::AltModifier, " 18"},
        {Qt::Key_5, Qt::NoModifier, " 53"},
        {Qt::Key_5, Qt::KeypadModifier, " 101"},
        {Qt::Key_0, Qt::KeypadModifier, " 96"},
        {Qt::Key_9, Qt::KeypadModifier, " 105"},
        {Qt::Key_Percent, Qt::ShiftModifier, " 53"}, // Shift+5 is still the 5 key
        {Qt::Key_Return, Qt::NoModifier, " 13"},
        {Qt::Key_Enter, Qt::KeypadModifier, " 13"},
        {Qt::Key_Escape, Qt::NoModifier, " 27"},
        {Qt::Key_Space, Qt::NoModifier, " 32"},
        {Qt::Key_Up, Qt::NoModifier, " 38"},
        {Qt::Key_Tab, Qt::NoModifier, " 9"}, // not taken for moving the focus
        {Qt::Key_Backtab, Qt::ShiftModifier, " 9"},
        {Qt::Key_F12, Qt::NoModifier, " 123"},
        {Qt::Key_Plus, Qt::KeypadModifier, " 107"},
        {Qt::Key_VolumeUp, Qt::NoModifier, " 175"},
        {Qt::Key_unknown, Qt::NoModifier, " 0"},
    };
    form.show();
    for (const auto& [key, modifiers, shown] : cases) {
        press(key, modifiers);
        EXPECT_EQ(form.caption(), shown) << key;
        release(key, modifiers);
        EXPECT_EQ(form.caption(), "") << key;
    }
}

TEST(PresswatchCaption, LeadingSpaceStandsForTheSign) {
    // Zero and positive codes start with a space, and negative ones start with their minus sign.
    EXPECT_EQ(kj::presswatch::keyCodeCaption(0), " 0");
    EXPECT_EQ(kj::presswatch::keyCodeCaption(65), " 65");
    EXPECT_EQ(kj::presswatch::keyCodeCaption(-1), "-1");
}

TEST_F(Presswatch, ShownCodeReadsBackFromTheSettingsAsTheSameNumber) {
    const kj::test::TempTree dir;
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Up, Qt::NoModifier}, {Qt::Key_7, Qt::KeypadModifier}, {Qt::Key_Shift, {}}};
    for (const auto& [key, modifiers] : keys) {
        press(key, modifiers);
        const std::string shown = form.caption().toStdString(); // pasted with its leading space
        release(key, modifiers);
        // Written with CRLF line ends and upper-case names but queried with lower-case ones, so
        // the test expects the lookup to ignore case and the line end.
        const std::string ini = dir.file("jukebox.ini", "[CONTROLS]\r\nUiUp=" + shown + "\r\n");
        const std::string value = kj::ReadSetting(ini, "controls", "uiup", kj::kStartupCapacity);
        // std::stoi skips the caption's leading space, so the number compared is the code itself.
        EXPECT_EQ(kj::KeyCodeFromText(value), std::stoi(shown)) << shown;
        // The value read back must also equal virtualKeyCode for the same key and modifiers.
        EXPECT_EQ(kj::KeyCodeFromText(value), kj::keys::virtualKeyCode(key, modifiers));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Also when the build lists the tests, outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before any test constructs a Form1 widget.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
