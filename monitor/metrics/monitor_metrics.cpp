/*
 * Turns each tick's outcome into the monitor's Prometheus exposition. After_Tick updates the
 * counters, times and notice flags once per tick, and Set_Fetch_Duration sets the fetch time. Text
 * renders all of it as one string for the server to publish. The two row tables fix the labels and
 * the order of the samples, and their positions index failed_ and notices_, so a class or kind
 * reaches the output only through its row.
 */
#include "monitor_metrics.h"

#include "metrics_text.h"
#include "record_time.h"

namespace tazel {

namespace {

struct Failure_Row {
    Failure_Class Class;
    std::string_view Label;
};

// In the order of the enumeration, None left out.
constexpr std::array<Failure_Row, 5> Failure_Rows{{
    {Failure_Class::No_Page, "no_page"},
    {Failure_Class::Fetch_Failed, "fetch_failed"},
    {Failure_Class::Page_Unreadable, "page_unreadable"},
    {Failure_Class::Labels_Missing, "labels_missing"},
    {Failure_Class::Other, "other"},
}};

struct Notice_Row {
    Notice_Kind Kind;
    std::string_view Label;
};

constexpr std::array<Notice_Row, 3> Notice_Rows{{
    {Notice_Kind::Stale_Source, "stale_source"},
    {Notice_Kind::Labels_Missing, "labels_missing"},
    {Notice_Kind::Implausible_Reading, "implausible_reading"},
}};

// Gives the row position of a class, which is also its slot in failed_, by a linear scan over the
// five rows.
int Failure_Index(Failure_Class failure) {
    for (size_t i = 0; i < Failure_Rows.size(); ++i)
        if (Failure_Rows[i].Class == failure)
            return static_cast<int>(i);
    return static_cast<int>(Failure_Rows.size()) - 1; // a failure without a class is "other"
}

} // namespace

std::string_view Failure_Class_Label(Failure_Class failure) {
    return Failure_Rows[Failure_Index(failure)].Label;
}

// Checks that the stamp was seen and that every field is in range before the narrowing casts, so
// each uint8_t receives a value that fits.
std::optional<double> Page_Unix_Time(const Page_Reading& reading) {
    if (!reading.Timestamp_Seen || !Is_Calendar_Date(reading.IYEAR, reading.IMONTH, reading.IDOM) ||
        reading.IHOUR < 0 || reading.IHOUR > 23 || reading.IMIN < 0 || reading.IMIN > 59 ||
        reading.ISEC < 0 || reading.ISEC > 59)
        return std::nullopt;
    Record_Time time;
    time.Year = reading.IYEAR;
    time.Month = static_cast<std::uint8_t>(reading.IMONTH);
    time.Day = static_cast<std::uint8_t>(reading.IDOM);
    time.Hour = static_cast<std::uint8_t>(reading.IHOUR);
    time.Minute = static_cast<std::uint8_t>(reading.IMIN);
    time.Second = static_cast<std::uint8_t>(reading.ISEC);
    time.Zone = reading.Zone_Text;
    // Minute_Key counts whole minutes, so multiplying by 60 and adding the second gives seconds: a
    // key of 22622166 with second 30 gives 1357329990.
    return static_cast<double>(Minute_Key(time) * 60 + time.Second);
}

void Monitor_Metrics::After_Tick(const Tick_Outcome& tick, const Page_Reading& reading,
                                 const Page_Health& health, double now) {
    // Set on every call, processed or failed, so it follows the last tick that returned.
    last_update_ = now;
    if (tick.Processed) {
        ++processed_;
        last_processed_ = now;
    } else {
        // A tick that was not processed is counted under its class; one whose class is None lands
        // in the last row, "other".
        ++failed_[Failure_Index(tick.Failure)];
    }
    // A failed update may still have read the page's time; one that read none leaves the last
    // known time standing, which is what an alert on the page's age wants.
    if (const auto page_time = Page_Unix_Time(reading))
        page_time_ = page_time;
    // The flags are replaced from health on each call rather than accumulated, so a kind reads 0
    // as soon as health stops holding it in force.
    for (size_t i = 0; i < Notice_Rows.size(); ++i)
        notices_[i] = health.In_Force(Notice_Rows[i].Kind);
}

// Writes the series in a fixed order. Counters and notice samples appear for every row, even at 0,
// while each time or duration series, header included, appears only once its value is set.
std::string Monitor_Metrics::Text() const {
    std::string out;
    out.reserve(2048);
    Append_Metric_Header(out, "tazel_morvish_build_info", "gauge",
                         "The program's version, as a label; always 1.");
    out += "tazel_morvish_build_info{version=\"";
    out += version_;
    out += "\"} 1\n";

    Append_Metric_Header(out, "tazel_morvish_monitor_updates_processed_total", "counter",
                         "Updates of the monitor processed since it started.");
    Append_Metric_Sample(out, "tazel_morvish_monitor_updates_processed_total", "", "",
                         static_cast<double>(processed_));
    Append_Metric_Header(out, "tazel_morvish_monitor_updates_failed_total", "counter",
                         "Updates of the monitor that failed since it started, by the class of the "
                         "reason.");
    // Failure_Rows and failed_ both have five entries, so row i's count is failed_[i].
    for (size_t i = 0; i < Failure_Rows.size(); ++i)
        Append_Metric_Sample(out, "tazel_morvish_monitor_updates_failed_total", "reason",
                             Failure_Rows[i].Label, static_cast<double>(failed_[i]));

    if (last_update_) {
        Append_Metric_Header(out, "tazel_morvish_monitor_last_update_timestamp_seconds", "gauge",
                             "Unix time the last update ended, processed or failed.");
        Append_Metric_Sample(out, "tazel_morvish_monitor_last_update_timestamp_seconds", "", "",
                             *last_update_);
    }
    if (last_processed_) {
        Append_Metric_Header(out, "tazel_morvish_monitor_last_processed_timestamp_seconds", "gauge",
                             "Unix time the last processed update ended.");
        Append_Metric_Sample(out, "tazel_morvish_monitor_last_processed_timestamp_seconds", "", "",
                             *last_processed_);
    }
    if (page_time_) {
        Append_Metric_Header(
            out, "tazel_morvish_monitor_page_timestamp_seconds", "gauge",
            "The page's Last Updated time as last read, as a Unix time (a zone the "
            "page names without a known offset counts as UTC).");
        Append_Metric_Sample(out, "tazel_morvish_monitor_page_timestamp_seconds", "", "",
                             *page_time_);
    }
    if (fetch_duration_) {
        Append_Metric_Header(
            out, "tazel_morvish_monitor_fetch_duration_seconds", "gauge",
            "Seconds the fetcher that finished last ran, from its start to its end.");
        Append_Metric_Sample(out, "tazel_morvish_monitor_fetch_duration_seconds", "", "",
                             *fetch_duration_);
    }

    Append_Metric_Header(out, "tazel_morvish_monitor_notice", "gauge",
                         "1 while the page-health notice of the kind is in force, else 0.");
    for (size_t i = 0; i < Notice_Rows.size(); ++i)
        Append_Metric_Sample(out, "tazel_morvish_monitor_notice", "kind", Notice_Rows[i].Label,
                             notices_[i] ? 1 : 0);
    return out;
}

} // namespace tazel
