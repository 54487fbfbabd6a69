// Pages in the layout the monitor reads, with any reading or the timestamp replaced: tests
// build the page that shows exactly the case they are about.
#pragma once

#include <cstdio>
#include <string>

namespace tazel::testing {

struct Page_Values {
    std::string Stamp = "Jan 04 2013 14:05:30 CST"; // what follows "Last Updated "
    std::string Freq = "59.998";
    std::string Time_Error = "-0.012";
    std::string Load = "45,123";
    std::string Capacity = "61234";
    std::string Wind = "9876";
    std::string DC_E = "-12";
    std::string DC_L = "0";
    std::string DC_N = "35";
    std::string DC_R = "0";
    std::string DC_S = "-5";
};

// The page of 14:MM:30 on the default day, for runs of consecutive minutes.
inline Page_Values At_Minute(int minute, std::string freq = "59.998") {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "Jan 04 2013 14:%02d:30 CST", minute);
    Page_Values values;
    values.Stamp = stamp;
    values.Freq = std::move(freq);
    return values;
}

// With the default values this is byte for byte testing/fixtures/sample_page.html.
inline std::string Page(const Page_Values& v = {}) {
    auto row = [](const std::string& label, const std::string& value) {
        return "<tr><td class=\"label\">" + label + "</td>\r\n<td class=\"valueClassBold\" >" +
               value + "</td></tr>\r\n";
    };
    std::string page = "<html>\r\n<head>\r\n<meta http-equiv=\"refresh\" content=\"60\">\r\n"
                       "<title>Real-Time System Conditions</title>\r\n</head>\r\n<body>\r\n"
                       "<table class=\"conditions\">\r\n";
    page += "<tr><td class=\"stamp\">Last Updated " + v.Stamp + "</td></tr>\r\n";
    page += "<tr><th class=\"section\">Frequency</th></tr>\r\n";
    page += row("Current Frequency", v.Freq);
    page += row("Instantaneous Time Error", v.Time_Error);
    page += "<tr><th class=\"section\">Real-Time Data</th></tr>\r\n";
    page += row("Actual System Demand", v.Load);
    page += row("Total System Capacity (not including reserves)", v.Capacity);
    page += row("Total Wind Output", v.Wind);
    page += "<tr><th class=\"section\">DC Tie Flows</th></tr>\r\n";
    page += row("DC_E (East)", v.DC_E);
    page += row("DC_L (Laredo VFT)", v.DC_L);
    page += row("DC_N (North)", v.DC_N);
    page += row("DC_R (Railroad)", v.DC_R);
    page += row("DC_S (Eagle Pass)", v.DC_S);
    page += "</table>\r\n</body>\r\n</html>\r\n";
    return page;
}

} // namespace tazel::testing
