/*
 * Builds the JSON text of one Span_Stats in a fixed key order: span, options, distribution, hour,
 * day, sustained and quality, then the day and month rows. A small streaming writer appends each
 * token to one string and places the commas from a stack of first-item flags. Each helper writes
 * one nested section through that writer. Where nothing was counted, values come out as null
 * instead of zero: a share with no whole, an hour or minute without records, a missing extreme.
 */
#include "stats_json.h"

#include "json_text.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tazel {

namespace {

// Writes JSON text straight into a string as it goes: ten years hold hundreds of thousands of
// listed minutes, and a document tree of them would take several times the text's memory.
class Json_Writer {
public:
    // Keeps a reference to the caller's string and appends every token to it, so that string must
    // outlive the writer.
    explicit Json_Writer(std::string& out) : out_(out) {}

    void Begin_Object() { Open('{'); }
    void End_Object() { Close('}'); }
    void Begin_Array() { Open('['); }
    void End_Array() { Close(']'); }
    // A key writes its quoted name and the colon, then sets after_key_ so the value that follows
    // gets no comma of its own.
    void Key(std::string_view key) {
        Separate();
        Append_String(key);
        out_ += ':';
        after_key_ = true;
    }
    void Null() { Raw("null"); }
    void Integer(std::int64_t value) {
        Separate();
        // 24 bytes hold the longest int64, which is 20 characters with its minus sign.
        char text[24];
        out_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
    }
    // The shortest text that reads back as the same double.
    void Number(double value) {
        Separate();
        char text[32];
        out_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
    }
    // An empty optional becomes null, so a missing mean never shows as zero.
    void Number(const std::optional<double>& value) { value ? Number(*value) : Null(); }
    // A deviation in millihertz: a whole number when it is one, else its exact decimal.
    void Millihertz(Deviation value) {
        Separate();
        out_ += Millihertz_Text(value);
    }
    void String(std::string_view text) {
        Separate();
        Append_String(text);
    }
    // Chooses the output at compile time. double and optional<double> go through Number, any
    // integral type is widened to int64, and any other type, such as std::string or
    // std::string_view, is written as a quoted string.
    template <typename Value> void Field(std::string_view key, const Value& value) {
        Key(key);
        if constexpr (std::is_same_v<Value, std::optional<double>> || std::is_same_v<Value, double>)
            Number(value);
        else if constexpr (std::is_integral_v<Value>)
            Integer(static_cast<std::int64_t>(value));
        else
            String(value);
    }

private:
    // Runs before every key and value. Right after a key it writes nothing. Otherwise the
    // innermost container's flag tells whether this is its first item, and each later item gets a
    // comma before it. In {"a":1,"b":2}, Key("a") clears the fresh flag, Integer(1) follows a key,
    // and Key("b") finds the flag false and writes the comma.
    void Separate() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back())
                out_ += ',';
            first_.back() = false;
        }
    }
    void Raw(std::string_view text) {
        Separate();
        out_ += text;
    }
    // A container is itself a value, so it is separated like one before its bracket, then it
    // pushes a true flag for its own first item.
    void Open(char c) {
        Separate();
        out_ += c;
        first_.push_back(true);
    }
    // Closing writes no comma and pops the innermost flag, so each End call must match the Begin
    // call at the same level.
    void Close(char c) {
        out_ += c;
        first_.pop_back();
    }
    // Zone and reading texts are the log's bytes: json_text.h's rule keeps them JSON.
    void Append_String(std::string_view text) { Append_Json_Text(out_, text); }

    std::string& out_;
    // One flag per open container, true until that container has received its first item.
    std::vector<bool> first_;
    // Set by Key and cleared by the next Separate, which belongs to that key's value.
    bool after_key_ = false;
};

// The first seven characters of the day text: "2013-01-04" gives "2013-01".
std::string Month_Text(Day_Key day) {
    return Day_Text(day).substr(0, 7);
}

// Writes part over whole as a fraction, or null when whole is zero or less, so an empty span gives
// null instead of dividing by zero. For example, 2 recorded minutes of 1440 give about 0.00139.
void Share(Json_Writer& w, std::string_view key, std::int64_t part, std::int64_t whole) {
    w.Key(key);
    if (whole > 0)
        w.Number(static_cast<double>(part) / static_cast<double>(whole));
    else
        w.Null();
}

void Step(Json_Writer& w, const Boundary_Step& step) {
    w.Begin_Object();
    w.Field("at", Iso_8601_Time(step.At));
    w.Field("step_mhz", step.Millihertz());
    w.End_Object();
}

// Writes the clock array as two parallel arrays, count and mean_mhz, each with all 1440 entries in
// array order, so an index in one matches the same index in the other.
void Profile(Json_Writer& w, std::string_view key, const std::array<Range_Moments, 1440>& clock) {
    w.Key(key);
    w.Begin_Object();
    w.Key("count");
    w.Begin_Array();
    for (const auto& m : clock)
        w.Integer(m.Count);
    w.End_Array();
    w.Key("mean_mhz");
    w.Begin_Array();
    for (const auto& m : clock)
        w.Number(m.Mean());
    w.End_Array();
    w.End_Object();
}

// The day flag picks the key: "day" with the full date for daily rows, or "month" with year and
// month for monthly rows, both taken from row.Day.
void Row(Json_Writer& w, const Period_Row& row, bool day) {
    w.Begin_Object();
    if (day)
        w.Field("day", Day_Text(row.Day));
    else
        w.Field("month", Month_Text(row.Day));
    w.Field("records", row.Values.Count);
    w.Field("mean_mhz", row.Values.Mean());
    w.Field("std_mhz", row.Values.Standard_Deviation());
    w.Field("outside_low", row.Outside_Low);
    w.Field("outside_high", row.Outside_High);
    w.Field("events_low", row.Events_Low);
    w.Field("events_high", row.Events_High);
    w.Field("sustained_low", row.Sustained_Low);
    w.Field("sustained_high", row.Sustained_High);
    // largest_step is null when the period has no step, as the test expects of its one month.
    w.Key("largest_step");
    if (row.Largest_Step)
        Step(w, *row.Largest_Step);
    else
        w.Null();
    w.End_Object();
}

void Optional_Time(Json_Writer& w, std::string_view key, const std::optional<Record_Time>& t) {
    w.Key(key);
    if (t)
        w.String(Iso_8601_Time(*t));
    else
        w.Null();
}

void Distribution_Json(Json_Writer& w, const Distribution& d) {
    w.Begin_Object();
    w.Field("count", d.All.Count);
    w.Field("mean_mhz", d.All.Mean());
    w.Field("std_mhz", d.All.Standard_Deviation());
    // Lowest and highest share one body by looping over name and pointer pairs; an empty optional
    // writes null in place of the object.
    for (const auto& [key, value] : {std::pair{"lowest", &d.Lowest}, {"highest", &d.Highest}}) {
        w.Key(key);
        if (!*value) {
            w.Null();
            continue;
        }
        w.Begin_Object();
        w.Key("mhz");
        w.Millihertz((*value)->Value);
        w.Field("at", Iso_8601_Time((*value)->At));
        w.End_Object();
    }
    w.Key("percentiles");
    w.Begin_Array();
    for (const auto& p : d.Percentiles) {
        w.Begin_Object();
        // Thousandths divided by 1000: a Thousandths of 100 is written as 0.1, as the test expects
        // of the first percentile.
        w.Field("percent", p.Thousandths / 1000.0);
        w.Key("mhz");
        w.Millihertz(p.Value);
        w.End_Object();
    }
    w.End_Array();
    w.Key("histogram");
    w.Begin_Array();
    // Each histogram bin is a two-item array of bin and count, such as [-12,1].
    for (const auto& [bin, count] : d.Histogram) {
        w.Begin_Array();
        w.Integer(bin);
        w.Integer(count);
        w.End_Array();
    }
    w.End_Array();
    w.Key("outside_band");
    w.Begin_Object();
    w.Field("low", d.Outside_Low);
    w.Field("high", d.Outside_High);
    Share(w, "low_share", d.Outside_Low, d.All.Count);
    Share(w, "high_share", d.Outside_High, d.All.Count);
    w.End_Object();
    w.Key("beyond");
    w.Begin_Array();
    // d.Beyond is read with the same index, so it needs an entry for each threshold in
    // Beyond_Millihertz. Each share is taken over the whole distribution's count.
    for (size_t i = 0; i < Beyond_Millihertz.size(); ++i) {
        w.Begin_Object();
        w.Field("mhz", Beyond_Millihertz[i]);
        w.Field("count", d.Beyond[i]);
        Share(w, "share", d.Beyond[i], d.All.Count);
        w.End_Object();
    }
    w.End_Array();
    w.End_Object();
}

void Hour_Json(Json_Writer& w, const Span_Stats& s) {
    w.Begin_Object();
    w.Key("minutes");
    w.Begin_Array();
    for (size_t m = 0; m < s.Minute_Of_Hour.size(); ++m) {
        const auto& r = s.Minute_Of_Hour[m];
        w.Begin_Object();
        w.Field("minute", m);
        w.Field("count", r.Count);
        w.Field("mean_mhz", r.Mean());
        w.Key("lowest_mhz");
        // Lowest and highest are written only for a minute that has records, so a minute without
        // records shows null for both.
        r.Count ? w.Millihertz(r.Lowest) : w.Null();
        w.Key("highest_mhz");
        r.Count ? w.Millihertz(r.Highest) : w.Null();
        w.End_Object();
    }
    w.End_Array();
    w.Key("steps");
    w.Begin_Array();
    for (const auto& b : s.Steps) {
        w.Begin_Object();
        w.Field("minute", b.Minute);
        w.Field("count", b.Steps.Count);
        w.Field("mean_mhz", b.Mean());
        w.Field("std_mhz", b.Standard_Deviation());
        w.Key("largest");
        w.Begin_Array();
        for (const auto& step : b.Largest)
            Step(w, step);
        w.End_Array();
        w.End_Object();
    }
    w.End_Array();
    w.End_Object();
}

void Day_Json(Json_Writer& w, const Span_Stats& s) {
    w.Begin_Object();
    Profile(w, "all", s.Clock_All);
    Profile(w, "weekdays", s.Clock_Weekdays);
    Profile(w, "weekends", s.Clock_Weekends);
    w.Key("heatmap");
    w.Begin_Array();
    for (const auto& row : s.Days) {
        w.Begin_Object();
        w.Field("day", Day_Text(row.Day));
        w.Key("mean_mhz");
        w.Begin_Array();
        // Each hour's mean is its sum divided by its count and then by Nanohertz_Per_Millihertz,
        // so it is written in millihertz. Readings of -12 and 12.5 mHz in hour 14 give 0.25, and
        // hours without records are null.
        for (size_t h = 0; h < 24; ++h)
            if (row.Hour_Count[h])
                w.Number(static_cast<double>(row.Hour_Sum[h]) / row.Hour_Count[h] /
                         Nanohertz_Per_Millihertz);
            else
                w.Null();
        w.End_Array();
        w.End_Object();
    }
    w.End_Array();
    w.End_Object();
}

void Sustained_Json(Json_Writer& w, const Span_Stats& s) {
    w.Begin_Object();
    w.Field("minimum_minutes", s.Options.Sustained_Minutes);
    w.Key("by_month");
    w.Begin_Array();
    for (const auto& m : s.Months) {
        w.Begin_Object();
        w.Field("month", Month_Text(m.Day));
        w.Field("low", m.Sustained_Low);
        w.Field("high", m.Sustained_High);
        w.End_Object();
    }
    w.End_Array();
    w.Key("events");
    w.Begin_Array();
    for (const auto& e : s.Sustained) {
        w.Begin_Object();
        w.Field("side", Side_Text(e.Side));
        w.Field("start", Iso_8601_Time(e.First));
        w.Field("end", Iso_8601_Time(e.Last));
        w.Field("minutes", e.Minutes);
        w.Field("extreme_hz", e.Extreme_Text);
        w.Field("extreme_at", Iso_8601_Time(e.Extreme_At));
        w.End_Object();
    }
    w.End_Array();
    w.End_Object();
}

void Quality_Json(Json_Writer& w, const Span_Stats& s) {
    w.Begin_Object();
    w.Field("recorded_minutes", s.Records);
    w.Field("span_minutes", s.Span_Minutes);
    Share(w, "recorded_share", s.Records, s.Span_Minutes);
    w.Key("gaps");
    w.Begin_Array();
    for (const auto& g : s.Gaps) {
        w.Begin_Object();
        w.Field("start", Iso_8601_Time(g.Start));
        w.Field("end", Iso_8601_Time(g.End));
        w.Field("minutes", g.Minutes);
        w.End_Object();
    }
    w.End_Array();
    w.Key("stuck");
    w.Begin_Array();
    for (const auto& r : s.Stuck) {
        w.Begin_Object();
        w.Field("start", Iso_8601_Time(r.First));
        w.Field("end", Iso_8601_Time(r.Last));
        w.Field("records", r.Records);
        w.Key("mhz");
        w.Millihertz(r.Value);
        w.End_Object();
    }
    w.End_Array();
    w.Key("spikes");
    w.Begin_Array();
    for (const auto& p : s.Spikes) {
        w.Begin_Object();
        w.Field("at", Iso_8601_Time(p.At));
        w.Key("mhz");
        w.Millihertz(p.Value);
        w.Key("previous_mhz");
        w.Millihertz(p.Previous);
        w.Key("next_mhz");
        w.Millihertz(p.Next);
        w.Field("side", std::string_view(p.Above ? "high" : "low"));
        w.End_Object();
    }
    w.End_Array();
    w.End_Object();
}

} // namespace

std::string Stats_Json(const Span_Stats& s) {
    std::string out;
    // One mebibyte is reserved up front so the text grows with few reallocations.
    out.reserve(1 << 20);
    Json_Writer w(out);
    w.Begin_Object();
    w.Field("format", std::string_view(Stats_Json_Format));

    w.Key("span");
    w.Begin_Object();
    // The dates are written only when a record was seen or the span has minutes. Otherwise both
    // are null, as the empty-span test checks.
    const bool has_span = s.First || s.Span_Minutes > 0;
    w.Key("from");
    has_span ? w.String(Day_Text(s.From)) : w.Null();
    w.Key("to");
    has_span ? w.String(Day_Text(s.To)) : w.Null();
    w.Field("minutes", s.Span_Minutes);
    w.Field("records", s.Records);
    w.Field("unreadable", s.Unplaced);
    Optional_Time(w, "first", s.First);
    Optional_Time(w, "last", s.Last);
    w.End_Object();

    w.Key("options");
    w.Begin_Object();
    w.Field("sustained_minutes", s.Options.Sustained_Minutes);
    w.Field("gap_minutes", s.Options.Gap_Minutes);
    w.Field("stuck_records", s.Options.Stuck_Records);
    w.Key("spike_mhz");
    w.Millihertz(s.Options.Spike);
    w.End_Object();

    w.Key("distribution");
    Distribution_Json(w, s.Values);
    w.Key("hour");
    Hour_Json(w, s);
    w.Key("day");
    Day_Json(w, s);
    w.Key("sustained");
    Sustained_Json(w, s);
    w.Key("quality");
    Quality_Json(w, s);

    w.Key("days");
    w.Begin_Array();
    for (const auto& row : s.Days)
        Row(w, row, true);
    w.End_Array();
    w.Key("months");
    w.Begin_Array();
    for (const auto& row : s.Months)
        Row(w, row, false);
    w.End_Array();
    w.End_Object();
    // A closing newline ends the text, so output written to standard output ends its line.
    out += '\n';
    return out;
}

} // namespace tazel
