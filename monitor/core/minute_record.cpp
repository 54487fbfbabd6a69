#include "minute_record.h"

#include "daily_extremes.h"
#include "day_of_year.h"
#include "day_rollover.h"
#include "excursions.h"
#include "numbers.h"
#include "run_time_error.h"

namespace tazel {

namespace {

// The minute is read once more from the timestamp text: its fifth field.
std::int16_t Read_Record_Minute(const std::string& reading_text) {
    size_t comma = std::string::npos;
    size_t start = 0;
    for (int k = 0; k < 5; ++k) {
        comma = reading_text.find(',', start);
        if (comma == std::string::npos)
            throw Run_Time_Error(Failure_Kind::Invalid_Call, "the timestamp has no minute field");
        if (k < 4)
            start = comma + 1;
    }
    return To_Integer16(std::string_view(reading_text).substr(start, comma - start));
}

std::string Two_Digits(int value) {
    return Format_Pattern(value, "00");
}

// Twenty fields, each as its pattern writes it, joined by commas.
std::string Log_Record(const Page_Reading& r, std::int16_t dc_net) {
    std::string record;
    record.reserve(96);
    record += Format_Pattern(r.IYEAR, "0000");
    record += ',' + Format_Pattern(r.IDOY, "000");
    record += ',' + Two_Digits(r.IMONTH);
    record += ',' + Two_Digits(r.IDOM);
    record += ',' + Two_Digits(r.IHOUR);
    record += ',' + Two_Digits(r.IMIN);
    record += ',' + Two_Digits(r.ISEC);
    record += ',' + r.Zone_Text;
    record += ',' + Format_Pattern(static_cast<double>(r.FREQ), "00.000");
    record += ',' + Format_Pattern(static_cast<double>(r.TIME_ERROR), "0.000");
    record += ',' + Format_Pattern(static_cast<double>(r.LOAD), "00000");
    record += ',' + Format_Pattern(static_cast<double>(r.CAPACITY), "00000");
    record += ',' + Format_Pattern(r.WIND, "00000");
    record += ',' + Format_Pattern(static_cast<double>(r.WIND_PERCENT), "00.0");
    for (std::int16_t dc : {r.DC_E, r.DC_L, r.DC_N, r.DC_R, r.DC_S})
        record += ',' + Plain(dc);
    record += ',' + Plain(dc_net);
    return record;
}

} // namespace

void Minute_Step(Monitor& m) {
    auto& r = m.Reading;
    auto& s = m.State;
    auto& form = m.Form;

    r.Record_Minute = Read_Record_Minute(r.Reading_Text);
    r.IDOY = Day_of_Year(r.IYEAR, r.IMONTH, r.IDOM);
    Day_Change_Step(m);
    form.Minute_Old_Textbox.Text = Plain(s.Minute_Old);
    if (r.Record_Minute == s.Minute_Old)
        return;

    // The minute's extremes, wind share and excursion, in the order the monitor has always taken
    // them: a failure part way (a demand of 0 divides by zero) keeps what came before it, and the
    // same minute is taken again at the next tick.
    r.Time_Stamp = Two_Digits(r.IHOUR) + ":" + Two_Digits(r.IMIN);
    Update_Load_And_Wind_Extremes(m);
    r.WIND_PERCENT = Wind_Percent(r.WIND, r.LOAD);
    Update_Wind_Percent_Extremes(m);
    Update_Min_Daily_Freq(m);
    Check_Excursion(m);
    Update_Max_Daily_Freq(m);
    Show_Daily_Extremes(m);

    // Summed left to right in 16 bits: a partial sum out of range fails even when the total
    // would fit.
    const std::int16_t DC_NET = Add16(Add16(Add16(Add16(r.DC_E, r.DC_L), r.DC_N), r.DC_R), r.DC_S);
    Show_Reading(form.DC_Textbox, m.Shown.DC_Net, Plain(DC_NET));

    const std::string record = Log_Record(r, DC_NET);
    form.Windconds_Save_Listbox.Add_Item(record);
    form.Windconds_Save_Listbox.List_Index =
        static_cast<int>(form.Windconds_Save_Listbox.Items.size()) - 1;
    m.Log.Write_Line(record);
    ++m.Written.Records;
    m.Outcome.Record_Written = true;
    m.Outcome.Record = record;
    r.Log_Record = record;
    s.Minute_Old = r.Record_Minute;
    form.Day_Time_Textbox.Text = Plain(r.IYEAR) + "-" + Two_Digits(r.IMONTH) + "-" +
                                 Two_Digits(r.IDOM) + ", " + r.Time_Stamp +
                                 ", DOY=" + Format_Pattern(r.IDOY, "000");
    Trim_Excursion_Lists(m);
}

} // namespace tazel
