/*
 * Tests how alerts become tray messages. Each alert must get the icon for its news and the fixed
 * 10 s timeout, and the built-in icon must load. An alert repeated at once must be refused, while
 * another alert in between lets it through. The Show checks hold with or without a tray, because
 * the repeat check runs before the icon is used.
 */
#include "tray_alerts.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Tray_Alerts, BalloonsTimeOutWithTheIconOfTheirNews) {
    const std::pair<Alert, QSystemTrayIcon::MessageIcon> cases[] = {
        {{"Grid frequency below the band", "59.940 Hz at 14:05 CST"}, QSystemTrayIcon::Warning},
        {{"Updates failing", "10 updates in a row have failed"}, QSystemTrayIcon::Warning},
        {{"Updates processed again", "after 10 failed in a row", true},
         QSystemTrayIcon::Information},
    };
    for (const auto& [alert, icon] : cases) {
        const Balloon balloon = Balloon_For(alert);
        EXPECT_EQ(balloon.Icon, icon) << alert.Title;
        EXPECT_EQ(balloon.Timeout_Ms, 10000) << alert.Title;
        EXPECT_EQ(balloon.Title.toStdString(), alert.Title);
    }
}

TEST(Tray_Alerts, TheProgramsOwnIconAndNoStackOfTheSameAlert) {
    const QIcon icon = Program_Icon();
    ASSERT_FALSE(icon.isNull()) << "the icon is built into the program";
    EXPECT_FALSE(icon.pixmap(32, 32).isNull());

    QWidget window;
    Tray_Alerts tray(window);
    const Alert low{"Grid frequency below the band", "59.940 Hz at 14:05 CST"};
    EXPECT_TRUE(tray.Show(low));
    // Repeated at once, well inside the 10 s timeout.
    EXPECT_FALSE(tray.Show(low)) << "still on the screen";
    EXPECT_TRUE(tray.Show({"Updates processed again", "after 10 failed in a row", true}));
    EXPECT_TRUE(tray.Show(low)) << "another alert came between";
}

} // namespace
} // namespace tazel
