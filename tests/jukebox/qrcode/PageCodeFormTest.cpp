// The phone page's QR code on the real window offscreen: a reader (zbarimg) finds the address in
// what the window shows; the code covers none of the cards, the now-playing lines, the slider or
// the search line; without an address nothing is drawn there and the panes are whole again.
#include "jukebox/Form1.h"
#include "jukebox/search/Places.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/RecordingPlayerLink.h"

#include <QApplication>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;

namespace {

class PageCodeFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("kj-page-code-" + std::to_string(::getpid()));
        app_ = test::OffscreenApp(root_, "page_code_form_test");
    }
    static void TearDownTestSuite() {
        app_.reset();
        fs::remove_all(root_);
    }

    std::unique_ptr<Form1> Make(const std::string& settings) {
        const fs::path folder =
            root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
        std::ofstream(folder / "jukebox.ini") << "[Kestrivane]\n" << settings;
        Form1Options options{folder, folder, false};
        options.player = std::make_unique<test::RecordingPlayerLink>();
        auto form = std::make_unique<Form1>(std::move(options));
        form->show();
        QApplication::processEvents();
        return form;
    }

    // What a QR reader finds in `area` of the window as shown; empty when it finds nothing.
    static std::string Read(Form1& form, const QRect& area) {
        QApplication::processEvents();
        const std::string png = (root_ / "shot.png").string();
        EXPECT_TRUE(form.grab(area).save(QString::fromStdString(png)));
        QProcess zbar;
        zbar.start("zbarimg", {"--raw", "-q", QString::fromStdString(png)});
        EXPECT_TRUE(zbar.waitForFinished(20000)) << "zbarimg (zbar-tools) is needed";
        return zbar.readAllStandardOutput().trimmed().toStdString();
    }

    // The margin right of the cards, from the top of the panes to the bottom of the screen.
    static QRect Margin(const Form1& form) {
        const Layout& l = form.ScreenLayout();
        return QRect(QPoint(int(l.bigBorder.right()) + 1, int(l.picRight.top)),
                     QPoint(int(l.window.right()) - 1, int(l.window.bottom()) - 1));
    }

    static inline std::unique_ptr<QApplication> app_;
    static inline fs::path root_;
};

TEST_F(PageCodeFormTest, TheSettingsShowTheCodeOnlyWithThePage) {
    const std::string address = "http://127.0.0.1:8080/";
    const struct {
        const char* settings;
        std::string read;
    } cases[] = {
        {"", ""},
        {"WebUrl=http://127.0.0.1:8080/\n", ""}, // no port, no page
        {"WebPort=0\nWebUrl=http://127.0.0.1:8080/\n", ""},
        {"WebPort=8080\nWebUrl=http://127.0.0.1:8080/\n", address},
        {"WebPort=8080\nWebUrl=http://jukebox.bar.example/requests?table=7\n",
         "http://jukebox.bar.example/requests?table=7"},
    };
    for (const auto& c : cases) {
        const auto form = Make(c.settings);
        EXPECT_EQ(form->PageCode().isHidden(), c.read.empty()) << c.settings;
        EXPECT_EQ(Read(*form, Margin(*form)), c.read) << c.settings;
    }
}

TEST_F(PageCodeFormTest, CodeReadsAsTheAddressBesideTheCardsAndGoesWithIt) {
    const auto form = Make("");
    const Screen& s = form->View();
    const QRect paneBefore = s.picright.geometry();
    EXPECT_TRUE(form->PageCode().isHidden());
    EXPECT_EQ(Read(*form, Margin(*form)), "");

    const std::string address = "http://127.0.0.1:8080/";
    form->ShowPageCode(address);
    ASSERT_FALSE(form->PageCode().isHidden());
    EXPECT_EQ(form->PageCode().address().toStdString(), address);
    EXPECT_EQ(Read(*form, Margin(*form)), address);
    EXPECT_EQ(Read(*form, form->PageCode().codeRect()), address) << "the quiet zone is its own";

    const QRect code = form->PageCode().geometry();
    const search::Places places = search::PlacesFor(form->ScreenLayout());
    for (const QWidget* w :
         {static_cast<const QWidget*>(&s.SongNP), static_cast<const QWidget*>(&s.ArtistNP),
          static_cast<const QWidget*>(&s.shpvolume), static_cast<const QWidget*>(&s.picleft),
          static_cast<const QWidget*>(&s.picright)})
        EXPECT_FALSE(code.intersects(w->geometry())) << w->objectName().toStdString();
    for (int i = 0; i < kCardCount; ++i)
        EXPECT_FALSE(code.intersects(s.SongCard[std::size_t(i)].geometry())) << i;
    EXPECT_FALSE(code.intersects(SnapToPixels(places.line)));
    EXPECT_FALSE(code.intersects(SnapToPixels(places.grid)));
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(code));
    // The panes are shortened alike and stay mirror images.
    EXPECT_LT(s.picright.geometry().height(), paneBefore.height());
    EXPECT_EQ(s.picleft.geometry().height(), s.picright.geometry().height());
    EXPECT_EQ(s.picleft.geometry().top(), paneBefore.top());

    // Off again: nothing to read, and the panes are whole.
    form->ShowPageCode("");
    EXPECT_TRUE(form->PageCode().isHidden());
    EXPECT_EQ(s.picright.geometry(), paneBefore);
    EXPECT_EQ(s.picleft.geometry().height(), paneBefore.height());
    EXPECT_EQ(Read(*form, Margin(*form)), "");
}

} // namespace
