// A finished day kept compressed. Ten years of records held whole are over half a gigabyte;
// compressed, a day is a fraction of its log, and opening one again takes well under a
// millisecond, which a day looked at now and then can afford.
#pragma once

#include "day_records.h"

#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tazel {

// What cannot be opened again: only a fault of the memory it was kept in.
class Sealed_Day_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The readings of one record as its line was read.
using Record_Digits = std::array<Reading_Digits, Reading_Field_Count>;

// `digits`, when given, are the day's records' readings, one each in the records' order: the
// sealing takes them as they are rather than reading the records' text again.
std::string Seal_Day(const Day_Records& day, std::span<const Record_Digits> digits = {});
// Fills `day` (its records and text; its key is the caller's) from what Seal_Day made.
// Throws Sealed_Day_Error if the bytes are not whole, or not what Seal_Day made.
void Open_Sealed_Day(std::string_view sealed, Day_Records& day);

} // namespace tazel
