#include "stats_json.h"

#include <nlohmann/json.hpp>

namespace tazel {

namespace {

using Json = nlohmann::ordered_json;

// A deviation in millihertz: a whole number when it is one, else its exact decimal.
Json Millihertz(Deviation value) {
    if (value % Nanohertz_Per_Millihertz == 0)
        return value / Nanohertz_Per_Millihertz;
    return static_cast<double>(value) / Nanohertz_Per_Millihertz;
}

Json Optional(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json Share(std::int64_t part, std::int64_t whole) {
    return whole > 0 ? Json(static_cast<double>(part) / static_cast<double>(whole)) : Json(nullptr);
}

std::string Month_Text(Day_Key day) {
    return Day_Text(day).substr(0, 7);
}

Json Step_Json(const Boundary_Step& step) {
    return Json{{"at", Iso_8601_Time(step.At)}, {"step_mhz", step.Millihertz()}};
}

Json Profile_Json(const std::array<Range_Moments, 1440>& clock) {
    Json count = Json::array(), mean = Json::array();
    for (const auto& m : clock) {
        count.push_back(m.Count);
        mean.push_back(Optional(m.Mean()));
    }
    return Json{{"count", std::move(count)}, {"mean_mhz", std::move(mean)}};
}

Json Row_Json(const Period_Row& row, bool day) {
    Json out;
    if (day)
        out["day"] = Day_Text(row.Day);
    else
        out["month"] = Month_Text(row.Day);
    out["records"] = row.Values.Count;
    out["mean_mhz"] = Optional(row.Values.Mean());
    out["std_mhz"] = Optional(row.Values.Standard_Deviation());
    out["outside_low"] = row.Outside_Low;
    out["outside_high"] = row.Outside_High;
    out["events_low"] = row.Events_Low;
    out["events_high"] = row.Events_High;
    out["sustained_low"] = row.Sustained_Low;
    out["sustained_high"] = row.Sustained_High;
    out["largest_step"] = row.Largest_Step ? Step_Json(*row.Largest_Step) : Json(nullptr);
    return out;
}

} // namespace

std::string Stats_Json(const Span_Stats& s) {
    Json out;
    out["format"] = Stats_Json_Format;
    const bool has_span = s.First || s.Span_Minutes > 0;
    out["span"] = {
        {"from", has_span ? Json(Day_Text(s.From)) : Json(nullptr)},
        {"to", has_span ? Json(Day_Text(s.To)) : Json(nullptr)},
        {"minutes", s.Span_Minutes},
        {"records", s.Records},
        {"unreadable", s.Unplaced},
        {"first", s.First ? Json(Iso_8601_Time(*s.First)) : Json(nullptr)},
        {"last", s.Last ? Json(Iso_8601_Time(*s.Last)) : Json(nullptr)},
    };
    out["options"] = {{"sustained_minutes", s.Options.Sustained_Minutes},
                      {"gap_minutes", s.Options.Gap_Minutes},
                      {"stuck_records", s.Options.Stuck_Records},
                      {"spike_mhz", Millihertz(s.Options.Spike)}};

    const Distribution& d = s.Values;
    Json distribution;
    distribution["count"] = d.All.Count;
    distribution["mean_mhz"] = Optional(d.All.Mean());
    distribution["std_mhz"] = Optional(d.All.Standard_Deviation());
    auto at = [](const std::optional<Value_At>& v) {
        return v ? Json{{"mhz", Millihertz(v->Value)}, {"at", Iso_8601_Time(v->At)}}
                 : Json(nullptr);
    };
    distribution["lowest"] = at(d.Lowest);
    distribution["highest"] = at(d.Highest);
    Json percentiles = Json::array();
    for (const auto& p : d.Percentiles)
        percentiles.push_back({{"percent", p.Thousandths / 1000.0}, {"mhz", Millihertz(p.Value)}});
    distribution["percentiles"] = std::move(percentiles);
    Json histogram = Json::array();
    for (const auto& [bin, count] : d.Histogram)
        histogram.push_back(Json::array({bin, count}));
    distribution["histogram"] = std::move(histogram);
    distribution["outside_band"] = {{"low", d.Outside_Low},
                                    {"high", d.Outside_High},
                                    {"low_share", Share(d.Outside_Low, d.All.Count)},
                                    {"high_share", Share(d.Outside_High, d.All.Count)}};
    Json beyond = Json::array();
    for (size_t i = 0; i < Beyond_Millihertz.size(); ++i)
        beyond.push_back({{"mhz", Beyond_Millihertz[i]},
                          {"count", d.Beyond[i]},
                          {"share", Share(d.Beyond[i], d.All.Count)}});
    distribution["beyond"] = std::move(beyond);
    out["distribution"] = std::move(distribution);

    Json minutes = Json::array();
    for (size_t m = 0; m < s.Minute_Of_Hour.size(); ++m) {
        const auto& r = s.Minute_Of_Hour[m];
        minutes.push_back({{"minute", m},
                           {"count", r.Count},
                           {"mean_mhz", Optional(r.Mean())},
                           {"lowest_mhz", r.Count ? Millihertz(r.Lowest) : Json(nullptr)},
                           {"highest_mhz", r.Count ? Millihertz(r.Highest) : Json(nullptr)}});
    }
    Json steps = Json::array();
    for (const auto& b : s.Steps) {
        Json largest = Json::array();
        for (const auto& step : b.Largest)
            largest.push_back(Step_Json(step));
        steps.push_back({{"minute", b.Minute},
                         {"count", b.Steps.Count},
                         {"mean_mhz", Optional(b.Mean())},
                         {"std_mhz", Optional(b.Standard_Deviation())},
                         {"largest", std::move(largest)}});
    }
    out["hour"] = {{"minutes", std::move(minutes)}, {"steps", std::move(steps)}};

    Json heatmap = Json::array();
    for (const auto& row : s.Days) {
        Json means = Json::array();
        for (size_t h = 0; h < 24; ++h)
            means.push_back(row.Hour_Count[h] ? Json(static_cast<double>(row.Hour_Sum[h]) /
                                                     row.Hour_Count[h] / Nanohertz_Per_Millihertz)
                                              : Json(nullptr));
        heatmap.push_back({{"day", Day_Text(row.Day)}, {"mean_mhz", std::move(means)}});
    }
    out["day"] = {{"all", Profile_Json(s.Clock_All)},
                  {"weekdays", Profile_Json(s.Clock_Weekdays)},
                  {"weekends", Profile_Json(s.Clock_Weekends)},
                  {"heatmap", std::move(heatmap)}};

    Json events = Json::array();
    for (const auto& e : s.Sustained)
        events.push_back({{"side", Side_Text(e.Side)},
                          {"start", Iso_8601_Time(e.First)},
                          {"end", Iso_8601_Time(e.Last)},
                          {"minutes", e.Minutes},
                          {"extreme_hz", e.Extreme_Text},
                          {"extreme_at", Iso_8601_Time(e.Extreme_At)}});
    Json by_month = Json::array();
    for (const auto& m : s.Months)
        by_month.push_back(
            {{"month", Month_Text(m.Day)}, {"low", m.Sustained_Low}, {"high", m.Sustained_High}});
    out["sustained"] = {{"minimum_minutes", s.Options.Sustained_Minutes},
                        {"by_month", std::move(by_month)},
                        {"events", std::move(events)}};

    Json gaps = Json::array();
    for (const auto& g : s.Gaps)
        gaps.push_back({{"start", Iso_8601_Time(g.Start)},
                        {"end", Iso_8601_Time(g.End)},
                        {"minutes", g.Minutes}});
    Json stuck = Json::array();
    for (const auto& r : s.Stuck)
        stuck.push_back({{"start", Iso_8601_Time(r.First)},
                         {"end", Iso_8601_Time(r.Last)},
                         {"records", r.Records},
                         {"mhz", Millihertz(r.Value)}});
    Json spikes = Json::array();
    for (const auto& p : s.Spikes)
        spikes.push_back({{"at", Iso_8601_Time(p.At)},
                          {"mhz", Millihertz(p.Value)},
                          {"previous_mhz", Millihertz(p.Previous)},
                          {"next_mhz", Millihertz(p.Next)},
                          {"side", p.Above ? "high" : "low"}});
    out["quality"] = {{"recorded_minutes", s.Records},
                      {"span_minutes", s.Span_Minutes},
                      {"recorded_share", Share(s.Records, s.Span_Minutes)},
                      {"gaps", std::move(gaps)},
                      {"stuck", std::move(stuck)},
                      {"spikes", std::move(spikes)}};

    Json days = Json::array();
    for (const auto& row : s.Days)
        days.push_back(Row_Json(row, true));
    Json months = Json::array();
    for (const auto& row : s.Months)
        months.push_back(Row_Json(row, false));
    out["days"] = std::move(days);
    out["months"] = std::move(months);
    // Zone and reading texts are the log's bytes: any that are not UTF-8 are replaced, not refused.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

} // namespace tazel
