#include "service_status.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Service_Status_Text, Names_The_Last_Update_And_The_Count) {
    Monitor m("/nowhere", [] {});
    EXPECT_EQ(Service_Status_Text(m, 0), "waiting for the first update");

    m.Form.SUCCESS_Textbox.Text = "2";
    m.Reading.Timestamp_Seen = true;
    m.Reading.IHOUR = 14;
    m.Reading.IMIN = 5;
    m.Reading.ISEC = 3;
    m.Reading.Zone_Text = "CST";
    EXPECT_EQ(Service_Status_Text(m, 5), "processed, page 14:05:03 CST, 2 failed updates");

    m.Form.SUCCESS_Textbox.Text = "1";
    m.Form.Failure_Reason = "the last fetch brought no page";
    EXPECT_EQ(Service_Status_Text(m, 6), "failed: the last fetch brought no page, 1 failed update");
}

TEST(Service_Status_Text, Keeps_A_Reason_From_The_Page_To_One_Short_Line) {
    Monitor m("/nowhere", [] {});
    m.Form.SUCCESS_Textbox.Text = "3";
    m.Form.Failure_Reason = "type mismatch: 'x\ny\x1b[2J'";
    EXPECT_EQ(Service_Status_Text(m, 1),
              "failed: type mismatch: 'x\\x0Ay\\x1B[2J', 3 failed updates");
    m.Form.Failure_Reason = std::string(1000, 'a');
    const std::string text = Service_Status_Text(m, 1);
    EXPECT_LT(text.size(), 300u);
    EXPECT_NE(text.find("..., 3 failed updates"), std::string::npos) << text;
}

} // namespace
} // namespace tazel
