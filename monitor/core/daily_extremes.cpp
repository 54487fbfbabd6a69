/*
 * Keeps the day's highest and lowest demand, wind, wind share and frequency in the monitor's
 * State, each with the time stamp of the record that set it, and writes them into the form's
 * boxes. Reset_Daily_Extremes seeds each maximum at 0 and each minimum at 100000. The update
 * functions then compare the current Reading against those seeds and change State and some box
 * colours. Show_Daily_Extremes turns State into box text. Values that cannot be held are thrown as
 * Run_Time_Error, with an overflow or division-by-zero kind.
 */
#include "daily_extremes.h"

#include "numbers.h"
#include "run_time_error.h"

#include <cfloat>
#include <cmath>

namespace tazel {

namespace {

// LOAD holds a whole number read as 32 bits, but a single cannot hold every such number; the
// nearest whole value must still fit.
std::int32_t Load_To_Integer32(float load) {
    // Rounds with the current rounding mode, which is to nearest with ties to even unless changed.
    // The range check runs in double before the cast, because casting a value outside 32 bits to
    // int32 is undefined.
    double value = std::nearbyint(static_cast<double>(load));
    // These are the int32 limits. A LOAD of 2147483648.0f, the single nearest 2^31, fails.
    if (value < -2147483648.0 || value > 2147483647.0)
        throw Run_Time_Error(Failure_Kind::Overflow,
                             "demand " + Format_Single(load) + " does not fit 32 bits");
    return static_cast<std::int32_t>(value);
}

// High first, then low: a demand maximum of 50000 and minimum of 45123 give "50000 / 45123".
std::string Both(const std::string& high, const std::string& low) {
    return high + " / " + low;
}

} // namespace

// Only the four time boxes are emptied; the time strings and the wind tag in State are kept. A
// maximum that no record of the new day beats therefore shows the day before's time again once the
// boxes are next written.
void Reset_Daily_Extremes(Monitor& m) {
    auto& s = m.State;
    auto& form = m.Form;
    s.Max_Daily_Load = 0;
    s.Max_Daily_Wind = 0;
    s.Max_Daily_Wind_Percent = 0.0f;
    s.Max_Daily_Freq = 0.0f;
    // A minimum is replaced only by a strictly smaller value, so a reading of 100000 or more never
    // becomes the day's minimum.
    s.Min_Daily_Load = 100000;
    s.Min_Daily_Wind = 100000;
    s.Min_Daily_Wind_Percent = 100000.0f;
    s.Min_Daily_Freq = 100000.0f;
    form.MaxMin_Daily_Freq_Textbox.Back_Colour = Window_Background;
    form.MaxMin_Daily_Wind_Percent_Textbox.Back_Colour = Window_Background;
    form.MaxMin_DL_Time_Textbox.Text.clear();
    form.MaxMin_DW_Time_Textbox.Text.clear();
    form.MaxMin_DWP_Time_Textbox.Text.clear();
    form.MaxMin_DF_Time_Textbox.Text.clear();
}

float Wind_Percent(std::int32_t wind, float load) {
    if (load == 0.0f)
        throw Run_Time_Error(Failure_Kind::Division_By_Zero,
                             "wind share with a demand of 0 (wind " + Plain(wind) + ")");
    // The wind goes through a single first, so a wind above 2^24 may lose its last digits before
    // the division. For example, 10000 / 40000 = 0.25, which gives 25.0.
    double percent = static_cast<double>(static_cast<float>(wind)) / static_cast<double>(load);
    percent *= 100.0;
    // Catches a share that a single cannot hold, such as any wind over a demand near 1e-38.
    if (!std::isfinite(percent) || std::fabs(percent) > FLT_MAX)
        throw Run_Time_Error(Failure_Kind::Overflow, "wind share out of range");
    return static_cast<float>(percent);
}

void Update_Load_And_Wind_Extremes(Monitor& m) {
    auto& s = m.State;
    const auto& r = m.Reading;
    const std::string& now = r.Time_Stamp;
    // The comparison uses the unrounded demand, so a stored maximum of 45123, rounded from
    // 45123.4, is still replaced by a later 45123.3.
    if (static_cast<double>(r.LOAD) > s.Max_Daily_Load) {
        s.Max_Daily_Load = Load_To_Integer32(r.LOAD);
        s.Max_Load_Time = now;
    }
    if (static_cast<double>(r.LOAD) < s.Min_Daily_Load) {
        s.Min_Daily_Load = Load_To_Integer32(r.LOAD);
        s.Min_Load_Time = now;
    }
    if (r.WIND > s.Max_Daily_Wind) {
        s.Max_Daily_Wind = r.WIND;
        s.Max_Wind_Time = now;
        // Five digits with leading zeros, so 812 gives "00812". It changes only when the maximum
        // rises, so a day whose wind never passes 0 keeps the day before's tag.
        s.Max_Wind_Tag = Format_Pattern(s.Max_Daily_Wind, "00000");
    }
    if (r.WIND < s.Min_Daily_Wind) {
        s.Min_Daily_Wind = r.WIND;
        s.Min_Wind_Time = now;
    }
}

void Update_Wind_Percent_Extremes(Monitor& m) {
    auto& s = m.State;
    const auto& r = m.Reading;
    auto& form = m.Form;
    const std::string& now = r.Time_Stamp;
    // The share is shown rounded before the tests below, which use the unrounded value. 9999 /
    // 40000 = 24.9975 shows as "25.0%" but is below 25, so its box is not coloured.
    Show_Reading(form.Percent_Textbox, m.Shown.Wind_Percent,
                 Format_Pattern(static_cast<double>(r.WIND_PERCENT), "0.0") + "%");
    if (r.WIND_PERCENT > s.Max_Daily_Wind_Percent) {
        s.Max_Daily_Wind_Percent = r.WIND_PERCENT;
        s.Max_Wind_Percent_Time = now;
    }
    // Set at every record, so it overrides a click on the logo since the last one.
    form.Go_Wind_Visible = r.WIND_PERCENT > 20.0f;
    // Stays light green for the rest of the day, though the share falls again.
    if (r.WIND_PERCENT >= 25.0f)
        form.MaxMin_Daily_Wind_Percent_Textbox.Back_Colour = Light_Green;
    if (r.WIND_PERCENT < s.Min_Daily_Wind_Percent) {
        s.Min_Daily_Wind_Percent = r.WIND_PERCENT;
        s.Min_Wind_Percent_Time = now;
    }
}

void Update_Min_Daily_Freq(Monitor& m) {
    auto& s = m.State;
    const auto& r = m.Reading;
    // Only a new minimum changes the tag and the time; an equal reading keeps the first.
    if (r.FREQ < s.Min_Daily_Freq) {
        s.Min_Daily_Freq = r.FREQ;
        // The single's exact value times 100, rounded down: 59.92 is held just below it.
        s.Min_Freq_Tag =
            Format_Pattern(std::floor(static_cast<double>(s.Min_Daily_Freq) * 100.0), "0000");
        s.Min_Freq_Time = r.Time_Stamp;
    }
    // Both singles, so a reading of exactly 59.9 counts.
    if (r.FREQ <= 59.9f)
        m.Form.MaxMin_Daily_Freq_Textbox.Back_Colour = Light_Red;
}

void Update_Max_Daily_Freq(Monitor& m) {
    auto& s = m.State;
    const auto& r = m.Reading;
    if (r.FREQ > s.Max_Daily_Freq) {
        s.Max_Daily_Freq = r.FREQ;
        s.Max_Freq_Time = r.Time_Stamp;
    }
}

// The frequency is written with three decimals and the share with one. Demand and wind are written
// as whole numbers.
void Show_Daily_Extremes(Monitor& m) {
    const auto& s = m.State;
    auto& form = m.Form;
    form.MaxMin_Daily_Load_Textbox.Text = Both(Plain(s.Max_Daily_Load), Plain(s.Min_Daily_Load));
    form.MaxMin_Daily_Wind_Textbox.Text = Both(Plain(s.Max_Daily_Wind), Plain(s.Min_Daily_Wind));
    form.MaxMin_Daily_Wind_Percent_Textbox.Text =
        Both(Format_Pattern(static_cast<double>(s.Max_Daily_Wind_Percent), "0.0"),
             Format_Pattern(static_cast<double>(s.Min_Daily_Wind_Percent), "0.0"));
    form.MaxMin_Daily_Freq_Textbox.Text =
        Both(Format_Pattern(static_cast<double>(s.Max_Daily_Freq), "0.000"),
             Format_Pattern(static_cast<double>(s.Min_Daily_Freq), "0.000"));
    form.MaxMin_DL_Time_Textbox.Text = Both(s.Max_Load_Time, s.Min_Load_Time);
    form.MaxMin_DW_Time_Textbox.Text = Both(s.Max_Wind_Time, s.Min_Wind_Time);
    form.MaxMin_DWP_Time_Textbox.Text = Both(s.Max_Wind_Percent_Time, s.Min_Wind_Percent_Time);
    form.MaxMin_DF_Time_Textbox.Text = Both(s.Max_Freq_Time, s.Min_Freq_Time);
}

} // namespace tazel
