/*
 * Tests Read_Log_Line against a sample record and against lines that With_Field builds from a
 * field's index and a text. One test checks every value and kept text of the sample. One sorts a
 * table of lines into their kinds and checks that a reason comes with exactly the lines that are
 * not records. One sweeps every width of number, and every place of a decimal point, against
 * from_chars.
 */
#include "record_line.h"
#include "sample_record.h"

#include <charconv>
#include <gtest/gtest.h>
#include <string>

namespace tazel {
namespace {

using testing::Sample;
using testing::With_Field;

TEST(Record_Line, ReadsEveryFieldOfAWholeRecord) {
    Record r;
    ASSERT_EQ(Read_Log_Line(Sample, r), Line_Kind::Record);
    // The zone stays as its text inside the time, and the clock's seconds are kept.
    EXPECT_EQ(r.Time, (Record_Time{2013, 1, 4, 14, 5, 30, "CST"}));
    EXPECT_EQ(r.Day_Of_Year, 4);
    // Singles compare exactly here because the reader rounds once to the nearest float, as the
    // literal does.
    EXPECT_EQ(r.Frequency, 59.998f);
    EXPECT_EQ(r.Time_Error, -0.012f);
    EXPECT_EQ(r.Demand, 45123);
    EXPECT_EQ(r.Capacity, 61234);
    EXPECT_EQ(r.Wind, 9876);
    EXPECT_EQ(r.Wind_Percent, 21.9f);
    EXPECT_EQ(r.DC, (std::array<std::int64_t, 5>{-12, 0, 35, 0, -5}));
    EXPECT_EQ(r.DC_Net, 18);
    EXPECT_EQ(r.Text(Record_Field::Wind), "09876") << "the text as written";
    // The text keeps its leading zeros while Day_Of_Year holds 4.
    EXPECT_EQ(r.Text(Record_Field::Day_Of_Year), "004");
    // Place_Record builds Minute from its cached day start and zone offset. This check ties that
    // path to Minute_Key's direct one.
    EXPECT_EQ(r.Minute, Minute_Key(r.Time));
}

TEST(Record_Line, TellsRecordsFromTheOtherLinesAndSkipsTheRest) {
    // The cases are the other kinds of line and near-misses of them, plus one bad field at a time.
    // They include dates the calendar refuses (2013-02-29, while 2012-02-29 holds), clock values
    // out of range, and number forms Decimal refuses: nan, an exponent, a bare leading or trailing
    // point, a plus sign. Integers past eighteen digits are refused too.
    struct Case {
        std::string line;
        Line_Kind kind;
    } cases[] = {
        {Sample, Line_Kind::Record},
        {"RESTART", Line_Kind::Restart},
        {"Begin 2013,4", Line_Kind::Begin},
        {"Begin 2014,1", Line_Kind::Begin},
        // An empty zone, values wider than their pattern, signs kept.
        {"2013,004,01,04,14,05,30,,59.998,-0.500,123456,61234,00812,100.0,-250,0,35,0,-5,-220",
         Line_Kind::Record},
        {"", Line_Kind::Not_A_Record},
        {"RESTART ", Line_Kind::Not_A_Record},
        {"restart", Line_Kind::Not_A_Record},
        {"Begin 2013", Line_Kind::Not_A_Record},
        {"Begin 2013,x", Line_Kind::Not_A_Record},
        {"garbage \x01\xff bytes", Line_Kind::Not_A_Record},
        {std::string(Sample).substr(0, 40), Line_Kind::Not_A_Record},              // cut short
        {std::string(Sample).append(",7"), Line_Kind::Not_A_Record},               // 21 fields
        {std::string(Sample) + std::string(100000, '9'), Line_Kind::Not_A_Record}, // long
        {std::string(Sample).append("\n"), Line_Kind::Not_A_Record}, // a lone LF stays in the line
        {With_Field(0, "0000"), Line_Kind::Not_A_Record},
        {With_Field(0, "10000"), Line_Kind::Not_A_Record},
        {With_Field(2, "13"), Line_Kind::Not_A_Record},
        {With_Field(2, "00"), Line_Kind::Not_A_Record},
        {With_Field(3, "32"), Line_Kind::Not_A_Record},
        {"2013,060,02,29,14,05,30,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18",
         Line_Kind::Not_A_Record},
        {"2012,060,02,29,14,05,30,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18",
         Line_Kind::Record},
        {With_Field(4, "24"), Line_Kind::Not_A_Record},
        {With_Field(5, "60"), Line_Kind::Not_A_Record},
        {With_Field(6, "60"), Line_Kind::Not_A_Record},
        {With_Field(6, "3O"), Line_Kind::Not_A_Record},
        {With_Field(8, "nan"), Line_Kind::Not_A_Record},
        {With_Field(8, "6e1"), Line_Kind::Not_A_Record},
        {With_Field(8, "59."), Line_Kind::Not_A_Record},
        {With_Field(8, ".5"), Line_Kind::Not_A_Record},
        {With_Field(8, "+59.998"), Line_Kind::Not_A_Record},
        {With_Field(8, ""), Line_Kind::Not_A_Record},
        {With_Field(8, "1" + std::string(40, '0')), Line_Kind::Not_A_Record}, // beyond a single
        {With_Field(10, "45,123"), Line_Kind::Not_A_Record},
        {With_Field(10, "45123.0"), Line_Kind::Not_A_Record},
        {With_Field(14, "- 12"), Line_Kind::Not_A_Record},
        {With_Field(19, "9999999999999999999"), Line_Kind::Not_A_Record},
        // The monitor never checks the day of year against the date: neither do we.
        {With_Field(1, "099"), Line_Kind::Record},
        {With_Field(7, "Central Daylight Time"), Line_Kind::Record},
    };
    for (const auto& c : cases) {
        // A fresh Record for each line, so no day or zone cache carries over from the case before.
        Record r;
        std::string_view why;
        // Only the first 120 characters are printed, since one line is over 100000 bytes.
        EXPECT_EQ(Read_Log_Line(c.line, r, &why), c.kind) << c.line.substr(0, 120);
        // Read_Log_Line writes `why` only on a non-record, so the view stays empty for records,
        // restarts and begin lines.
        EXPECT_EQ(why.empty(), c.kind != Line_Kind::Not_A_Record) << c.line.substr(0, 120);
    }
}

// Numbers are read several digits at a time where the line leaves room, byte by byte near its
// end: every width of number, in a field far from the end and in the last one, reads as the
// plain reading of its text does.
TEST(Record_Line, ReadsNumbersOfEveryWidthAnywhereInTheLine) {
    // Nineteen digits, one past Longest_Digits, so the last width must be refused as an integer.
    const std::string digits = "9081726354453627189";
    for (size_t width = 1; width <= digits.size(); ++width) {
        const std::string whole = digits.substr(0, width);
        for (const int field : {10, 19}) { // demand, far from the end; net DC, the last
            for (const std::string& text : {whole, "-" + whole}) {
                Record r;
                // An integer field refuses more than eighteen digits whether or not it has a sign.
                const bool fits = width <= Reading_Digits::Longest_Digits;
                ASSERT_EQ(Read_Log_Line(With_Field(field, text), r),
                          fits ? Line_Kind::Record : Line_Kind::Not_A_Record)
                    << text << " in field " << field;
                if (!fits)
                    continue;
                std::int64_t expected = 0;
                // from_chars gives the expected value independently of the reader's own digit
                // loop.
                std::from_chars(text.data(), text.data() + text.size(), expected);
                EXPECT_EQ(field == 10 ? r.Demand : r.DC_Net, expected) << text;
                // Digits are indexed from Frequency, field 8: demand, field 10, is entry 2, and
                // net DC, field 19, is entry 11.
                const auto& kept = r.Digits[static_cast<size_t>(field) - First_Reading_Field];
                // The kept digits leave out the sign, so "-" + whole keeps the same number as
                // whole.
                EXPECT_EQ(kept.Digits, std::stoull(whole)) << text;
                // With no point, Before counts every digit.
                EXPECT_EQ(kept.Before, width) << text;
            }
        }
        // Decimals, split at every place, in the first reading and in the wind share.
        for (size_t point = 1; point < width; ++point) {
            // A point from 1 to width-1 leaves at least one digit on each side, the form Decimal
            // requires.
            const std::string text = whole.substr(0, point) + "." + whole.substr(point);
            for (const int field : {8, 13}) {
                Record r;
                // Even at nineteen digits this is a record: Decimal hands too many digits to
                // from_chars rather than refusing them.
                ASSERT_EQ(Read_Log_Line(With_Field(field, text), r), Line_Kind::Record) << text;
                float expected = 0;
                std::from_chars(text.data(), text.data() + text.size(), expected);
                // Exact equality holds because the fast quotient and from_chars both round to
                // nearest, ties to even.
                EXPECT_EQ(field == 8 ? r.Frequency : r.Wind_Percent, expected) << text;
                const auto& kept = r.Digits[static_cast<size_t>(field) - First_Reading_Field];
                // Past eighteen digits the kept number no longer holds the reading, so only Before
                // and After are checked.
                if (width <= Reading_Digits::Longest_Digits) {
                    EXPECT_EQ(kept.Digits, std::stoull(whole)) << text;
                }
                EXPECT_EQ(kept.Before, point) << text;
                EXPECT_EQ(kept.After, width - point) << text;
            }
        }
    }
}

} // namespace
} // namespace tazel
