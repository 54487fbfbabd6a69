// What one update reads from the page. Everything here starts at 0, empty or false when the
// processing of a page begins, and nothing of it carries over to the next update.
#pragma once

#include <cstdint>
#include <string>

namespace tazel {

struct Page_Reading {
    // The "Last Updated" timestamp.
    bool Timestamp_Seen = false;
    std::string Reading_Text; // the timestamp with blanks and colons turned into commas
    std::string Month_Name;
    std::int16_t IMONTH = 0; // 1 to 12, or 99 for a month text not recognised
    std::int16_t IDOM = 0;
    std::int16_t IYEAR = 0;
    std::int16_t IHOUR = 0;
    std::int16_t IMIN = 0;
    std::int16_t ISEC = 0;
    std::string Zone_Text;

    // The ten readings.
    float FREQ = 0;
    float TIME_ERROR = 0;
    float LOAD = 0;        // read as a 32-bit whole number
    float CAPACITY = 0;    // likewise
    std::int32_t WIND = 0; // read as a 16-bit whole number
    std::int16_t DC_E = 0;
    std::int16_t DC_L = 0;
    std::int16_t DC_N = 0;
    std::int16_t DC_R = 0;
    std::int16_t DC_S = 0;
    // Bit i: the i-th label of the scan was found and its value read. A label the page lacks
    // leaves its reading at 0 without failing the update.
    std::uint16_t Labels_Found = 0;

    // Derived during the minute step.
    std::int16_t IDOY = 0;
    std::int16_t Record_Minute = 0;
    std::string Time_Stamp; // "HH:MM"
    float WIND_PERCENT = 0;
    bool Save_Excursions = false;
    std::string Log_Record; // the record line written to the running log, once it is there
};

} // namespace tazel
