/*
 * Checks Read_Web_Target against three tables: targets it must accept, with the page and days they
 * give; targets it must refuse, with their status; and refusals whose exact reason is fixed. Each
 * case runs in a loop under SCOPED_TRACE or with the target streamed, so a failure names its
 * target.
 */
#include "web_request.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Web_Request, Reads_Every_Address_With_Its_Days) {
    struct Case {
        std::string_view Target;
        Web_Page Page;
        // An empty text stands for an unset day.
        std::string_view Day, From, To; // empty: none
    } cases[] = {
        {"/", Web_Page::Live, "", "", ""},
        {"/day/2014-01-02", Web_Page::Day, "2014-01-02", "", ""},
        {"/api/day/2012-02-29", Web_Page::Api_Day, "2012-02-29", "", ""},
        {"/api/days", Web_Page::Api_Days, "", "", ""},
        {"/range", Web_Page::Range, "", "", ""},
        {"/range?from=2014-01-01&to=2014-01-31", Web_Page::Range, "", "2014-01-01", "2014-01-31"},
        {"/export/records.csv?to=2014-01-31", Web_Page::Records_Csv, "", "", "2014-01-31"},
        {"/export/events.csv?from=2014-01-01", Web_Page::Events_Csv, "", "2014-01-01", ""},
        // An empty date field of the range form.
        {"/api/range?from=&to=2014-01-02", Web_Page::Api_Range, "", "", "2014-01-02"},
        {"/metrics", Web_Page::Metrics, "", "", ""},
        {"/stats?from=2014-01-01&to=2014-12-31", Web_Page::Stats, "", "2014-01-01", "2014-12-31"},
        {"/api/stats", Web_Page::Api_Stats, "", "", ""},
        {"/api/stats?to=2014-01-02", Web_Page::Api_Stats, "", "", "2014-01-02"},
        {"/stats?utm_source=mail&from=2014-01-01", Web_Page::Stats, "", "2014-01-01", ""},
        {"/assets/chart.js", Web_Page::Asset_Chart_Library, "", "", ""},
        {"/favicon.ico", Web_Page::Favicon, "", "", ""},
        // The pages a person opens leave a parameter they do not know unread.
        {"/?x=1", Web_Page::Live, "", "", ""},
        {"/day/2014-01-02?x=1", Web_Page::Day, "2014-01-02", "", ""},
        {"/range?day=2014-01-01", Web_Page::Range, "", "", ""},
        {"/range?from", Web_Page::Range, "", "", ""},
        {"/range?from=2014-01-01&", Web_Page::Range, "", "2014-01-01", ""},
        {"/range?utm_source=mail&to=2014-01-31", Web_Page::Range, "", "", "2014-01-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        const auto read = Read_Web_Target(c.Target);
        // The streamed reason is evaluated only when the assertion fails, which is when the
        // variant holds the error, so the get finds it; ASSERT stops the whole test at the first
        // refused target.
        ASSERT_TRUE(std::holds_alternative<Web_Route>(read))
            << std::get<Web_Route_Error>(read).Reason;
        const auto& route = std::get<Web_Route>(read);
        EXPECT_EQ(route.Page, c.Page);
        // An unset day becomes an empty string and so matches an empty expectation; a set day is
        // compared through Day_Text.
        auto text = [](const std::optional<Day_Key>& day) {
            return day ? Day_Text(*day) : std::string();
        };
        EXPECT_EQ(text(route.Day), c.Day);
        EXPECT_EQ(text(route.From), c.From);
        EXPECT_EQ(text(route.To), c.To);
    }
}

TEST(Web_Request, Refuses_Malformed_Targets_And_Knows_No_Files) {
    struct Case {
        std::string Target;
        int Status;
    } cases[] = {
        // Traversal in each spelling a server might decode or join.
        {"/../etc/passwd", 400},
        {"/assets/../../etc/passwd", 400},
        {"/assets/%2e%2e/%2e%2e/etc/passwd", 400},
        {"/assets/..%2fweb.js", 400},
        {"/assets/%252e%252e/x", 400},
        {"/assets\\..\\..\\etc\\passwd", 400},
        {"//etc/passwd", 400},
        {"/day/2014-01-02/../../x", 400},
        {"/day/..%00", 400},
        {"http://example.invalid/", 400},
        {"*", 400},
        {"", 400},
        {"/etc/passwd", 404},
        {"/assets/web.js.bak", 404},
        {"/Tazel_System_Conditions_Output.txt", 404},
        // Dates: malformed, out of range, not a calendar day.
        {"/day/2014-1-2", 400},
        {"/day/2014-02-30", 400},
        {"/day/2014-13-01", 400},
        {"/day/0000-01-01", 400},
        {"/day/20140-01-01", 400},
        {"/api/day/", 400},
        {"/api/day/2014-01-02?x=1", 400},
        // Parameters: unknown, repeated, without value, reversed span, on an address without.
        // The addresses programs ask stay strict: a typing error there is told.
        {"/range?from=2014-01-02&to=2014-01-01", 400},
        {"/range?from=2014-01-01&from=2014-01-02", 400},
        {"/range?from=2014-02-30", 400},
        {"/api/range?day=2014-01-01", 400},
        {"/api/range?from", 400},
        {"/api/stats?from=2014-01-01&x=1", 400},
        {"/api/stats?to=2014-01-01&to=2014-01-02", 400},
        {"/api/stats?from=2014-01-02&to=2014-01-01", 400},
        {"/api/stats?from=2014-13-01", 400},
        {"/api/stats/", 404},
        {"/export/events.csv?from=2014-01-01&", 400},
        {"/metrics?x=1", 400},
        {"/export/records.csv?from=2014-01-01%26to", 400},
        {"/range?" + std::string(300, 'a'), 414},
        {"/range?" +
             [] {
                 // Forty "to=&" give 7 + 160 = 167 characters, under the 256 limit, so this
                 // reaches the span reading and is refused at the second "to=" as given twice,
                 // with 400 rather than 414.
                 std::string many;
                 for (int i = 0; i < 40; ++i)
                     many += "to=&";
                 return many;
             }(),
         400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        const auto read = Read_Web_Target(c.Target);
        // Every case must come back as an error; one read as a route stops the test here.
        ASSERT_TRUE(std::holds_alternative<Web_Route_Error>(read));
        const auto& error = std::get<Web_Route_Error>(read);
        EXPECT_EQ(error.Status, c.Status);
        // Reasons must be non-empty and a single line, as the error type asks.
        EXPECT_FALSE(error.Reason.empty());
        EXPECT_EQ(error.Reason.find('\n'), std::string::npos);
    }
}

// A date's form naming no calendar day is told apart from another form, and a span bound's reason
// starts with the bound's name.
TEST(Web_Request, A_Day_Refused_Says_Why) {
    struct Case {
        std::string_view Target, Reason;
    } cases[] = {
        {"/day/2014-02-30", "no such day: 2014-02-30"},
        {"/api/day/2014-13-01", "no such day: 2014-13-01"},
        {"/day/2014-1-2", "not a day as YYYY-MM-DD"},
        {"/day/today", "not a day as YYYY-MM-DD"},
        {"/range?from=2013-02-29", "from: no such day: 2013-02-29"},
        {"/api/range?to=2014/01/01", "to: not a day as YYYY-MM-DD"},
    };
    // Exact reasons, not just statuses: "2014/01/01" fails the form at its '/' in place of '-',
    // while "2013-02-29" has the form but names no day.
    for (const auto& c : cases) {
        const auto read = Read_Web_Target(c.Target);
        ASSERT_TRUE(std::holds_alternative<Web_Route_Error>(read)) << c.Target;
        EXPECT_EQ(std::get<Web_Route_Error>(read).Reason, c.Reason) << c.Target;
    }
}

} // namespace
} // namespace tazel
