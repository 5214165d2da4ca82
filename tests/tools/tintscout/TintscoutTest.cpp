/*
 * Tests tintscout's colour-number window inside a Qt application, which uses the offscreen
 * platform unless one is set. Most tests give Form1 a ScriptedUser chooser in place of the colour
 * dialog and record the colour each call opened with. One test drives the real QColorDialog while
 * it runs modally. Numbers follow red + 256 × green + 65536 × blue.
 */
#include "jukebox/core/SettingValues.h"
#include "jukebox/core/Settings.h"
#include "tests/support/TempTree.h"
#include "tools/tintscout/ColorNumber.h"
#include "tools/tintscout/Form1.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

using kj::tintscout::Form1;

namespace {

// Answers the colour dialog as a user would: each call takes the next answer (a colour, or
// nothing for cancel) and remembers the colour the dialog was opened with.
struct ScriptedUser {
    std::deque<std::optional<QColor>> answers;
    std::vector<QColor> openedWith;

    kj::tintscout::ColorChooser chooser() {
        // The lambda captures this, so the ScriptedUser must outlive any form using the chooser.
        return [this](QWidget*, const QColor& initial) {
            openedWith.push_back(initial);
            const std::optional<QColor> answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

QString numberAfterChoosing(const std::vector<std::optional<QColor>>& answers) {
    ScriptedUser user{{answers.begin(), answers.end()}, {}};
    Form1 form(user.chooser());
    // Clicks once per answer, so each scripted answer is consumed in order.
    for (std::size_t i = 0; i < answers.size(); ++i)
        QTest::mouseClick(&form.command1(), Qt::LeftButton);
    return form.text1().text();
}

TEST(Tintscout, WindowHasItsThreeElements) {
    Form1 form;
    EXPECT_EQ(form.windowTitle(), "Form1");
    EXPECT_EQ(form.text1().text(), "");
    EXPECT_EQ(form.command1().text(), "GetColor");
    const auto labels = form.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Color=");
}

TEST(Tintscout, ShowsTheColourAsRedPlus256GreenPlus65536Blue) {
    // For example, (1, 2, 3) gives 1 + 2 × 256 + 3 × 65536 = 197121.
    const std::pair<QColor, QString> cases[] = {
        {QColor(255, 0, 0), "255"},
        {QColor(0, 255, 0), "65280"},
        {QColor(0, 0, 255), "16711680"},
        {QColor(255, 255, 255), "16777215"},
        {QColor(0, 0, 0), "0"},
        {QColor(1, 2, 3), "197121"},
        {QColor(128, 64, 32, 10), "2113664"}, // alpha plays no part
        {QColor::fromHsv(120, 255, 255), "65280"},
    };
    for (const auto& [colour, number] : cases) {
        EXPECT_EQ(numberAfterChoosing({colour}), number) << colour.name().toStdString();
        // The form's text and colorNumber must agree for the same colour.
        EXPECT_EQ(kj::tintscout::colorNumber(colour), number);
    }
}

TEST(Tintscout, CancelShowsTheColourHeldBefore) {
    // A cancel before any choice shows 0, the black the form starts with; later cancels keep the
    // last chosen number.
    EXPECT_EQ(numberAfterChoosing({std::nullopt}), "0") << "first use: black";
    EXPECT_EQ(numberAfterChoosing({QColor(0, 0, 255), std::nullopt}), "16711680");
    EXPECT_EQ(numberAfterChoosing({QColor(0, 0, 255), std::nullopt, std::nullopt}), "16711680");
    EXPECT_EQ(numberAfterChoosing({QColor(255, 0, 0), QColor(0, 255, 0)}), "65280")
        << "a new choice replaces the number";
}

TEST(Tintscout, DialogOpensAtTheColourHeld) {
    ScriptedUser user{{QColor(10, 20, 30), std::nullopt, QColor(5, 5, 5)}, {}};
    Form1 form(user.chooser());
    for (int i = 0; i < 3; ++i)
        form.Command1_Click();
    // The three opens see black, then the chosen colour, then that colour again, because the
    // cancel in between changed nothing.
    ASSERT_EQ(user.openedWith.size(), 3u);
    EXPECT_EQ(user.openedWith[0], QColor(Qt::black));
    EXPECT_EQ(user.openedWith[1], QColor(10, 20, 30));
    EXPECT_EQ(user.openedWith[2], QColor(10, 20, 30));
}

TEST(Tintscout, EnterPressesGetColor) {
    ScriptedUser user{{QColor(255, 0, 0), QColor(0, 255, 0)}, {}};
    Form1 form(user.chooser());
    // Return in the text box and keypad Enter on the form each act as a click; an empty deque
    // afterwards shows the chooser ran exactly twice.
    QTest::keyClick(&form.text1(), Qt::Key_Return); // from the text box
    EXPECT_EQ(form.text1().text(), "255");
    QTest::keyClick(&form, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form.text1().text(), "65280");
    EXPECT_TRUE(user.answers.empty());
}

// The real colour dialog, answered through its own widgets while it runs modally.
void answerColourDialog(const std::function<void(QColorDialog&)>& answer) {
    // Command1_Click blocks while the dialog runs modally, so the answer must be armed before the
    // click. A timer polls every 10 ms for the active modal QColorDialog and stops and deletes
    // itself on finding it, so it answers only once. It then runs the answer inside the dialog's
    // event loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(*dialog);
        }
    });
    poll->start(10);
}

TEST(Tintscout, RealColourDialogChooseAndCancel) {
    // Built without a chooser, so the form's own dialog opens.
    Form1 form;
    form.show();
    answerColourDialog([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog.accept();
    });
    form.Command1_Click();
    // 0x12 + 0x34 × 256 + 0x56 × 65536 = 18 + 13312 + 5636096 = 5649426.
    EXPECT_EQ(form.text1().text(), QString::number(0x12 + 0x34 * 256 + 0x56 * 65536));

    answerColourDialog([](QColorDialog& dialog) {
        EXPECT_EQ(dialog.currentColor(), QColor(0x12, 0x34, 0x56)) << "opens at the colour held";
        dialog.setCurrentColor(Qt::white);
        dialog.reject();
    });
    form.Command1_Click();
    // The dialog was set to white but rejected, so the number of the colour held before stays.
    EXPECT_EQ(form.text1().text(), "5649426");
}

TEST(Tintscout, ShownNumberReadsBackFromTheSettingsAsTheSameColour) {
    const kj::test::TempTree dir;
    for (const QColor& colour :
         {QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 255, 255), QColor(0x12, 0x34, 0x56)}) {
        const std::string shown = numberAfterChoosing({colour}).toStdString();
        const std::string ini =
            dir.file("jukebox.ini", "[colors and fonts]\r\ncursor color=" + shown + "\r\n");
        // ColorFromText gives an optional, which is checked before its value is split back into
        // bytes.
        const auto value = kj::ColorFromText(
            kj::ReadSetting(ini, "colors and fonts", "cursor color", kj::kStartupCapacity));
        ASSERT_TRUE(value) << shown;
        // The colour the jukebox draws with: red in the low byte, then green, then blue.
        EXPECT_EQ(QColor(*value & 0xFF, (*value >> 8) & 0xFF, (*value >> 16) & 0xFF), colour);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Also when the build lists the tests, outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QApplication must exist before any test builds a Form1 widget.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
