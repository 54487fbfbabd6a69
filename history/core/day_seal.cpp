#include "day_seal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <zstd.h>

namespace tazel {

namespace {

// The fastest level: ten years are sealed while they are read, so sealing must cost little
// against the reading, and on these columns the slower levels gain next to nothing.
constexpr int Seal_Level = 1;

// Fields 9 to 20: the text of each record is these, comma-separated.
constexpr size_t Text_Fields = 12;
// A record's readings are its text read again after a date, clock and zone that any record
// line may have: the same reading of the same text gives the same numbers, bit for bit.
constexpr std::string_view Any_Date = "2000,1,1,1,0,0,0,Z,";

// The head: the records, the bytes of their text, and the layout's number, so that bytes of
// another layout are refused rather than misread.
constexpr std::uint8_t Layout = 2;
constexpr size_t Head_Size = 9;

// A record as sealed: what its text does not hold. The minutes as the difference from the
// record before, nearly always one.
constexpr size_t Plane_Count = 15;

template <typename T> void Put_Planes(T value, unsigned char* plane, size_t stride, size_t i) {
    for (size_t b = 0; b < sizeof(T); ++b)
        plane[b * stride + i] =
            static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * b));
}

template <typename T> T Get_Planes(const unsigned char* plane, size_t stride, size_t i) {
    std::uint64_t value = 0;
    for (size_t b = 0; b < sizeof(T); ++b)
        value |= std::uint64_t{plane[b * stride + i]} << (8 * b);
    return static_cast<T>(value);
}

// The contexts are made once a thread: making one costs more than sealing a day.
ZSTD_CCtx* Compressor() {
    thread_local std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(),
                                                                            ZSTD_freeCCtx);
    return context.get();
}

ZSTD_DCtx* Decompressor() {
    thread_local std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(),
                                                                            ZSTD_freeDCtx);
    return context.get();
}

// A reading as written: an optional "-", digits, an optional point and more digits. Kept as
// its shape (sign, point, digits before and after it) and its digits as a whole number, the
// difference from the one before in its column: readings a minute apart differ by little, so
// the differences are a few small numbers where the digits were as good as random. Anything
// else is kept as it stands.
constexpr unsigned char Escaped = 0xff;
constexpr size_t Most_Digits = Reading_Digits::Longest_Digits;
constexpr unsigned char Negative = 1, Point = 2;

// The reading at the front of `field`, in one pass over its bytes, up to the comma that ends it
// or the end of the field; nothing when it is not in the form above.
std::optional<Reading_Digits> Digits_Of(std::string_view field, std::string_view& text) {
    const char* const start = field.data();
    const char* const end = start + field.size();
    const char* p = start;
    Reading_Digits r;
    r.Negative = p != end && *p == '-';
    p += r.Negative;
    size_t before = 0, after = 0;
    bool only_digits = true;
    for (; p != end && *p != ','; ++p) {
        const auto digit = static_cast<unsigned char>(*p - '0');
        if (digit < 10) {
            r.Digits = r.Digits * 10 + digit;
            ++(r.Point ? after : before);
        } else if (*p == '.' && !r.Point) {
            r.Point = true;
        } else {
            only_digits = false;
        }
    }
    text = {start, static_cast<size_t>(p - start)};
    r.Before = static_cast<std::uint8_t>(std::min<size_t>(before, 0xff));
    r.After = static_cast<std::uint8_t>(std::min<size_t>(after, 0xff));
    if (!only_digits || !r.Held())
        return std::nullopt;
    return r;
}

// Room of at least `size` bytes, kept for the thread's next day: a day's columns are made
// neither again nor filled first, since every byte is written before it is read.
struct Room {
    std::unique_ptr<char[]> Bytes;
    size_t Size = 0;

    char* At_Least(size_t size) {
        if (size > Size) {
            Bytes = std::make_unique_for_overwrite<char[]>(size);
            Size = size;
        }
        return Bytes.get();
    }
};

// Writes a reading's shape and its step from `last`, and moves both on. The caller's own
// pointers and number, not a writer's members: what is written through a char pointer could be
// any of those, so they would be read back from memory at every byte.
inline void Put_Reading(const Reading_Digits& r, std::int64_t& last, char*& shape, char*& step) {
    *shape++ =
        static_cast<char>((r.Negative ? Negative : 0) | (r.Point ? Point : 0) | (r.After << 2));
    *shape++ = static_cast<char>(r.Before);
    const auto whole = static_cast<std::int64_t>(r.Digits);
    const std::int64_t value = r.Negative ? -whole : whole;
    const auto difference = static_cast<std::uint64_t>(value - last);
    last = value;
    // Small either way: the sign in the lowest bit.
    std::uint64_t zigzag = (difference << 1) ^ (difference >> 63 ? ~std::uint64_t{0} : 0);
    while (zigzag >= 0x80) {
        *step++ = static_cast<char>(zigzag | 0x80);
        zigzag >>= 7;
    }
    *step++ = static_cast<char>(zigzag);
}

struct Column_Writer {
    // A shape is two bytes a reading and a step at most ten, written by hand: a string's
    // appends, a bound checked at each byte, cost as much as the rest.
    char* Shapes;
    char* Steps;
    std::string Kept_As_Written;
    std::int64_t Last = 0;
    size_t Shapes_Size = 0, Steps_Size = 0;

    explicit Column_Writer(size_t readings) {
        thread_local Room shapes, steps;
        Shapes = shapes.At_Least(2 * readings);
        Steps = steps.At_Least(10 * readings);
    }

    void Add(const Reading_Digits& r) {
        char* shape = Shapes + Shapes_Size;
        char* step = Steps + Steps_Size;
        Put_Reading(r, Last, shape, step);
        Shapes_Size = static_cast<size_t>(shape - Shapes);
        Steps_Size = static_cast<size_t>(step - Steps);
    }
    void Add_As_Written(std::string_view text) {
        Shapes[Shapes_Size++] = static_cast<char>(Escaped);
        Shapes[Shapes_Size++] = '\0';
        Kept_As_Written.append(text);
        Kept_As_Written += ',';
    }
    // Takes the reading at the front of `field` and returns its size.
    size_t Add_From(std::string_view field) {
        std::string_view text;
        if (const auto r = Digits_Of(field, text))
            Add(*r);
        else
            Add_As_Written(text);
        return text.size();
    }
};

struct Column_Reader {
    std::string_view Shapes, Steps, Kept_As_Written;
    std::int64_t Last = 0;

    void Take(std::string& out) {
        if (Shapes.size() < 2)
            throw Sealed_Day_Error("a sealed day's readings are cut short");
        const auto flags = static_cast<unsigned char>(Shapes[0]);
        const auto before = static_cast<unsigned char>(Shapes[1]);
        Shapes.remove_prefix(2);
        if (flags == Escaped) {
            const size_t comma = Kept_As_Written.find(',');
            if (comma == std::string_view::npos)
                throw Sealed_Day_Error("a sealed day's readings are cut short");
            out.append(Kept_As_Written.substr(0, comma));
            Kept_As_Written.remove_prefix(comma + 1);
            return;
        }
        std::uint64_t zigzag = 0;
        for (int shift = 0;; shift += 7) {
            if (Steps.empty() || shift > 63)
                throw Sealed_Day_Error("a sealed day's readings are cut short");
            const auto byte = static_cast<unsigned char>(Steps[0]);
            Steps.remove_prefix(1);
            zigzag |= std::uint64_t{byte & 0x7fu} << shift;
            if (byte < 0x80)
                break;
        }
        const std::uint64_t step = (zigzag >> 1) ^ (zigzag & 1 ? ~std::uint64_t{0} : 0);
        Last = static_cast<std::int64_t>(static_cast<std::uint64_t>(Last) + step);
        const size_t after = flags >> 2;
        const size_t count = before + after;
        std::uint64_t whole =
            Last < 0 ? 0 - static_cast<std::uint64_t>(Last) : static_cast<std::uint64_t>(Last);
        char digits[Most_Digits];
        if (count < 1 || count > Most_Digits)
            throw Sealed_Day_Error("a sealed day's readings are not what was sealed");
        for (size_t i = count; i-- > 0; whole /= 10)
            digits[i] = static_cast<char>('0' + whole % 10);
        if (whole != 0)
            throw Sealed_Day_Error("a sealed day's readings are not what was sealed");
        if (flags & Negative)
            out += '-';
        out.append(digits, before);
        if (flags & Point)
            out += '.';
        out.append(digits + before, after);
    }
};

// The text of the reading `k` (0 for frequency) of a record.
std::string_view Field_Text(const Day_Records& day, const Stored_Record& r, size_t k) {
    std::string_view rest(day.Text.data() + r.Text_Offset, r.Text_Size);
    for (; k > 0; --k) {
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos)
            throw Sealed_Day_Error("a record's text is not its twelve readings");
        rest.remove_prefix(comma + 1);
    }
    return rest.substr(0, rest.find(','));
}

// The same columns as a Column_Writer's, from the readings as their lines were read, a few
// records at a time: a block's readings stay in the nearest cache while each of its twelve
// columns is written, where going down a whole column at once fetches every record twelve times.
void Put_Columns(const Day_Records& day, std::span<const Record_Digits> digits,
                 std::string& plain) {
    constexpr size_t Block = 64;
    const size_t n = digits.size();
    thread_local Room shape_room;
    thread_local std::array<Room, Text_Fields> step_rooms;
    thread_local std::array<std::string, Text_Fields> kept;
    char* const shapes = shape_room.At_Least(2 * Text_Fields * n);
    std::array<char*, Text_Fields> shape{}, step{};
    std::array<std::int64_t, Text_Fields> last{};
    for (size_t k = 0; k < Text_Fields; ++k) {
        shape[k] = shapes + 2 * n * k;
        step[k] = step_rooms[k].At_Least(10 * n);
        kept[k].clear();
    }
    for (size_t from = 0; from < n; from += Block) {
        const size_t to = std::min(n, from + Block);
        for (size_t k = 0; k < Text_Fields; ++k) {
            char* s = shape[k];
            char* t = step[k];
            std::int64_t l = last[k];
            for (size_t i = from; i < to; ++i) {
                const Reading_Digits& r = digits[i][k];
                if (r.Held()) {
                    Put_Reading(r, l, s, t);
                    continue;
                }
                *s++ = static_cast<char>(Escaped);
                *s++ = '\0';
                kept[k].append(Field_Text(day, day.Records[i], k));
                kept[k] += ',';
            }
            shape[k] = s;
            step[k] = t;
            last[k] = l;
        }
    }
    std::uint32_t steps_size = 0;
    for (size_t k = 0; k < Text_Fields; ++k)
        steps_size += static_cast<std::uint32_t>(step[k] - step_rooms[k].Bytes.get());
    plain.append(reinterpret_cast<const char*>(&steps_size), 4);
    plain.append(shapes, 2 * Text_Fields * n);
    for (size_t k = 0; k < Text_Fields; ++k)
        plain.append(step_rooms[k].Bytes.get(),
                     static_cast<size_t>(step[k] - step_rooms[k].Bytes.get()));
    for (const auto& text : kept)
        plain += text;
}

} // namespace

// A day is sealed as columns: the readings' numbers are left out (they are read again from the
// text), each byte of the clock fields and each of the twelve text fields runs on its own, where
// the compressor finds far more repeats than across a line.
std::string Seal_Day(const Day_Records& day, std::span<const Record_Digits> digits) {
    const size_t n = day.Records.size();
    size_t text_size = 0;
    for (const auto& r : day.Records)
        text_size += r.Text_Size;

    thread_local std::string plain;
    plain.assign(Plane_Count * n, '\0');
    auto* planes = reinterpret_cast<unsigned char*>(plain.data());
    std::int64_t minute = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& r = day.Records[i];
        Put_Planes<std::int64_t>(r.Minute - minute, planes, n, i);
        minute = r.Minute;
        planes[8 * n + i] = r.Hour;
        planes[9 * n + i] = r.Clock_Minute;
        planes[10 * n + i] = r.Second;
        Put_Planes<std::uint16_t>(r.Zone, planes + 11 * n, n, i);
        Put_Planes<std::uint16_t>(r.Text_Size, planes + 13 * n, n, i);
    }
    if (!digits.empty()) {
        if (digits.size() != n)
            throw Sealed_Day_Error("a day's readings are not its records'");
        Put_Columns(day, digits, plain);
    } else {
        Column_Writer columns(Text_Fields * n);
        // Each field of every record, then the next field.
        std::vector<std::string_view> rest;
        rest.reserve(n);
        for (const auto& r : day.Records)
            rest.emplace_back(day.Text.data() + r.Text_Offset, r.Text_Size);
        for (size_t k = 0; k < Text_Fields; ++k) {
            const bool last = k + 1 == Text_Fields;
            columns.Last = 0;
            for (auto& field : rest) {
                const size_t size = columns.Add_From(field);
                // Only a record read whole is stored: its text is always its twelve readings,
                // the commas found on the way rather than counted beforehand.
                if ((size < field.size()) == last)
                    throw Sealed_Day_Error("a record's text is not its twelve readings");
                field.remove_prefix(last ? size : size + 1);
            }
        }
        const auto steps_size = static_cast<std::uint32_t>(columns.Steps_Size);
        plain.append(reinterpret_cast<const char*>(&steps_size), 4);
        plain.append(columns.Shapes, columns.Shapes_Size);
        plain.append(columns.Steps, columns.Steps_Size);
        plain += columns.Kept_As_Written;
    }

    const auto records = static_cast<std::uint32_t>(n);
    const auto text_bytes = static_cast<std::uint32_t>(text_size);
    thread_local Room compressed;
    const size_t bound = ZSTD_compressBound(plain.size());
    const size_t size = ZSTD_compressCCtx(Compressor(), compressed.At_Least(bound), bound,
                                          plain.data(), plain.size(), Seal_Level);
    // The bound is the compressor's own promise: it cannot run out of room.
    if (ZSTD_isError(size))
        throw Sealed_Day_Error(ZSTD_getErrorName(size));
    std::string sealed(Head_Size, '\0');
    std::memcpy(sealed.data(), &records, 4);
    std::memcpy(sealed.data() + 4, &text_bytes, 4);
    sealed[8] = static_cast<char>(Layout);
    sealed.reserve(Head_Size + size);
    sealed.append(compressed.Bytes.get(), size);
    return sealed;
}

void Open_Sealed_Day(std::string_view sealed, Day_Records& day) {
    if (sealed.size() < Head_Size)
        throw Sealed_Day_Error("a sealed day is cut short");
    std::uint32_t records = 0, text_bytes = 0;
    std::memcpy(&records, sealed.data(), 4);
    std::memcpy(&text_bytes, sealed.data() + 4, 4);
    if (static_cast<std::uint8_t>(sealed[8]) != Layout)
        throw Sealed_Day_Error("a sealed day of another layout");
    const size_t n = records;
    const size_t plain_size =
        ZSTD_getFrameContentSize(sealed.data() + Head_Size, sealed.size() - Head_Size);
    // The frame tells its size: one it does not know, or beyond what the day's records and
    // text could take, is not believed enough to make room.
    if (plain_size == ZSTD_CONTENTSIZE_UNKNOWN || plain_size == ZSTD_CONTENTSIZE_ERROR ||
        plain_size > Plane_Count * n + 4 + 2 * Text_Fields * n + 2 * size_t{text_bytes} + 16)
        throw Sealed_Day_Error("a sealed day does not open whole");
    thread_local std::string plain;
    plain.resize(plain_size);
    const size_t size = ZSTD_decompressDCtx(Decompressor(), plain.data(), plain.size(),
                                            sealed.data() + Head_Size, sealed.size() - Head_Size);
    if (ZSTD_isError(size) || size != plain_size || plain_size < Plane_Count * n + 4)
        throw Sealed_Day_Error("a sealed day does not open whole");

    const auto* planes = reinterpret_cast<const unsigned char*>(plain.data());
    std::uint32_t steps_size = 0;
    std::memcpy(&steps_size, plain.data() + Plane_Count * n, 4);
    std::string_view rest(plain.data() + Plane_Count * n + 4, plain_size - Plane_Count * n - 4);
    if (rest.size() < 2 * Text_Fields * n + steps_size)
        throw Sealed_Day_Error("a sealed day's readings are cut short");
    Column_Reader columns{rest.substr(0, 2 * Text_Fields * n),
                          rest.substr(2 * Text_Fields * n, steps_size),
                          rest.substr(2 * Text_Fields * n + steps_size)};
    // The readings come field by field; each record's text is made of its own.
    thread_local std::string values;
    thread_local std::vector<std::uint32_t> ends;
    values.clear();
    ends.clear();
    for (size_t k = 0; k < Text_Fields; ++k) {
        columns.Last = 0;
        for (size_t i = 0; i < n; ++i) {
            columns.Take(values);
            ends.push_back(static_cast<std::uint32_t>(values.size()));
        }
    }

    day.Records.assign(n, Stored_Record{});
    day.Text.clear();
    day.Text.reserve(text_bytes);
    std::string line(Any_Date);
    Record record;
    std::int64_t minute = 0;
    for (size_t i = 0; i < n; ++i) {
        auto& r = day.Records[i];
        minute += Get_Planes<std::int64_t>(planes, n, i);
        r.Minute = minute;
        r.Hour = planes[8 * n + i];
        r.Clock_Minute = planes[9 * n + i];
        r.Second = planes[10 * n + i];
        r.Zone = Get_Planes<std::uint16_t>(planes + 11 * n, n, i);
        r.Text_Size = Get_Planes<std::uint16_t>(planes + 13 * n, n, i);
        r.Text_Offset = static_cast<std::uint32_t>(day.Text.size());
        for (size_t k = 0; k < Text_Fields; ++k) {
            const size_t v = k * n + i;
            const size_t start = v == 0 ? 0 : ends[v - 1];
            if (k > 0)
                day.Text += ',';
            day.Text.append(values, start, ends[v] - start);
        }
        const std::string_view own(day.Text.data() + r.Text_Offset,
                                   day.Text.size() - r.Text_Offset);
        line.resize(Any_Date.size());
        line.append(own);
        if (own.size() != r.Text_Size || Read_Log_Line(line, record) != Line_Kind::Record)
            throw Sealed_Day_Error("a sealed day's text is not what was sealed");
        Take_Readings(record, r);
    }
}

} // namespace tazel
