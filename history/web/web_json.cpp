/*
 * Writes the web answers' JSON by hand into strings: the list of days, one day's full answer, the
 * live state and a range of day summaries. Every text value goes through Append_Json_String, and
 * small Append_ helpers each write one complete JSON value, joined by the callers' commas.
 * Day_Json on a History first takes a Web_Day copy and then writes from the copy alone.
 * Range_Json_Head, Append_Summary_Json and Range_Json_Tail let a range be written in pieces, and
 * Range_Json uses the same head and tail in one go.
 */
#include "web_json.h"

#include "json_text.h"
#include "number_text.h"
#include "range_buckets.h"
#include "web_readings.h"

#include <charconv>
#include <cstdio>

namespace tazel {

namespace {

// The shortest text that reads back as the same single: 59.95, not 59.950000762939453.
void Append_Number(std::string& out, float value) {
    // std::to_chars with no format or precision gives the shortest text that reads back as the
    // same float, and 32 characters hold any of them.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

void Append_Number(std::string& out, std::int64_t value) {
    out += std::to_string(value);
}

void Append_Key(std::string& out, std::string_view key) {
    Append_Json_String(out, key);
    out += ':';
}

// A missing day is written as JSON null, not as an empty string.
void Append_Day(std::string& out, const std::optional<Day_Key>& day) {
    if (day)
        Append_Json_String(out, Day_Text(*day));
    else
        out += "null";
}

// Each time is an object with its ISO 8601 text, its clock text and its zone.
void Append_Time(std::string& out, const Record_Time& time) {
    out += '{';
    Append_Key(out, "time");
    std::string iso;
    Append_Iso_8601_Time(iso, time);
    Append_Json_String(out, iso);
    out += ',';
    Append_Key(out, "clock");
    Append_Json_String(out, Clock_Text(time));
    out += ',';
    Append_Key(out, "zone");
    Append_Json_String(out, time.Zone);
    out += '}';
}

void Append_Extremes(std::string& out, std::string_view key, const Reading_Extremes& extremes) {
    Append_Key(out, key);
    out += '{';
    bool comma = false;
    // Writes "max" and then "min", each with its text as recorded, its plain form and the time it
    // was reached.
    for (auto [name, reading] :
         {std::pair{"max", &extremes.Max}, std::pair{"min", &extremes.Min}}) {
        if (comma)
            out += ',';
        comma = true;
        Append_Key(out, name);
        out += '{';
        Append_Key(out, "text");
        Append_Json_String(out, reading->Text);
        out += ',';
        // As the window shows it: "8691" for the record's "08691".
        Append_Key(out, "plain");
        Append_Json_String(out, Plain_Number(reading->Text));
        out += ',';
        Append_Key(out, "at");
        Append_Time(out, reading->At);
        out += '}';
    }
    out += '}';
}

void Append_Summary(std::string& out, const Day_Summary& s) {
    out += '{';
    Append_Key(out, "day");
    Append_Json_String(out, Day_Text(s.Day));
    // Each count is converted with braces to int64, which refuses a narrowing conversion at
    // compile time, so all five go through one Append_Number.
    for (auto [key, value] :
         {std::pair{"records", s.Records}, std::pair{"day_minutes", s.Day_Minutes},
          std::pair{"events_low", s.Events_Low}, std::pair{"events_high", s.Events_High},
          std::pair{"minutes_outside", s.Minutes_Outside}}) {
        out += ',';
        Append_Key(out, key);
        Append_Number(out, std::int64_t{value});
    }
    // A real gap, by the same rule as the window's bars: not a minute lost to a restart.
    out += ',';
    Append_Key(out, "recorded_in_part");
    out += Recorded_In_Part(s) ? "true" : "false";
    // The extremes are written only when the day has records; with none there is no reading for
    // them to show.
    if (s.Records > 0)
        for (const auto& reading : Summary_Readings) {
            out += ',';
            // The keys come from Record_Readings through Reading_Index, so the summary names each
            // reading as the latest readings and the series do.
            Append_Extremes(out, Record_Readings[Reading_Index(reading.Field)].Key,
                            s.*reading.Extremes);
        }
    out += '}';
}

// The caller decides `open`. Only Day_Json calls this, and it passes true for the last event
// alone.
void Append_Event(std::string& out, const Excursion_Event& e, bool open) {
    out += '{';
    Append_Key(out, "side");
    Append_Json_String(out, Side_Text(e.Side));
    out += ',';
    Append_Key(out, "start");
    Append_Time(out, e.First);
    out += ',';
    Append_Key(out, "end");
    Append_Time(out, e.Last);
    out += ',';
    Append_Key(out, "minutes");
    Append_Number(out, std::int64_t{e.Minutes});
    out += ',';
    Append_Key(out, "extreme_hz");
    Append_Json_String(out, e.Extreme_Text);
    out += ',';
    Append_Key(out, "extreme_at");
    Append_Time(out, e.Extreme_At);
    out += ',';
    Append_Key(out, "open");
    out += open ? "true" : "false";
    out += '}';
}

// The readings of the latest record as it wrote them, with its time.
void Append_Readings(std::string& out, const Web_Day& day) {
    out += '{';
    Append_Key(out, "time");
    Append_Time(out, day.Latest_Time);
    // Latest_Readings is in Record_Readings' order, so position i pairs key i with its text.
    for (size_t i = 0; i < Record_Readings.size(); ++i) {
        out += ',';
        Append_Key(out, Record_Readings[i].Key);
        Append_Json_String(out, day.Latest_Readings[i]);
    }
    // As the summary and the window show them: "1574" for the record's "01574".
    out += ',';
    Append_Key(out, "plain");
    out += '{';
    for (size_t i = 0; i < Record_Readings.size(); ++i) {
        if (i > 0)
            out += ',';
        Append_Key(out, Record_Readings[i].Key);
        Append_Json_String(out, Plain_Number(day.Latest_Readings[i]));
    }
    out += "}}";
}

// Generous sizes of a day's answer: the head, latest readings and summary; a minute's seconds
// and seven readings in the series; one event.
constexpr size_t Day_Json_Fixed_Bytes = 4096;
constexpr size_t Day_Json_Bytes_Per_Point = 64;
constexpr size_t Day_Json_Bytes_Per_Event = 384;

// Columns, not rows: a day is 1440 points of seven charts, and this is what the charts take.
void Append_Series(std::string& out, const Day_Series& series) {
    out += '{';
    Append_Key(out, "seconds");
    out += '[';
    // Each column is an array indexed like Seconds: seconds, then stretch_starts, then one array
    // for each stored reading.
    for (size_t i = 0; i < series.Seconds.size(); ++i) {
        if (i)
            out += ',';
        Append_Number(out, std::int64_t{series.Seconds[i]});
    }
    out += "],";
    Append_Key(out, "stretch_starts");
    out += '[';
    for (size_t i = 0; i < series.Stretch_Starts.size(); ++i) {
        if (i)
            out += ',';
        Append_Number(out, static_cast<std::int64_t>(series.Stretch_Starts[i]));
    }
    out += ']';
    for (size_t i = 0; i < Stored_Readings.size(); ++i) {
        out += ',';
        // The values are in Stored_Readings' order, a list apart from Record_Readings, so each key
        // is looked up through Reading_Index.
        Append_Key(out, Record_Readings[Reading_Index(Stored_Readings[i].Field)].Key);
        out += '[';
        bool first = true;
        for (float v : series.Values[i]) {
            if (!first)
                out += ',';
            first = false;
            Append_Number(out, v);
        }
        out += ']';
    }
    out += '}';
}

} // namespace

// Every string written in this file gets the same escaping, with Html_Safe set.
void Append_Json_String(std::string& out, std::string_view text) {
    Append_Json_Text(out, text, {.Html_Safe = true});
}

std::string Days_Json(const History& history) {
    std::string out = "{";
    Append_Key(out, "running_day");
    Append_Day(out, history.Running_Day());
    out += ',';
    Append_Key(out, "days");
    out += '[';
    const auto& days = history.Store().Days();
    // The newest day comes first, because the days are walked in reverse.
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        if (it != days.rbegin())
            out += ',';
        out += '{';
        Append_Key(out, "day");
        Append_Json_String(out, Day_Text(it->first));
        out += ',';
        Append_Key(out, "records");
        Append_Number(out, it->second.Record_Count());
        out += '}';
    }
    out += "]}";
    return out;
}

// Nothing for a day without records, as Copy_Web_Day decides. Otherwise the JSON is made from the
// copy.
std::optional<std::string> Day_Json(const History& history, Day_Key day) {
    const auto copy = Copy_Web_Day(history, day);
    if (!copy)
        return std::nullopt;
    return Day_Json(*copy);
}

std::string Day_Json(const Web_Day& day) {
    // Room for the whole answer at once: grown by doubling, a day's was copied a dozen times
    // over, and the copies with their fresh pages took twice as long as the writing.
    std::string out;
    // Example: 1440 points and 3 events reserve 4096 + 92,160 + 1,152 = 97,408 bytes.
    out.reserve(Day_Json_Fixed_Bytes + day.Series.Seconds.size() * Day_Json_Bytes_Per_Point +
                day.Events.size() * Day_Json_Bytes_Per_Event);
    out += '{';
    Append_Key(out, "day");
    Append_Json_String(out, Day_Text(day.Day));
    out += ',';
    Append_Key(out, "running");
    out += day.Running ? "true" : "false";
    out += ',';
    Append_Key(out, "previous");
    Append_Day(out, day.Previous);
    out += ',';
    Append_Key(out, "next");
    Append_Day(out, day.Next);
    out += ',';
    Append_Key(out, "records_total");
    Append_Number(out, day.Records_Total);
    out += ',';
    Append_Key(out, "latest");
    Append_Readings(out, day);
    out += ',';
    Append_Key(out, "summary");
    Append_Summary(out, day.Summary);
    out += ',';
    Append_Key(out, "events");
    out += '[';
    for (size_t i = 0; i < day.Events.size(); ++i) {
        if (i)
            out += ',';
        // Only the final event can be marked open, and only when the copy says that the last event
        // of all is still going.
        Append_Event(out, day.Events[i], day.Last_Event_Open && i + 1 == day.Events.size());
    }
    out += "],";
    Append_Key(out, "series");
    Append_Series(out, day.Series);
    out += '}';
    return out;
}

std::string Live_Json(const History& history) {
    std::string out = "{";
    Append_Key(out, "day");
    // The live day comes from Live_Day and is null when there is none.
    Append_Day(out, Live_Day(history));
    out += ',';
    Append_Key(out, "records_total");
    Append_Number(out, history.Store().Record_Count());
    out += '}';
    return out;
}

std::string Range_Json_Head(std::optional<Day_Key> from, std::optional<Day_Key> to) {
    std::string out = "{";
    Append_Key(out, "from");
    Append_Day(out, from);
    out += ',';
    Append_Key(out, "to");
    Append_Day(out, to);
    out += ',';
    Append_Key(out, "days");
    out += '[';
    return out;
}

void Append_Summary_Json(std::string& out, const Day_Summary& summary) {
    Append_Summary(out, summary);
}

std::string Range_Json(const History& history, std::optional<Day_Key> from,
                       std::optional<Day_Key> to) {
    const auto& days = history.Store().Days();
    std::string out = Range_Json_Head(from, to);
    if (!days.empty()) {
        // A missing end defaults to the first or last stored day. With no days at all the array
        // stays empty, and from and to are written as they were given.
        const Day_Key first = from.value_or(days.begin()->first);
        const Day_Key last = to.value_or(days.rbegin()->first);
        bool comma = false;
        for (const auto& summary : history.Summaries(first, last)) {
            if (comma)
                out += ',';
            comma = true;
            Append_Summary(out, summary);
        }
    }
    out += Range_Json_Tail;
    return out;
}

} // namespace tazel
