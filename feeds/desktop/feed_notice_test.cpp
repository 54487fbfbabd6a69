/*
 * Checks Show_Feed_Notice with an empty list and with one problem. The empty list must add no
 * message box. The problem must give a visible, non-modal box named Feed_Notice over the shown
 * window, carrying the problem's text.
 */
#include "feed_notice.h"

#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Feed_Notice, SaysOnceWithoutWaitingAndOnlyWhenAFeedWasTurnedOff) {
    QWidget quiet;
    Show_Feed_Notice(quiet, {});
    EXPECT_FALSE(quiet.findChild<QMessageBox*>());

    QWidget window;
    window.show();
    Show_Feed_Notice(window, {"Tazel_Morvish_Settings.ini: [mqtt] port: 0 is not a port; MQTT "
                              "publishing stays off"});
    auto* notice = window.findChild<QMessageBox*>("Feed_Notice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->isModal()) << "the monitor's ticks go on";
    EXPECT_TRUE(notice->text().contains("[mqtt] port: 0 is not a port"));
}

} // namespace
} // namespace tazel
