// The names of the files the monitor writes its records to, which the history reads back: the
// running log, the merge file of a restart, each day's dated log and the excursion files.
#pragma once

#include <string>
#include <string_view>

namespace tazel {

inline constexpr std::string_view Running_Log_Name = "Tazel_System_Conditions_Output.txt";
inline constexpr std::string_view Merge_File_Name = "Tazel_System_Conditions_Output_Temp.txt";
inline constexpr std::string_view Dated_Log_Prefix = "TAZEL_MORVISH_LOG";
inline constexpr std::string_view Excursion_Day_File_Prefix = "FREQ_EXCURSIONS_";
inline constexpr std::string_view Excursion_Snapshot_Prefix = "FREQ_SAVE_";

// The dated log of a day that ended, named by that day and its two tags:
// "TAZEL_MORVISH_LOG_2013_004_Jan_04_<max wind tag>_<min frequency tag>.txt". The year has at
// least 4 digits, the day of year 3, the day of month 2; a negative number keeps its sign before
// the zeros.
std::string Dated_Log_Name(int year, int day_of_year, std::string_view month_name, int day_of_month,
                           std::string_view max_wind_tag, std::string_view min_freq_tag);

} // namespace tazel
