// Tintscout on a real X server: Enter opens the real colour dialog, a colour typed into it
// and confirmed by a real key press shows its number; Escape keeps the number.
#include "tests/support/XvfbServer.h"
#include "tools/tintscout/Form1.h"

#include <QApplication>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kj::test::xdotool;

namespace {

// Once the colour dialog is up, gives it the keyboard and runs the shell commands `input` for
// it (in the background, as the dialog runs modally); %x and %y stand for the centre of its
// "HTML:" colour field. `user` runs them.
void whenTheDialogOpens(QProcess& user, const QString& input) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &user, input] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QLineEdit* html = nullptr;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->text().startsWith('#'))
                html = edit;
        const QPoint at = html ? html->mapToGlobal(html->rect().center()) : QPoint();
        QString commands =
            "xdotool windowfocus --sync " + QString::number(dialog->winId()) + " && " + input;
        commands.replace("%x", QString::number(at.x())).replace("%y", QString::number(at.y()));
        user.start("sh", {"-c", commands});
    });
    poll->start(20);
}

QString textOnceItIs(const kj::tintscout::Form1& form, const QString& expected) {
    const QDeadlineTimer deadline(10000);
    while (form.text1().text() != expected && !deadline.hasExpired())
        QTest::qWait(20);
    return form.text1().text();
}

TEST(TintscoutOnX11, ColourChosenInTheDialogShowsItsNumber) {
    kj::tintscout::Form1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(xdotool("windowfocus --sync " + std::to_string(form.winId())), 0);

    QProcess user;
    whenTheDialogOpens(user, "xdotool mousemove --sync %x %y click --repeat 3 1 && "
                             "xdotool key ctrl+a type '#ff8000' && xdotool key Return");
    ASSERT_EQ(xdotool("key Return"), 0);             // Enter presses GetColor
    EXPECT_EQ(textOnceItIs(form, "33023"), "33023"); // 255 + 256 x 128

    ASSERT_TRUE(user.waitForFinished(5000));
    whenTheDialogOpens(user, "xdotool key Escape");
    form.text1().clear();
    ASSERT_EQ(xdotool("windowfocus --sync " + std::to_string(form.winId())), 0);
    ASSERT_EQ(xdotool("key Return"), 0);
    EXPECT_EQ(textOnceItIs(form, "33023"), "33023") << "cancel shows the colour held";
    EXPECT_TRUE(user.waitForFinished(5000));
}

} // namespace
