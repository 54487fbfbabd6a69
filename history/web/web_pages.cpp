/*
 * Builds the HTML frames of the live, day, range and statistics pages, and serves the script,
 * style and icon built into the program. Every page is Head, then a body tag, then Top's heading
 * and links, then the page's main part. The body's data-view, with data-day, data-from or data-to
 * where given, tells the page script what to show; the server writes no figure itself. Web_Script
 * splices the readings table into the built-in script on its first call and keeps the result in a
 * function static, as Web_Style does with the palette placed before the page's rules.
 */
#include "web_pages.h"

#include "reading_palette.h"
#include "record_readings.h"
#include "web_assets.h"
#include "web_json.h"

namespace tazel {

namespace {

// The title is escaped before it enters the page. Both scripts are deferred, so they run after the
// document is parsed and in the order listed: chart.js before web.js.
std::string Head(std::string_view title) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    out += Html_Escape(title);
    out += "</title>\n<link rel=\"icon\" type=\"image/svg+xml\" href=\"/favicon.ico\">\n"
           "<link rel=\"stylesheet\" href=\"/assets/web.css\">\n"
           "<script src=\"/assets/chart.js\" defer></script>\n"
           "<script src=\"/assets/web.js\" defer></script>\n</head>\n";
    return out;
}

// The day-links span is left empty here; the server writes no day's link into it.
std::string Top(std::string_view heading) {
    std::string out = "<header>\n<h1>";
    out += Html_Escape(heading);
    out += "</h1>\n<nav id=\"nav\"><a href=\"/\">Live</a> <a href=\"/range\">Range of days</a> "
           "<a href=\"/stats\">Statistics</a> "
           "<span id=\"day-links\"></span></nav>\n</header>\n";
    return out;
}

// The readings' boxes, the summary, the events and the charts: what the live page and a
// day's page both show.
constexpr std::string_view Day_Body = R"(<main>
<section id="latest">
<h2>Latest record</h2>
<p><span id="latest-time">-</span> <span id="latest-age"></span> <strong id="stale" hidden>STALE: no new record for over 2 minutes</strong></p>
<table class="readings"><tbody id="readings"></tbody></table>
</section>
<section id="day-summary">
<h2>Day summary</h2>
<table class="summary"><tbody id="summary"></tbody></table>
</section>
<section id="day-events">
<h2>Excursion events</h2>
<table class="events"><thead><tr><th>Side</th><th>Start</th><th>End</th><th>Minutes</th><th>Extreme Hz</th><th>At</th></tr></thead><tbody id="events"></tbody></table>
</section>
<section id="charts">
<h2>Charts</h2>
<div class="chart"><canvas id="chart-frequency" aria-label="Frequency"></canvas></div>
<p class="key" id="frequency-key"><span class="key-entry"><span class="swatch band"></span> the band, 59.95 to 60.05 Hz</span> <span class="key-entry"><span class="swatch low"></span> low excursion</span> <span class="key-entry"><span class="swatch high"></span> high excursion</span></p>
<div class="chart"><canvas id="chart-time-error" aria-label="Time error"></canvas></div>
<div class="chart"><canvas id="chart-demand" aria-label="Demand and capacity"></canvas></div>
<div class="chart"><canvas id="chart-wind" aria-label="Wind"></canvas></div>
<div class="chart"><canvas id="chart-dc" aria-label="Net DC"></canvas></div>
</section>
</main>
</body>
</html>
)";

} // namespace

// Replaces the five characters that matter to HTML and copies every other byte as it is, UTF-8
// sequences included; for example a"<b becomes a&quot;&lt;b. Both kinds of quote are escaped, so
// the result fits an attribute in either kind.
std::string Html_Escape(std::string_view text) {
    std::string out;
    // Enough for text with nothing to escape; each escaped character adds a few bytes beyond it.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Live_Page_Html() {
    std::string out = Head("Grid conditions: live");
    // No data-day: the live view is marked by data-view alone.
    out += "<body data-view=\"live\">\n";
    out += Top("Grid conditions: live");
    out += Day_Body;
    return out;
}

// The same Day_Text text serves as the title, the heading and the data-day attribute.
std::string Day_Page_Html(Day_Key day) {
    const std::string text = Day_Text(day);
    std::string out = Head("Grid conditions: " + text);
    out += "<body data-view=\"day\" data-day=\"" + Html_Escape(text) + "\">\n";
    out += Top("Grid conditions: " + text);
    out += Day_Body;
    return out;
}

// Each end that is given becomes its own attribute, and an open end writes none, so the page can
// tell a set end from an open one. Both attributes must be added before the tag is closed below.
std::string Range_Page_Html(std::optional<Day_Key> from, std::optional<Day_Key> to) {
    std::string out = Head("Grid conditions: range of days");
    out += "<body data-view=\"range\"";
    if (from)
        out += " data-from=\"" + Html_Escape(Day_Text(*from)) + "\"";
    if (to)
        out += " data-to=\"" + Html_Escape(Day_Text(*to)) + "\"";
    out += ">\n";
    out += Top("Grid conditions: range of days");
    // The date inputs start empty and the CSV links point at the addresses without a span.
    out += R"(<main>
<section>
<form id="range-form" action="/range" method="get">
<label>From <input type="date" name="from" id="range-from"></label>
<label>To <input type="date" name="to" id="range-to"></label>
<button type="submit">Show</button>
</form>
<p><a id="range-records-csv" href="/export/records.csv">Records (CSV)</a> <a id="range-events-csv" href="/export/events.csv">Events (CSV)</a></p>
<div class="chart"><canvas id="chart-range" aria-label="Minutes outside the band per day"></canvas></div>
<table class="range"><thead><tr><th>Day</th><th>Records</th><th>Of minutes</th><th>Events low</th><th>Events high</th><th>Minutes outside</th><th>Demand max MW</th><th>Wind max MW</th><th>Frequency min Hz</th><th>Frequency max Hz</th></tr></thead><tbody id="range-rows"></tbody></table>
</section>
</main>
</body>
</html>
)";
    return out;
}

// Builds its body tag the same way as the range page, with data-from and data-to only for the ends
// given.
std::string Stats_Page_Html(std::optional<Day_Key> from, std::optional<Day_Key> to) {
    std::string out = Head("Grid conditions: statistics");
    out += "<body data-view=\"stats\"";
    if (from)
        out += " data-from=\"" + Html_Escape(Day_Text(*from)) + "\"";
    if (to)
        out += " data-to=\"" + Html_Escape(Day_Text(*to)) + "\"";
    out += ">\n";
    out += Top("Grid conditions: statistics");
    // Every figure is filled by the script from /api/stats, the same JSON as --stats-json.
    out += R"(<main>
<section>
<form id="stats-form" action="/stats" method="get">
<label>From <input type="date" name="from" id="stats-from"></label>
<label>To <input type="date" name="to" id="stats-to"></label>
<button type="submit">Show</button>
</form>
<p><span id="stats-span"></span> <a id="stats-json" href="/api/stats">JSON</a></p>
</section>
<section id="stats-distribution">
<h2>Deviation from 60 Hz</h2>
<table class="summary"><tbody id="stats-summary"></tbody></table>
<h2>Percentiles</h2>
<table class="stats"><thead><tr id="stats-percentile-head"></tr></thead><tbody><tr id="stats-percentiles"></tr></tbody></table>
<div class="chart"><canvas id="chart-histogram" aria-label="Histogram of the deviation"></canvas></div>
</section>
<section id="stats-hour">
<h2>Around the hour</h2>
<div class="chart"><canvas id="chart-hour" aria-label="Mean deviation by minute of the hour"></canvas></div>
<p class="key"><span class="key-entry"><span class="swatch mean"></span> mean</span> <span class="key-entry"><span class="swatch range"></span> lowest to highest</span></p>
<h2>Hour-boundary step</h2>
<table class="stats"><thead><tr><th>Minute</th><th>Steps</th><th>Mean mHz</th><th>Standard deviation mHz</th><th>Largest mHz</th><th>At</th></tr></thead><tbody id="stats-steps"></tbody></table>
</section>
<section id="stats-heatmap-section">
<h2>Mean deviation by day and hour</h2>
<div class="heatmap-frame"><canvas id="stats-heatmap" aria-label="Mean deviation by day and hour" width="960" height="240"></canvas></div>
<p class="key"><span class="key-entry"><span class="swatch low"></span> below 60 Hz</span> <span class="key-entry"><span class="swatch high"></span> above 60 Hz</span> <span id="stats-heatmap-scale"></span></p>
</section>
<section id="stats-sustained">
<h2>Sustained excursions</h2>
<table class="stats"><thead><tr><th>Side</th><th>Start</th><th>End</th><th>Minutes</th><th>Extreme Hz</th></tr></thead><tbody id="stats-events"></tbody></table>
</section>
<section id="stats-quality">
<h2>Data quality</h2>
<h3>Gaps</h3>
<table class="stats"><thead><tr><th>First missing</th><th>Last missing</th><th>Minutes</th></tr></thead><tbody id="stats-gaps"></tbody></table>
<h3>Stuck values</h3>
<table class="stats"><thead><tr><th>First</th><th>Last</th><th>Records</th><th>mHz</th></tr></thead><tbody id="stats-stuck"></tbody></table>
<h3>Spikes</h3>
<table class="stats"><thead><tr><th>At</th><th>mHz</th><th>Before mHz</th><th>After mHz</th></tr></thead><tbody id="stats-spikes"></tbody></table>
</section>
<section id="stats-months">
<h2>By month</h2>
<table class="stats"><thead><tr><th>Month</th><th>Minutes</th><th>Mean mHz</th><th>Standard deviation mHz</th><th>Outside low</th><th>Outside high</th><th>Events low</th><th>Events high</th><th>Sustained low</th><th>Sustained high</th><th>Largest step mHz</th></tr></thead><tbody id="stats-month-rows"></tbody></table>
</section>
</main>
</body>
</html>
)";
    return out;
}

namespace {

// Where the script takes the readings' table: once, so the server knows where to write it.
constexpr std::string_view Readings_Mark = "[/* readings */]";
// Checked when compiling: the mark must be in the built-in script, and find equal to rfind means
// it is there only once. Web_Script replaces at the one place find gives, so without the mark that
// replace would have no place to go.
static_assert(Web_Script_Text.find(Readings_Mark) != std::string_view::npos &&
              Web_Script_Text.find(Readings_Mark) == Web_Script_Text.rfind(Readings_Mark));

// The table of the readings as the script takes it: [key, name, unit], one a line.
std::string Readings_Script() {
    // Every row ends in a comma, the last one too, which a JavaScript array literal accepts. Each
    // text goes through Append_Json_String, so a quote in a name or unit cannot end its string. A
    // row reads like ["key", "name", "unit"],.
    std::string out = "[\n";
    for (const auto& reading : Record_Readings) {
        out += "    [";
        Append_Json_String(out, reading.Key);
        out += ", ";
        Append_Json_String(out, reading.Name);
        out += ", ";
        Append_Json_String(out, reading.Unit);
        out += "],\n";
    }
    out += ']';
    return out;
}

} // namespace

std::string_view Web_Script() {
    // Built once, on the first call; a function-local static is initialised only once even with
    // threads, and the view returned stays valid for the rest of the program.
    static const std::string script = [] {
        std::string text(Web_Script_Text);
        text.replace(text.find(Readings_Mark), Readings_Mark.size(), Readings_Script());
        return text;
    }();
    return script;
}

// The icon needs no building and is returned as it is stored.
std::string_view Web_Icon() {
    return Web_Icon_Text;
}

std::string_view Web_Style() {
    // The palette first, from the table the window and the pictures draw with, then the page's
    // own rules, which use it.
    static const std::string style = Palette_Css() + std::string(Web_Style_Text);
    return style;
}

} // namespace tazel
