/*
 * Builds a simulated system-conditions HTML page for any simulated time and seed, as a pure
 * function of the two. Simulated_Page floors the time to its minute and asks Simulated_Readings
 * for that minute's numbers. Those come from Uniform, which hashes the seed, a reading's own
 * Channel and an index, and from Wander, which eases between such hashed values, so any minute is
 * computed without any earlier one. Times are zoneless calendar seconds: Civil_Epoch_Seconds and
 * To_Civil convert each way through std::chrono, and Parse_Civil_Time checks strict "YYYY-MM-DD
 * HH:MM:SS" text before converting it.
 */
#include "page_simulation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tazel {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

// Rounds toward negative infinity, unlike built-in division: -7 / 60 gives q = 0 with remainder -7
// of the other sign, so the result is -1. This keeps times before 1970 in the right minute and
// day.
std::int64_t Floor_Div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Scrambles a 64-bit value so that neighbouring inputs give unrelated outputs; unsigned arithmetic
// wraps, so every input is defined.
std::uint64_t Split_Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Each reading draws from its own channel, so that changing one reading's model leaves the
// others' numbers as they were.
enum class Channel : std::uint64_t {
    // Values count up from 1 in order, so a new channel added at the end leaves every existing
    // reading's numbers alone, while one inserted in the middle shifts all later channels.
    Frequency_Slow = 1,
    Frequency_Fast,
    Frequency_Jitter,
    Excursion_Chance,
    Excursion_Size,
    Excursion_Side,
    Time_Error_Slow,
    Time_Error_Fast,
    Demand_Weather,
    Demand_Jitter,
    Reserve,
    Wind_Front,
    Wind_Gust,
    DC_E,
    DC_L,
    DC_N,
    DC_R,
    DC_S,
    Stamp_Second,
};

// Uniform in [0, 1), a pure function of its arguments.
double Uniform(std::uint64_t seed, Channel channel, std::int64_t index) {
    // Mixes the index, adds it to the scaled channel, then mixes in the seed; a negative index
    // wraps to a large unsigned value, which hashes like any other.
    std::uint64_t h =
        Split_Mix(seed ^ Split_Mix(static_cast<std::uint64_t>(channel) * 0x632BE59BD9B4E019ULL +
                                   Split_Mix(static_cast<std::uint64_t>(index))));
    // The top 53 bits scaled by 2^-53 give an exact double; the largest is (2^53 - 1) / 2^53, just
    // under 1.
    return static_cast<double>(h >> 11) * 0x1.0p-53;
}

double Signed_Uniform(std::uint64_t seed, Channel channel, std::int64_t index) {
    // Maps [0, 1) onto [-1, 1).
    return 2.0 * Uniform(seed, channel, index) - 1.0;
}

// Smooth noise in [-1, 1] that changes over about `period` minutes: random values at every
// period's start, eased between. Computing any minute needs no earlier minute, which keeps
// the readings a pure function of the minute.
double Wander(std::uint64_t seed, Channel channel, std::int64_t minute, std::int64_t period) {
    // Index of the period holding this minute; minute -1 with period 11 lands in knot -1 at f =
    // 10/11.
    std::int64_t knot = Floor_Div(minute, period);
    double f = static_cast<double>(minute - knot * period) / static_cast<double>(period);
    // Smoothstep: t runs from 0 to 1 with zero slope at both ends, so the curve has no kink at a
    // knot; f = 0.5 gives t = 0.5.
    double t = f * f * (3.0 - 2.0 * f);
    double a = Signed_Uniform(seed, channel, knot);
    double b = Signed_Uniform(seed, channel, knot + 1);
    // Equals this knot's value at its start and the next knot's value at its end, so the noise is
    // continuous across knots and stays within the range of the two values.
    return a + (b - a) * t;
}

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double x) {
    return static_cast<int>(std::lround(x));
}

// 0 at the given hour of the day, 1 twelve hours away, following a cosine.
double Daily_Swing(double hour_of_day, double low_hour) {
    // With low_hour 4, hour 4 gives cos(0) = 1 and so 0; hour 16 gives cos(pi) = -1 and so 1.
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (hour_of_day - low_hour) / 24.0);
}

struct Civil_Time {
    int Year;
    unsigned Month;
    unsigned Day;
    int Hour;
    int Minute;
    int Second;
    int Day_Of_Year; // 1-based
};

// Floor_Div keeps second_of_day within 0 to 86399 even for negative times. Epoch 0 gives
// 1970-01-01 00:00:00 with Day_Of_Year 1.
Civil_Time To_Civil(std::int64_t epoch_seconds) {
    std::int64_t day_number = Floor_Div(epoch_seconds, 86400);
    std::int64_t second_of_day = epoch_seconds - day_number * 86400;
    sys_days day{days{day_number}};
    std::chrono::year_month_day ymd{day};
    sys_days new_year{ymd.year() / std::chrono::January / 1};
    return {static_cast<int>(ymd.year()),
            static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()),
            static_cast<int>(second_of_day / 3600),
            static_cast<int>(second_of_day / 60 % 60),
            static_cast<int>(second_of_day % 60),
            static_cast<int>((day - new_year).count()) + 1};
}

int Frequency_Millihertz(std::int64_t minute, std::uint64_t seed) {
    // A governor-held wander that stays inside 59.955..60.045, so that every minute outside the
    // band 59.95..60.05 is a deliberate excursion: about three in an hour.
    double wander = 0.022 * Wander(seed, Channel::Frequency_Slow, minute, 11) +
                    0.012 * Wander(seed, Channel::Frequency_Fast, minute, 3) +
                    0.006 * Signed_Uniform(seed, Channel::Frequency_Jitter, minute);
    // The three terms together reach at most 0.040 in size, and the clamp holds the result within
    // 0.044 of 60.
    double hz = 60.0 + std::clamp(wander, -0.044, 0.044);
    // One minute in twenty is an excursion. Depth runs from 0.051 to 0.121, so the lowest
    // excursion, 59.949, already lies outside the 59.95 to 60.05 band.
    if (Uniform(seed, Channel::Excursion_Chance, minute) < 0.05) {
        double depth = 0.051 + 0.07 * Uniform(seed, Channel::Excursion_Size, minute);
        // Low-frequency events (a unit tripping) are the more common kind.
        hz = Uniform(seed, Channel::Excursion_Side, minute) < 0.7 ? 60.0 - depth : 60.0 + depth;
    }
    // 59.949 Hz becomes 59949 mHz.
    return Round(hz * 1000.0);
}

// The sign is written apart from the digits so that -500 prints "-0.500"; dividing the signed
// value would give 0 and lose the minus. 59949 prints "59.949".
void Append_Thousandths(std::string& out, int thousandths) {
    char text[32];
    int magnitude = std::abs(thousandths);
    std::snprintf(text, sizeof text, "%s%d.%03d", thousandths < 0 ? "-" : "", magnitude / 1000,
                  magnitude % 1000);
    out += text;
}

// "45,123": the demand is written with a thousands comma, as the live page does.
void Append_Grouped(std::string& out, int value) {
    // A comma goes before each digit that has a multiple of three digits from it to the end:
    // "45123" has size 5, so at i = 2 a comma comes before the '1', giving "45,123". A minus sign,
    // if any, precedes all digits.
    std::string digits = std::to_string(std::abs(value));
    if (value < 0)
        out += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
}

// Indexed by Month - 1, since months run from 1 to 12.
constexpr std::array<const char*, 12> Month_Names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Every line ends in CR LF; the server's lf fault strips each CR that comes before an LF.
constexpr std::string_view Page_Head = "<html>\r\n"
                                       "<head>\r\n"
                                       "<meta http-equiv=\"refresh\" content=\"60\">\r\n"
                                       "<title>Real-Time System Conditions</title>\r\n"
                                       "</head>\r\n"
                                       "<body>\r\n"
                                       "<table class=\"conditions\">\r\n";
constexpr std::string_view Value_Open = "<td class=\"valueClassBold\" >";
constexpr std::string_view Value_Close = "</td></tr>\r\n";

// Opens a row and its label cell but leaves the row open; the caller appends Value_Open, the value
// and Value_Close, which closes the row.
void Append_Label(std::string& out, std::string_view label) {
    out += "<tr><td class=\"label\">";
    out += label;
    out += "</td>\r\n";
}

void Append_Section(std::string& out, std::string_view title) {
    out += "<tr><th class=\"section\">";
    out += title;
    out += "</th></tr>\r\n";
}

void Append_Integer_Row(std::string& out, std::string_view label, int value) {
    Append_Label(out, label);
    out += Value_Open;
    out += std::to_string(value);
    out += Value_Close;
}

} // namespace

// Whole days since 1970-01-01 times 86400, plus the time of day, with no zone and no leap seconds;
// 1970-01-02 00:00:00 gives 86400. To_Civil reverses it.
std::int64_t Civil_Epoch_Seconds(int year, unsigned month, unsigned day, int hour, int minute,
                                 int second) {
    sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    return static_cast<std::int64_t>(date.time_since_epoch().count()) * 86400 + hour * 3600 +
           minute * 60 + second;
}

std::optional<std::int64_t> Parse_Civil_Time(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    std::string copy(text);
    // %n stores how many characters were consumed and is not counted in the six; the check against
    // the size rejects trailing text. "2013-01-04 14:01:30" gives six fields and used = 19.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &used) != 6 ||
        static_cast<std::size_t>(used) != copy.size())
        return std::nullopt;
    // Negative values are rejected here, before the unsigned casts below could wrap them.
    if (month < 1 || day < 1)
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
    // date.ok() rejects days the month lacks, such as February 30, or February 29 outside leap
    // years; second 60 is refused as well.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 ||
        second < 0)
        return std::nullopt;
    return Civil_Epoch_Seconds(year, static_cast<unsigned>(month), static_cast<unsigned>(day), hour,
                               minute, second);
}

// Floors, so simulated second -1 falls in minute -1, not minute 0.
std::int64_t Simulated_Minute(std::int64_t simulated_epoch_seconds) {
    return Floor_Div(simulated_epoch_seconds, 60);
}

// Every second of a minute gives the same readings; the civil time is taken at the minute's start.
Minute_Readings Simulated_Readings(std::int64_t minute, std::uint64_t seed) {
    Civil_Time civil = To_Civil(minute * 60);
    // Fractional hour of the day: 14:30 gives 14.5.
    double hour = civil.Hour + civil.Minute / 60.0;
    Minute_Readings r;

    r.Frequency_Millihertz = Frequency_Millihertz(minute, seed);
    // Weights 0.9 and 0.3 keep the time error within about 1200 ms either way.
    r.Time_Error_Milliseconds =
        Round(1000.0 * (0.9 * Wander(seed, Channel::Time_Error_Slow, minute, 97) +
                        0.3 * Wander(seed, Channel::Time_Error_Fast, minute, 13)));

    // Demand follows the day (lowest near 04:00, highest near 16:00) and the season (highest in
    // high summer), with weather that moves it over hours.
    double summer = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (civil.Day_Of_Year - 15) / 365.0);
    // With summer 0 and no weather or jitter, demand is 33000 MW at 04:00 and 45000 MW at 16:00;
    // at full summer, 38000 and 59000.
    double demand = 33000.0 + 5000.0 * summer +
                    (12000.0 + 9000.0 * summer) * Daily_Swing(hour, 4.0) +
                    2500.0 * Wander(seed, Channel::Demand_Weather, minute, 241) +
                    120.0 * Signed_Uniform(seed, Channel::Demand_Jitter, minute);
    r.Demand_MW = Round(demand);
    // The added reserve of 11000 plus or minus up to 4000 is always positive, so capacity stays
    // above demand.
    r.Capacity_MW =
        r.Demand_MW + Round(11000.0 + 4000.0 * Wander(seed, Channel::Reserve, minute, 360));

    // Wind comes in fronts lasting half a day or more, blows harder at night, and gusts.
    double front = 0.5 + 0.5 * Wander(seed, Channel::Wind_Front, minute, 900);
    double wind = 0.05 + 0.62 * front * front + 0.16 * (1.0 - Daily_Swing(hour, 2.0)) +
                  0.04 * Wander(seed, Channel::Wind_Gust, minute, 17);
    // The clamp keeps wind output between 200 and 20000 MW.
    r.Wind_MW = Round(20000.0 * std::clamp(wind, 0.01, 1.0));

    // Tie flows are signed, so power runs either way, up to each tie's scale.
    r.DC_E = Round(600.0 * Wander(seed, Channel::DC_E, minute, 120));
    r.DC_L = Round(150.0 * Wander(seed, Channel::DC_L, minute, 90));
    r.DC_N = Round(220.0 * Wander(seed, Channel::DC_N, minute, 150));
    r.DC_R = Round(300.0 * Wander(seed, Channel::DC_R, minute, 75));
    r.DC_S = Round(100.0 * Wander(seed, Channel::DC_S, minute, 60));

    // Uniform stays below 1, so the stamp's second is 0 to 59 and the stamp never leaves the
    // page's minute.
    r.Stamp_Second = static_cast<int>(Uniform(seed, Channel::Stamp_Second, minute) * 60.0);
    return r;
}

std::string Simulated_Page(std::int64_t simulated_epoch_seconds, std::uint64_t seed) {
    std::int64_t minute = Simulated_Minute(simulated_epoch_seconds);
    Minute_Readings r = Simulated_Readings(minute, seed);
    Civil_Time stamp = To_Civil(minute * 60 + r.Stamp_Second);

    std::string page;
    page.reserve(1600);
    page += Page_Head;

    char stamp_text[96];
    // Formats as "Last Updated Jan 04 2013 14:01:30 CST"; the zone text is fixed whatever the
    // date.
    std::snprintf(
        stamp_text, sizeof stamp_text,
        "<tr><td class=\"stamp\">Last Updated %s %02u %04d %02d:%02d:%02d CST</td></tr>\r\n",
        Month_Names[stamp.Month - 1], stamp.Day, stamp.Year, stamp.Hour, stamp.Minute,
        stamp.Second);
    page += stamp_text;

    Append_Section(page, "Frequency");
    Append_Label(page, "Current Frequency");
    page += Value_Open;
    Append_Thousandths(page, r.Frequency_Millihertz);
    page += Value_Close;
    Append_Label(page, "Instantaneous Time Error");
    page += Value_Open;
    Append_Thousandths(page, r.Time_Error_Milliseconds);
    page += Value_Close;

    Append_Section(page, "Real-Time Data");
    Append_Label(page, "Actual System Demand");
    page += Value_Open;
    Append_Grouped(page, r.Demand_MW);
    page += Value_Close;
    Append_Integer_Row(page, "Total System Capacity (not including reserves)", r.Capacity_MW);
    Append_Integer_Row(page, "Total Wind Output", r.Wind_MW);

    Append_Section(page, "DC Tie Flows");
    Append_Integer_Row(page, "DC_E (East)", r.DC_E);
    Append_Integer_Row(page, "DC_L (Laredo VFT)", r.DC_L);
    Append_Integer_Row(page, "DC_N (North)", r.DC_N);
    Append_Integer_Row(page, "DC_R (Railroad)", r.DC_R);
    Append_Integer_Row(page, "DC_S (Eagle Pass)", r.DC_S);

    // Closes the table, body and html that Page_Head opened.
    page += "</table>\r\n</body>\r\n</html>\r\n";
    return page;
}

} // namespace tazel
