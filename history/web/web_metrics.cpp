/*
 * Builds the /metrics answer in Prometheus' text format from a History. Build info always comes
 * first. Only when Find_Latest_Record finds a record come a gauge for each entry of
 * Record_Readings, the record's time and the summary of that record's own day. The store's record
 * count and the lines skipped always close the answer, so a scrape of empty logs still shows both
 * counters. Each header is written once for a run of entries with the same metric name, so such
 * entries must sit next to one another in Record_Readings.
 */
#include "web_metrics.h"

#include "metrics_text.h"
#include "web_readings.h"

namespace tazel {

std::string Metrics_Text(const History& history) {
    std::string out;
    // Only a starting size; the string grows past it if the readings need more.
    out.reserve(4096);
    const Record_Store& store = history.Store();

    // As every exporter gives it: which build answers, whatever the logs hold.
    Append_Metric_Header(out, "tazel_morvish_build_info", "gauge",
                         "The program's version, as a label; always 1.");
    Append_Metric_Sample(out, "tazel_morvish_build_info", "version", TAZEL_VERSION, 1);

    // Without a record there is no reading to give: a missing series is how Prometheus says
    // so, where a 0 would be taken for a reading.
    if (const auto latest = Find_Latest_Record(history)) {
        const Day_Records& day = *latest->Day;
        const Stored_Record& r = *latest->Record;
        std::string_view last_name;
        // Entries sharing a metric name differ by their tie label. A header goes out only when the
        // name changes from the entry before, so a name that came back later in the table would
        // get a second header.
        for (const auto& reading : Record_Readings) {
            if (reading.Metric_Name != last_name)
                Append_Metric_Header(out, reading.Metric_Name, "gauge", reading.Metric_Help);
            last_name = reading.Metric_Name;
            // The field's text is turned into a number by Reading_Value, then multiplied by
            // Metric_Scale to reach the metric's unit. An empty Tie gives an unlabelled sample,
            // with no label name either.
            Append_Metric_Sample(
                out, reading.Metric_Name, reading.Tie.empty() ? "" : "tie", reading.Tie,
                Reading_Value(store.Field_Text(day, r, reading.Field)) * reading.Metric_Scale);
        }
        const Record_Time time = store.Time_Of(day, r);
        Append_Metric_Header(out, "tazel_morvish_record_timestamp_seconds", "gauge",
                             "Page time of the latest record as a Unix time (a zone the page names "
                             "without a known offset counts as UTC).");
        // Minute_Key times 60, plus the record's own second, is the value the help text calls a
        // Unix time.
        Append_Metric_Sample(out, "tazel_morvish_record_timestamp_seconds", "", "",
                             static_cast<double>(Minute_Key(time) * 60 + time.Second));

        // The day of the latest record, which need not be the day the scrape happens on.
        const Day_Summary summary = history.Summary(day.Day);
        Append_Metric_Header(out, "tazel_morvish_day_records", "gauge",
                             "Records of the latest record's page day.");
        Append_Metric_Sample(out, "tazel_morvish_day_records", "", "", summary.Records);
        Append_Metric_Header(out, "tazel_morvish_day_outside_band_seconds", "gauge",
                             "Recorded minutes of the latest record's page day whose frequency is "
                             "outside 59.95-60.05 Hz, in seconds.");
        Append_Metric_Sample(out, "tazel_morvish_day_outside_band_seconds", "", "",
                             summary.Minutes_Outside * 60.0);
        Append_Metric_Header(
            out, "tazel_morvish_day_excursion_events", "gauge",
            "Excursion events that show on the latest record's page day, by side.");
        // Both sides are written even when they are zero, so the side label only ever takes low
        // and high and its series stay the same.
        Append_Metric_Sample(out, "tazel_morvish_day_excursion_events", "side", "low",
                             summary.Events_Low);
        Append_Metric_Sample(out, "tazel_morvish_day_excursion_events", "side", "high",
                             summary.Events_High);
    }

    Append_Metric_Header(out, "tazel_morvish_records_read_total", "counter",
                         "Distinct minute records read from the logs.");
    // Written whether or not a record was found, so these counters are present in every answer.
    Append_Metric_Sample(out, "tazel_morvish_records_read_total", "", "",
                         static_cast<double>(store.Record_Count()));
    Append_Metric_Header(out, "tazel_morvish_lines_skipped_total", "counter",
                         "Log lines skipped as not whole records.");
    Append_Metric_Sample(out, "tazel_morvish_lines_skipped_total", "", "",
                         static_cast<double>(history.Lines_Skipped()));
    return out;
}

} // namespace tazel
