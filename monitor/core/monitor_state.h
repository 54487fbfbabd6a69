// The monitor's variables that outlive a tick. Nothing of it is saved: every run starts from
// zeros and empty texts, and the first processed reading starts a logging day.
#pragma once

#include <cstdint>
#include <string>

namespace tazel {

struct Monitor_State {
    std::int32_t Min_Daily_Load = 0;
    std::int32_t Max_Daily_Load = 0;
    std::int32_t Min_Daily_Wind = 0;
    std::int32_t Max_Daily_Wind = 0;
    float Min_Daily_Wind_Percent = 0;
    float Max_Daily_Wind_Percent = 0;
    float Min_Daily_Freq = 0;
    float Max_Daily_Freq = 0;
    std::string Min_Load_Time;
    std::string Max_Load_Time;
    std::string Min_Wind_Time;
    std::string Max_Wind_Time;
    std::string Min_Wind_Percent_Time;
    std::string Max_Wind_Percent_Time;
    std::string Min_Freq_Time;
    std::string Max_Freq_Time;
    std::string Max_Wind_Tag;
    std::string Min_Freq_Tag;
    std::int16_t Minute_Old = 0;
    std::int16_t IDOM_old = 0;
    std::int16_t IDOY_old = 0;
    std::int16_t IYEAR_old = 0;
    std::int16_t Freq_Count_Saved = 0;
    std::string Month_Old;

    // A rollover that failed after its dated log was complete is retried without copying
    // again: the running log then holds only the new day's begin line, and a second copy would
    // replace the old day's log with it. Holds the dated log's name once it is in place, until
    // the new logging day starts.
    std::string Dated_Log_Written;
    // Set whenever the chronological excursion list changes, cleared when the day file is
    // written: a cut-back followed by new entries can bring the count back to
    // Freq_Count_Saved with other entries in the list.
    bool Freq_List_Changed = false;
};

} // namespace tazel
