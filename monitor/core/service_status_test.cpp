#include "service_status.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

// An empty reason stands for a processed update, and any other reason for a failed one.
Tick_Outcome Tick(long long number, std::int64_t failed, std::string reason = "") {
    Tick_Outcome tick;
    tick.Tick = number;
    tick.Processed = reason.empty();
    tick.Reason = std::move(reason);
    tick.Failed_Updates = failed;
    return tick;
}

TEST(Service_Status_Text, Names_The_Last_Update_And_The_Count) {
    Monitor m("/nowhere", [] {});
    // A default outcome has Tick 0, which is checked before anything else is read.
    EXPECT_EQ(Service_Status_Text(Tick_Outcome{}, m), "waiting for the first update");

    m.Reading.Timestamp_Seen = true;
    m.Reading.IHOUR = 14;
    m.Reading.IMIN = 5;
    m.Reading.ISEC = 3;
    m.Reading.Zone_Text = "CST";
    EXPECT_EQ(Service_Status_Text(Tick(5, 2), m), "processed, page 14:05:03 CST, 2 failed updates");
    EXPECT_EQ(Service_Status_Text(Tick(6, 1, "the last fetch brought no page"), m),
              "failed: the last fetch brought no page, 1 failed update");

    // A count a user typed over is shown as the box shows it.
    auto typed = Tick(7, 0);
    // With no number in the outcome, the box's own text is used as the count.
    typed.Failed_Updates.reset();
    m.Form.SUCCESS_Textbox.Text = "lots";
    EXPECT_EQ(Service_Status_Text(typed, m), "processed, page 14:05:03 CST, lots failed updates");
}

TEST(Service_Status_Text, Keeps_A_Reason_From_The_Page_To_One_Short_Line) {
    Monitor m("/nowhere", [] {});
    // The newline and ESC come out as \x0A and \x1B. The printable "[2J" stays as it is, so no
    // terminal command survives.
    EXPECT_EQ(Service_Status_Text(Tick(1, 3, "type mismatch: 'x\ny\x1b[2J'"), m),
              "failed: type mismatch: 'x\\x0Ay\\x1B[2J', 3 failed updates");
    // The 1000 characters are cut to 200, plus "...", plus ", 3 failed updates", which makes 221
    // characters.
    const std::string text = Service_Status_Text(Tick(1, 3, std::string(1000, 'a')), m);
    EXPECT_LT(text.size(), 300u);
    EXPECT_NE(text.find("..., 3 failed updates"), std::string::npos) << text;
}

} // namespace
} // namespace tazel
