#include "page_scan.h"

#include "numbers.h"
#include "run_time_error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>

namespace tazel {

namespace {

constexpr std::string_view Timestamp_Label = "Last Updated";
constexpr std::string_view Value_Marker = "ClassBold";

// Positions are 1-based like the page reader has always counted them, and 16-bit: a hit
// beyond 32767 is an overflow, not a find.
std::int16_t Position_Of_Hit(size_t hit, std::string_view needle) {
    if (hit == std::string_view::npos)
        return 0;
    if (hit + 1 > 32767)
        throw Run_Time_Error(Failure_Kind::Overflow,
                             "'" + std::string(needle) + "' stands beyond position 32767");
    return static_cast<std::int16_t>(hit + 1);
}

std::int16_t Position16(std::string_view line, std::string_view needle, std::int16_t from = 1) {
    if (static_cast<size_t>(from) > line.size())
        return 0;
    return Position_Of_Hit(line.find(needle, static_cast<size_t>(from - 1)), needle);
}

// Adds where on the page a conversion failed, so the reason leads to the line.
template <typename Convert>
auto Convert_At(Convert convert, std::string_view text, std::string_view what, int line_index) {
    try {
        return convert(text);
    } catch (const Run_Time_Error& e) {
        throw Run_Time_Error(e.Kind(), e.Reason() + " in " + std::string(what) + ", line " +
                                           std::to_string(line_index + 1));
    }
}

// `p`: where "Last Updated" stands on the line, 0 when it does not.
void Read_Timestamp(Monitor& m, std::string_view line, std::int16_t p, int line_index) {
    auto& r = m.Reading;
    if (p == 0)
        return;
    r.Timestamp_Seen = true;
    std::int16_t u = Position16(line, "<", p);
    if (u == 0)
        u = Checked16(static_cast<long long>(line.size())); // loses the line's last character
    std::string_view text = line.substr(static_cast<size_t>(p - 1), static_cast<size_t>(u - p));
    if (text.size() < 13)
        throw Run_Time_Error(Failure_Kind::Invalid_Call, "the timestamp on line " +
                                                             std::to_string(line_index + 1) +
                                                             " is shorter than 13 characters");
    std::string reading(text.substr(13));
    for (char& c : reading)
        if (c == ' ' || c == ':')
            c = ',';
    r.Reading_Text = reading;

    auto next_comma = [&](size_t from, std::string_view field) {
        size_t comma = reading.find(',', from);
        if (comma == std::string::npos)
            throw Run_Time_Error(Failure_Kind::Invalid_Call,
                                 "no separator after the " + std::string(field) +
                                     " of the timestamp on line " + std::to_string(line_index + 1));
        return comma;
    };
    auto field16 = [&](size_t& comma, std::string_view name) {
        size_t next = next_comma(comma + 1, name);
        std::string_view text = std::string_view(reading).substr(comma + 1, next - comma - 1);
        comma = next;
        return Convert_At(To_Integer16, text, std::string("the timestamp's ") + std::string(name),
                          line_index);
    };

    size_t comma = next_comma(0, "month");
    r.Month_Name = reading.substr(0, comma);
    r.IMONTH = Month_Number(r.Month_Name);
    r.IDOM = field16(comma, "day");
    r.IYEAR = field16(comma, "year");
    r.IHOUR = field16(comma, "hour");
    r.IMIN = field16(comma, "minute");
    m.Form.Minute_Textbox.Text = Plain(r.IMIN);
    r.ISEC = field16(comma, "second");
    size_t zone_end = reading.find(',', comma + 1);
    r.Zone_Text = reading.substr(comma + 1, zone_end == std::string::npos ? std::string::npos
                                                                          : zone_end - comma - 1);
}

enum class Reading_Id { FREQ, TIME_ERROR, LOAD, CAPACITY, WIND, DC_E, DC_L, DC_N, DC_R, DC_S };

struct Label {
    std::string_view Text;
    Reading_Id Id;
};

constexpr std::array<Label, 10> Labels{{
    {"Current Frequency", Reading_Id::FREQ},
    {"Instantaneous Time Error", Reading_Id::TIME_ERROR},
    {"Actual System Demand", Reading_Id::LOAD},
    {"Total System Capacity", Reading_Id::CAPACITY},
    {"Total Wind Output", Reading_Id::WIND},
    {"DC_E (East)", Reading_Id::DC_E},
    {"DC_L (Laredo VFT)", Reading_Id::DC_L},
    {"DC_N (North)", Reading_Id::DC_N},
    {"DC_R (Railroad)", Reading_Id::DC_R},
    {"DC_S (Eagle Pass)", Reading_Id::DC_S},
}};

// The texts a line is searched for: the timestamp's label, then the readings' labels in the
// table's order.
constexpr std::size_t Needle_Count = 1 + Labels.size();
constexpr std::array<std::string_view, Needle_Count> Needles = [] {
    std::array<std::string_view, Needle_Count> needles{Timestamp_Label};
    for (std::size_t k = 0; k < Labels.size(); ++k)
        needles[k + 1] = Labels[k].Text;
    return needles;
}();

// For each byte, the needles that begin with it: bit k for Needles[k].
constexpr std::array<std::uint16_t, 256> Needles_Starting_With = [] {
    std::array<std::uint16_t, 256> starting{};
    for (std::size_t k = 0; k < Needle_Count; ++k)
        starting[static_cast<unsigned char>(Needles[k][0])] |= static_cast<std::uint16_t>(1u << k);
    return starting;
}();
static_assert(Needle_Count <= 16);

// Where each needle first stands on a line, found in one walk along the line rather than one
// search a needle: most of a page's bytes begin none of them, and a line is looked at for
// eleven texts. Bit k of Found: Needles[k] stands at At[k].
struct Line_Hits {
    std::array<size_t, Needle_Count> At;
    unsigned Found = 0;
};

// Every needle begins with an upper-case letter: only those bytes of a line are looked at,
// found eight at a time.
constexpr bool Needles_Begin_Upper_Case = [] {
    for (auto needle : Needles)
        if (needle[0] < 'A' || needle[0] > 'Z')
            return false;
    return true;
}();
static_assert(Needles_Begin_Upper_Case);
static_assert(std::ranges::all_of(Needles, [](auto needle) { return needle.size() >= 8; }));

// The high bit of each byte of `word` that is an upper-case ASCII letter. Each byte's low seven
// bits are compared with both ends at once, without a carry or borrow into the next byte; a
// byte with its high bit set is no letter.
std::uint64_t Upper_Case_Bytes(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    const std::uint64_t low = word & (ones * 127);
    return (ones * (127 + 'Z' + 1) - low) & ~word & (low + ones * (127 - ('A' - 1))) & (ones * 128);
}

Line_Hits Find_Needles(std::string_view line) {
    Line_Hits hits;
    const unsigned all = (1u << Needle_Count) - 1;
    const char* const bytes = line.data();
    const size_t size = line.size();
    auto look_at = [&](size_t j) {
        unsigned candidates =
            Needles_Starting_With[static_cast<unsigned char>(bytes[j])] & ~hits.Found;
        while (candidates != 0) {
            const auto k = static_cast<size_t>(std::countr_zero(candidates));
            candidates &= candidates - 1;
            const std::string_view needle = Needles[k];
            if (size - j < needle.size())
                continue;
            // The first eight bytes in one comparison: a look-alike rarely gets past them.
            std::uint64_t head, needle_head;
            std::memcpy(&head, bytes + j, sizeof head);
            std::memcpy(&needle_head, needle.data(), sizeof needle_head);
            if (head == needle_head && std::memcmp(bytes + j, needle.data(), needle.size()) == 0) {
                hits.At[k] = j;
                hits.Found |= 1u << k;
            }
        }
    };
    size_t j = 0;
    for (; j + 8 <= size && hits.Found != all; j += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + j, sizeof word);
        std::uint64_t upper = Upper_Case_Bytes(word);
        if constexpr (std::endian::native == std::endian::little) {
            for (; upper != 0; upper &= upper - 1)
                look_at(j + static_cast<size_t>(std::countr_zero(upper)) / 8);
        } else if (upper != 0) {
            for (size_t b = j; b < j + 8; ++b)
                look_at(b);
        }
    }
    for (; j < size && hits.Found != all; ++j)
        look_at(j);
    return hits;
}

void Store_Reading(Monitor& m, const Label& label, std::string_view text, int value_index) {
    auto& r = m.Reading;
    auto& form = m.Form;
    auto single = [&] { return Convert_At(To_Single, text, label.Text, value_index); };
    auto whole16 = [&] { return Convert_At(To_Integer16, text, label.Text, value_index); };
    switch (label.Id) {
    case Reading_Id::FREQ:
        r.FREQ = single();
        Show_Reading(form.Freq_Textbox, m.Shown.Freq, Format_Single(r.FREQ));
        if (m.State.Min_Daily_Freq < 0.1f)
            m.State.Min_Daily_Freq = r.FREQ + 1.0f;
        break;
    case Reading_Id::TIME_ERROR:
        r.TIME_ERROR = single();
        Show_Reading(form.TIME_Textbox, m.Shown.Time_Error, Format_Single(r.TIME_ERROR));
        break;
    case Reading_Id::LOAD:
        r.LOAD = static_cast<float>(Convert_At(To_Integer32, text, label.Text, value_index));
        Show_Reading(form.Load_Textbox, m.Shown.Load, Format_Single(r.LOAD));
        break;
    case Reading_Id::CAPACITY:
        r.CAPACITY = static_cast<float>(Convert_At(To_Integer32, text, label.Text, value_index));
        Show_Reading(form.Capacity_Textbox, m.Shown.Capacity, Format_Single(r.CAPACITY));
        break;
    case Reading_Id::WIND:
        r.WIND = whole16();
        Show_Reading(form.Wind_Textbox, m.Shown.Wind, Plain(r.WIND));
        break;
    case Reading_Id::DC_E:
        r.DC_E = whole16();
        break;
    case Reading_Id::DC_L:
        r.DC_L = whole16();
        break;
    case Reading_Id::DC_N:
        r.DC_N = whole16();
        break;
    case Reading_Id::DC_R:
        r.DC_R = whole16();
        break;
    case Reading_Id::DC_S:
        r.DC_S = whole16();
        break;
    }
}

// Where Needles[k] stands on the line, as Position16 would have found it.
std::int16_t Found_At(const Line_Hits& hits, size_t k) {
    if ((hits.Found & (1u << k)) == 0)
        return 0;
    return Position_Of_Hit(hits.At[k], Needles[k]);
}

} // namespace

std::string_view Reading_Label(int index) {
    return Labels.at(static_cast<size_t>(index)).Text;
}

std::int16_t Month_Number(std::string_view month_name) {
    static constexpr std::array<std::string_view, 12> months{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t i = 0; i < months.size(); ++i)
        if (month_name == months[i])
            return static_cast<std::int16_t>(i + 1);
    return 99;
}

void Scan_Page(Monitor& m) {
    const auto& lines = m.Form.Tazel_Wind_File_Listbox.Items;
    const int count = Checked16(static_cast<long long>(lines.size()));
    // The hits of the line below, once a label has moved the search there: the next pass
    // starts from that line.
    Line_Hits next_hits;
    int next_hits_line = -1;
    for (int i = 0; i < count; ++i) {
        // A label found moves the search for the labels after it to the line below, the one
        // its value stands on; the next pass still starts from that line again.
        std::string_view current = lines[static_cast<size_t>(i)];
        Line_Hits hits = next_hits_line == i ? next_hits : Find_Needles(current);
        if (hits.Found == 0)
            continue;
        Read_Timestamp(m, current, Found_At(hits, 0), i);
        for (size_t k = 0; k < Labels.size(); ++k) {
            const auto& label = Labels[k];
            if (Found_At(hits, k + 1) == 0)
                continue;
            if (i == count - 1)
                throw Run_Time_Error(Failure_Kind::Invalid_Call,
                                     "'" + std::string(label.Text) + "' on the last line, " +
                                         std::to_string(i + 1) + ", has no value line");
            if (next_hits_line != i + 1) {
                next_hits = Find_Needles(lines[static_cast<size_t>(i + 1)]);
                next_hits_line = i + 1;
            }
            hits = next_hits;
            current = lines[static_cast<size_t>(i + 1)];
            std::int16_t b = Checked16(Position16(current, Value_Marker) + 12LL);
            std::int16_t e = Position16(current, "<", b);
            if (e == 0)
                throw Run_Time_Error(Failure_Kind::Invalid_Call,
                                     "no '<' ends the value of " + std::string(label.Text) +
                                         ", line " + std::to_string(i + 2));
            Store_Reading(m, label,
                          current.substr(static_cast<size_t>(b - 1), static_cast<size_t>(e - b)),
                          i + 1);
            m.Reading.Labels_Found |= 1u << static_cast<unsigned>(label.Id);
        }
    }
}

std::string Page_Time_Text(const Page_Reading& r) {
    auto two_digits = [](int value) { return Format_Pattern(value, "00"); };
    return r.Month_Name + " " + two_digits(r.IDOM) + " " + Plain(r.IYEAR) + " " +
           two_digits(r.IHOUR) + ":" + two_digits(r.IMIN) + ":" + two_digits(r.ISEC) + " " +
           r.Zone_Text;
}

} // namespace tazel
