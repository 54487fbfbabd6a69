// The monitor's variables that outlive a tick. Nothing of it is saved: every run starts from
// zeros and empty texts, and the first processed reading starts a logging day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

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

// The fields by name, in one table that everything showing the state walks (the replay tool
// prints them in this order).
using State_Member =
    std::variant<std::int32_t Monitor_State::*, std::int16_t Monitor_State::*,
                 float Monitor_State::*, std::string Monitor_State::*, bool Monitor_State::*>;

struct State_Field {
    std::string_view Name;
    State_Member Member;
};

#define TAZEL_STATE_FIELD(name)                                                                    \
    State_Field {                                                                                  \
#name, &Monitor_State::name                                                                \
    }
inline constexpr State_Field State_Fields[] = {
    TAZEL_STATE_FIELD(Min_Daily_Load),
    TAZEL_STATE_FIELD(Max_Daily_Load),
    TAZEL_STATE_FIELD(Min_Daily_Wind),
    TAZEL_STATE_FIELD(Max_Daily_Wind),
    TAZEL_STATE_FIELD(Min_Daily_Wind_Percent),
    TAZEL_STATE_FIELD(Max_Daily_Wind_Percent),
    TAZEL_STATE_FIELD(Min_Daily_Freq),
    TAZEL_STATE_FIELD(Max_Daily_Freq),
    TAZEL_STATE_FIELD(Min_Load_Time),
    TAZEL_STATE_FIELD(Max_Load_Time),
    TAZEL_STATE_FIELD(Min_Wind_Time),
    TAZEL_STATE_FIELD(Max_Wind_Time),
    TAZEL_STATE_FIELD(Min_Wind_Percent_Time),
    TAZEL_STATE_FIELD(Max_Wind_Percent_Time),
    TAZEL_STATE_FIELD(Min_Freq_Time),
    TAZEL_STATE_FIELD(Max_Freq_Time),
    TAZEL_STATE_FIELD(Max_Wind_Tag),
    TAZEL_STATE_FIELD(Min_Freq_Tag),
    TAZEL_STATE_FIELD(Minute_Old),
    TAZEL_STATE_FIELD(IDOM_old),
    TAZEL_STATE_FIELD(IDOY_old),
    TAZEL_STATE_FIELD(IYEAR_old),
    TAZEL_STATE_FIELD(Freq_Count_Saved),
    TAZEL_STATE_FIELD(Month_Old),
    TAZEL_STATE_FIELD(Dated_Log_Written),
    TAZEL_STATE_FIELD(Freq_List_Changed),
};
#undef TAZEL_STATE_FIELD

} // namespace tazel
