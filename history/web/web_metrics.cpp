#include "web_metrics.h"

#include "web_readings.h"

#include <charconv>

namespace tazel {

namespace {

void Append_Value(std::string& out, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

void Append_Header(std::string& out, std::string_view name, std::string_view type,
                   std::string_view help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void Append_Sample(std::string& out, std::string_view name, std::string_view label_name,
                   std::string_view label_value, double value) {
    out += name;
    if (!label_name.empty()) {
        out += '{';
        out += label_name;
        out += "=\"";
        out += label_value;
        out += "\"}";
    }
    out += ' ';
    Append_Value(out, value);
    out += '\n';
}

} // namespace

std::string Metrics_Text(const History& history) {
    std::string out;
    out.reserve(4096);
    const Record_Store& store = history.Store();

    // As every exporter gives it: which build answers, whatever the logs hold.
    Append_Header(out, "tazel_morvish_build_info", "gauge",
                  "The program's version, as a label; always 1.");
    Append_Sample(out, "tazel_morvish_build_info", "version", TAZEL_VERSION, 1);

    // Without a record there is no reading to give: a missing series is how Prometheus says
    // so, where a 0 would be taken for a reading.
    if (const auto latest = Find_Latest_Record(history)) {
        const Day_Records& day = *latest->Day;
        const Stored_Record& r = *latest->Record;
        std::string_view last_name;
        for (const auto& reading : Web_Readings) {
            if (reading.Metric_Name != last_name)
                Append_Header(out, reading.Metric_Name, "gauge", reading.Help);
            last_name = reading.Metric_Name;
            Append_Sample(out, reading.Metric_Name, reading.Metric_Label.empty() ? "" : "tie",
                          reading.Metric_Label,
                          Reading_Value(store.Field_Text(day, r, reading.Field)) *
                              reading.Metric_Scale);
        }
        const Record_Time time = store.Time_Of(day, r);
        Append_Header(out, "tazel_morvish_record_timestamp_seconds", "gauge",
                      "Page time of the latest record as a Unix time (a zone the page names "
                      "without a known offset counts as UTC).");
        Append_Sample(out, "tazel_morvish_record_timestamp_seconds", "", "",
                      static_cast<double>(Minute_Key(time) * 60 + time.Second));

        const Day_Summary summary = history.Summary(day.Day);
        Append_Header(out, "tazel_morvish_day_records", "gauge",
                      "Records of the latest record's page day.");
        Append_Sample(out, "tazel_morvish_day_records", "", "", summary.Records);
        Append_Header(out, "tazel_morvish_day_outside_band_seconds", "gauge",
                      "Recorded minutes of the latest record's page day whose frequency is "
                      "outside 59.95-60.05 Hz, in seconds.");
        Append_Sample(out, "tazel_morvish_day_outside_band_seconds", "", "",
                      summary.Minutes_Outside * 60.0);
        Append_Header(out, "tazel_morvish_day_excursion_events", "gauge",
                      "Excursion events that show on the latest record's page day, by side.");
        Append_Sample(out, "tazel_morvish_day_excursion_events", "side", "low", summary.Events_Low);
        Append_Sample(out, "tazel_morvish_day_excursion_events", "side", "high",
                      summary.Events_High);
    }

    Append_Header(out, "tazel_morvish_records_read_total", "counter",
                  "Distinct minute records read from the logs.");
    Append_Sample(out, "tazel_morvish_records_read_total", "", "",
                  static_cast<double>(store.Record_Count()));
    Append_Header(out, "tazel_morvish_lines_skipped_total", "counter",
                  "Log lines skipped as not whole records.");
    Append_Sample(out, "tazel_morvish_lines_skipped_total", "", "",
                  static_cast<double>(history.Lines_Skipped()));
    return out;
}

} // namespace tazel
