// A day at a glance: how much of it was recorded, its excursions, and its extremes as the
// monitor keeps them (strict comparisons, so each time is the first minute that reached the
// value).
#pragma once

#include "day_records.h"
#include "event_list.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tazel {

struct Extreme_Reading {
    std::string Text; // as the record wrote it
    float Value = 0;
    Record_Time At;
};

struct Reading_Extremes {
    Extreme_Reading Max;
    Extreme_Reading Min;
};

struct Day_Summary {
    Day_Key Day;
    int Records = 0;
    // 1440, or 1380 and 1500 on the days daylight time starts and ends: the day's first and
    // last records with a known zone tell its offsets apart.
    int Day_Minutes = 1440;
    int Events_Low = 0; // events that show on the day, also those that began the day before
    int Events_High = 0;
    int Minutes_Outside = 0; // the day's records outside the band
    Reading_Extremes Demand;
    Reading_Extremes Wind;
    Reading_Extremes Wind_Percent;
    Reading_Extremes Frequency;

    double Coverage() const { return Day_Minutes > 0 ? double(Records) / Day_Minutes : 0; }
    double Outside_Share() const { return Records > 0 ? double(Minutes_Outside) / Records : 0; }
};

// The readings a summary keeps the extremes of, in the order they are told.
struct Summary_Reading {
    Record_Field Field;
    Reading_Extremes Day_Summary::*Extremes;
    float Stored_Record::*Number;
};
inline constexpr std::array<Summary_Reading, 4> Summary_Readings{{
    {Record_Field::Demand, &Day_Summary::Demand, &Stored_Record::Demand},
    {Record_Field::Wind, &Day_Summary::Wind, &Stored_Record::Wind},
    {Record_Field::Wind_Percent, &Day_Summary::Wind_Percent, &Stored_Record::Wind_Percent},
    {Record_Field::Frequency, &Day_Summary::Frequency, &Stored_Record::Frequency},
}};

// Counts `on_day`, the events that show on the summary's day, by side.
void Count_Events(Day_Summary& summary, Event_Range on_day);

// `on_day` are the events that show on the day, as History::Events_On gives them.
Day_Summary Summarise_Day(const Zone_Table& zones, const Day_Records& day, Event_Range on_day);

// What the store keeps of a day it seals, handed to it by whoever owns it: the summary of its
// records alone. Its events can still change with the days after, so they are counted when
// the summary is asked for.
std::shared_ptr<const Day_Summary> Summarise_Records(const Zone_Table& zones,
                                                     const Day_Records& day);

} // namespace tazel
