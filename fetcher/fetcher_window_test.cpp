// The fetcher's window makes its controls only when it is first painted: whenever that is, before
// the fetch or after it, the window shows what it would have shown with them made at the start.
#include "exchange_files.h"
#include "fetcher_window.h"
#include "testing/temp_dir.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace tazel::fetcher {
namespace {

constexpr const char* Url = "http://127.0.0.1:9/page.html";

struct Fetched_Window {
    testing::Temp_Dir dir;
    Form1 form{dir.Path(), [](const std::string&) { return std::string("<page>\r\n"); }};

    // Shown (or not) while the fetch runs, then shown as a user would restore it, and painted.
    QImage Run(bool shown_during_fetch) {
        Write_Url_File(dir.Path(), Url);
        if (shown_during_fetch) {
            form.show();
            QApplication::processEvents();
            EXPECT_NE(form.SUCCESS_Textbox, nullptr) << "a painted window has its controls";
        } else {
            EXPECT_EQ(form.SUCCESS_Textbox, nullptr) << "controls made before a paint";
        }
        EXPECT_EQ(QApplication::exec(), 0) << "the fetch did not bring the page";
        // Restored and brought to the front, as a user looking at it would.
        form.showNormal();
        form.activateWindow();
        QApplication::processEvents();
        return form.grab().toImage();
    }
};

TEST(Fetcher_Window, ShowsTheSameWhenPaintedBeforeOrAfterTheFetch) {
    // One after the other: each window's timer starts with it.
    Fetched_Window before;
    const QImage painted_before = before.Run(true);
    Fetched_Window after;
    const QImage painted_after = after.Run(false);
    ASSERT_NE(after.form.SUCCESS_Textbox, nullptr);
    EXPECT_EQ(painted_after, painted_before);

    const auto& form = after.form;
    EXPECT_EQ(form.Morvish_URL_Textbox->text().toStdString(), Url);
    EXPECT_EQ(form.SUCCESS_Textbox->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_EQ(form.Label2->text(), "URL");
    EXPECT_TRUE(form.Label2->font().bold());
    EXPECT_TRUE(form.Morvish_URL_Textbox->hasFocus());
    // The status box is painted green in the very first paint after the fetch.
    const QPoint centre = form.SUCCESS_Textbox->geometry().center();
    EXPECT_EQ(painted_after.pixelColor(centre * painted_after.devicePixelRatio()),
              QColor(0, 255, 0));
}

} // namespace
} // namespace tazel::fetcher

int main(int argc, char** argv) {
    // No test puts a window on the screen of whoever runs it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A text cursor that blinks would make two paints of one window differ by when they came.
    QApplication::setCursorFlashTime(0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
