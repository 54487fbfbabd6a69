// The statistics of a span of recorded minutes: the distribution of the frequency's deviation
// from 60 Hz, its profile around the hour and the day, the sustained excursions, the data's
// quality and tables by day and by month. Whoever reads the records feeds them here one at a
// time, in time order, a day after another; every figure comes from exact whole-number sums.
#pragma once

#include "excursion_events.h"
#include "frequency_deviation.h"
#include "record_time.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tazel {

struct Stats_Options {
    int Sustained_Minutes = 5; // an excursion event at least this long is sustained
    int Gap_Minutes = 10;      // missing minutes in a row listed as a gap
    int Stuck_Records = 10;    // records in a row at one value listed as stuck
    Deviation Spike = 50 * Nanohertz_Per_Millihertz; // a minute this far from both neighbours
    size_t Largest_Steps = 10;                       // hour-boundary steps listed by size
};

// Sums of a decade's squared deviations need more than 64 bits; GCC and Clang's 128-bit
// integers hold them exactly.
__extension__ typedef __int128 Wide_Sum;

// Count, exact sum and sum of squares of deviations.
struct Moments {
    std::int64_t Count = 0;
    Wide_Sum Sum = 0;
    Wide_Sum Sum_Squares = 0;

    void Add(Deviation value) {
        ++Count;
        Sum += value;
        Sum_Squares += static_cast<Wide_Sum>(value) * value;
    }
    void Add(const Moments& other) {
        Count += other.Count;
        Sum += other.Sum;
        Sum_Squares += other.Sum_Squares;
    }
    // In millihertz; nothing without values. The standard deviation is the population's.
    std::optional<double> Mean() const;
    std::optional<double> Standard_Deviation() const;
};

// Moments with the lowest and highest value.
struct Range_Moments : Moments {
    Deviation Lowest = 0;
    Deviation Highest = 0;
    void Add(Deviation value) {
        if (Count == 0 || value < Lowest)
            Lowest = value;
        if (Count == 0 || value > Highest)
            Highest = value;
        Moments::Add(value);
    }
};

struct Value_At {
    Deviation Value = 0;
    Record_Time At;
};

struct Percentile {
    int Thousandths = 0; // of a percent: 100 is the 0.1th percentile
    Deviation Value = 0;
};
inline constexpr std::array<int, 9> Percentile_Thousandths = {100,   1000,  5000,  25000, 50000,
                                                              75000, 95000, 99000, 99900};
// Beyond these many millihertz either way (strictly).
inline constexpr std::array<int, 3> Beyond_Millihertz = {20, 50, 100};

struct Distribution {
    Moments All;
    std::optional<Value_At> Lowest; // the first minute that reached it
    std::optional<Value_At> Highest;
    std::vector<Percentile> Percentiles; // by nearest rank, empty without records
    // Millihertz bins with at least one minute, ascending: bin k holds [k, k+1) mHz.
    std::vector<std::pair<std::int64_t, std::int64_t>> Histogram;
    std::int64_t Outside_Low = 0; // by the monitor's band test
    std::int64_t Outside_High = 0;
    std::array<std::int64_t, Beyond_Millihertz.size()> Beyond{};
};

// An hour-boundary step: the mean of the boundary's minute and the two after, less the mean of
// the three minutes before. Kept as three times that, a whole number.
struct Boundary_Step {
    Record_Time At; // the boundary's minute
    Deviation Three_Times = 0;
    double Millihertz() const { return static_cast<double>(Three_Times) / 3e6; }
};

struct Boundary_Steps {
    int Minute = 0;                     // of the hour: 0, 15, 30 or 45
    Moments Steps;                      // of Three_Times
    std::vector<Boundary_Step> Largest; // by size either way, largest first, then earliest
    std::optional<double> Mean() const;
    std::optional<double> Standard_Deviation() const;
};

struct Period_Row {
    Day_Key Day; // a day's, or the first of a month
    Moments Values;
    std::int64_t Outside_Low = 0;
    std::int64_t Outside_High = 0;
    int Events_Low = 0; // excursion events that began in it
    int Events_High = 0;
    int Sustained_Low = 0;
    int Sustained_High = 0;
    std::optional<Boundary_Step> Largest_Step; // at the hour (:00)
    // Days only: the minutes of the page's day (1380 and 1500 where daylight time starts and
    // ends) and the heatmap's cells, one an hour of the clock.
    int Day_Minutes = 1440;
    std::array<std::int64_t, 24> Hour_Count{};
    std::array<std::int64_t, 24> Hour_Sum{};
};

struct Gap {
    Record_Time Start; // the first and last missing minute, in the zone of the record beside
    Record_Time End;
    std::int64_t Minutes = 0;
};

struct Stuck_Run {
    Record_Time First;
    Record_Time Last;
    std::int64_t Records = 0;
    Deviation Value = 0;
};

struct Spike {
    Record_Time At;
    Deviation Value = 0;
    Deviation Previous = 0;
    Deviation Next = 0;
    bool Above = false; // above both neighbours, or below both
};

struct Span_Stats {
    Stats_Options Options;
    Day_Key From, To;
    std::int64_t Records = 0;  // records with a readable frequency
    std::int64_t Unplaced = 0; // records whose frequency text is not a value (left out)
    std::optional<Record_Time> First, Last;
    std::int64_t Span_Minutes = 0; // the minutes of the page's days from From to To

    Distribution Values;
    std::array<Range_Moments, 60> Minute_Of_Hour;
    std::array<Boundary_Steps, 4> Steps; // at :00, :15, :30, :45
    std::array<Range_Moments, 1440> Clock_All, Clock_Weekdays, Clock_Weekends;

    std::vector<Excursion_Event> Sustained; // in time order
    std::vector<Gap> Gaps;
    std::vector<Stuck_Run> Stuck;
    std::vector<Spike> Spikes;

    std::vector<Period_Row> Days; // every day with records
    std::vector<Period_Row> Months;
};

// Takes the records of a span, in time order: by day, and within a day by minute (the order
// the record store keeps). A record whose minute is not after the last one taken is counted in
// every figure of its own, but is nobody's neighbour: gaps, steps, stuck values, spikes and
// events follow only minutes that go forward.
class Stats_Builder {
public:
    // The span's days; without them, from the first record's day to the last one's.
    explicit Stats_Builder(Stats_Options options = {}, std::optional<Day_Key> from = {},
                           std::optional<Day_Key> to = {});

    // `minute` is Minute_Key(time); `frequency` the single the monitor holds, for its band test.
    void Add(const Record_Time& time, std::int64_t minute, float frequency,
             std::string_view frequency_text);

    Span_Stats Finish() &&;

private:
    struct Recent {
        std::int64_t Minute = 0;
        Deviation Value = 0;
        Record_Time Time;
    };
    const Recent& Back(size_t i) const { return recent_[(next_ + Ring - 1 - i) % Ring]; }
    void Follow_Sequence(const Record_Time& time, std::int64_t minute, Deviation value);
    void Take_Event(const Excursion_Event& event);
    void End_Stuck();
    Period_Row& Row_Of(Day_Key day);

    static constexpr size_t Ring = 6;
    std::optional<Day_Key> from_, to_;
    Span_Stats stats_;
    Excursion_Tracker tracker_;
    // Exact whole-millihertz values counted in place, the rest by value.
    std::vector<std::int64_t> dense_;
    std::map<Deviation, std::int64_t> sparse_;
    // The last records in order of minutes, for the neighbours of gaps, steps and spikes.
    std::array<Recent, Ring> recent_;
    size_t next_ = 0;
    size_t held_ = 0;
    std::optional<std::int64_t> last_minute_;
    std::optional<int> first_offset_, last_offset_; // of the span's first and last known zone
    std::optional<Stuck_Run> stuck_;
    std::optional<Day_Key> day_;
    std::optional<int> day_first_offset_, day_last_offset_;
};

// Every figure of one span, fed from a reader's records.
std::int64_t Weekday_From_Sunday(Day_Key day); // 0 Sunday to 6 Saturday

// The time `minutes` after `time`, in its zone (seconds 0): the minutes a gap left out.
Record_Time Minutes_After(const Record_Time& time, std::int64_t minutes);

} // namespace tazel
