#include "day_seal.h"

#include <algorithm>
#include <cstring>
#include <memory>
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
constexpr std::uint8_t Layout = 1;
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

bool Has_Text_Fields(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), ',')) == Text_Fields - 1;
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

} // namespace

// A day is sealed as columns: the readings' numbers are left out (they are read again from the
// text), each byte of the clock fields and each of the twelve text fields runs on its own, where
// the compressor finds far more repeats than across a line.
std::string Seal_Day(const Day_Records& day) {
    const size_t n = day.Records.size();
    size_t text_size = 0;
    for (const auto& r : day.Records) {
        // Only a record read whole is stored: its text always has them.
        if (!Has_Text_Fields({day.Text.data() + r.Text_Offset, r.Text_Size}))
            throw Sealed_Day_Error("a record's text is not its twelve readings");
        text_size += r.Text_Size;
    }

    thread_local std::string plain;
    plain.assign(Plane_Count * n + text_size + n, '\0');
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
    // Each field of every record, then the next field: a comma after each.
    char* text = plain.data() + Plane_Count * n;
    std::vector<std::string_view> rest;
    rest.reserve(n);
    for (const auto& r : day.Records)
        rest.emplace_back(day.Text.data() + r.Text_Offset, r.Text_Size);
    for (size_t k = 0; k < Text_Fields; ++k)
        for (auto& field : rest) {
            const size_t comma = std::min(field.find(','), field.size());
            std::memcpy(text, field.data(), comma);
            text += comma;
            *text++ = ',';
            field.remove_prefix(std::min(comma + 1, field.size()));
        }
    plain.resize(static_cast<size_t>(text - plain.data()));

    const auto records = static_cast<std::uint32_t>(n);
    const auto text_bytes = static_cast<std::uint32_t>(text_size);
    std::string sealed(Head_Size + ZSTD_compressBound(plain.size()), '\0');
    std::memcpy(sealed.data(), &records, 4);
    std::memcpy(sealed.data() + 4, &text_bytes, 4);
    sealed[8] = static_cast<char>(Layout);
    const size_t size =
        ZSTD_compressCCtx(Compressor(), sealed.data() + Head_Size, sealed.size() - Head_Size,
                          plain.data(), plain.size(), Seal_Level);
    // The bound is the compressor's own promise: it cannot run out of room.
    if (ZSTD_isError(size))
        throw Sealed_Day_Error(ZSTD_getErrorName(size));
    sealed.resize(Head_Size + size);
    sealed.shrink_to_fit();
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
    // Each record's text is its fields with a comma between; sealed, with a comma after each.
    const size_t plain_size = Plane_Count * n + text_bytes + n;

    // The frame tells its size: a head that says otherwise is not believed enough to make room.
    const auto framed =
        ZSTD_getFrameContentSize(sealed.data() + Head_Size, sealed.size() - Head_Size);
    if (framed != plain_size)
        throw Sealed_Day_Error("a sealed day does not open whole");
    thread_local std::string plain;
    plain.resize(plain_size);
    const size_t size = ZSTD_decompressDCtx(Decompressor(), plain.data(), plain.size(),
                                            sealed.data() + Head_Size, sealed.size() - Head_Size);
    if (ZSTD_isError(size) || size != plain_size)
        throw Sealed_Day_Error("a sealed day does not open whole");

    const auto* planes = reinterpret_cast<const unsigned char*>(plain.data());
    std::string_view text(plain.data() + Plane_Count * n, plain_size - Plane_Count * n);
    // Where each field's column starts: after n commas of the one before.
    std::string_view column[Text_Fields];
    size_t at = 0;
    for (size_t k = 0; k < Text_Fields; ++k) {
        const size_t start = at;
        for (size_t i = 0; i < n; ++i) {
            at = text.find(',', at);
            if (at == std::string_view::npos)
                throw Sealed_Day_Error("a sealed day's text is cut short");
            ++at;
        }
        column[k] = text.substr(start, at - start);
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
            const size_t comma = column[k].find(',');
            if (k > 0)
                day.Text += ',';
            day.Text.append(column[k].substr(0, comma));
            column[k].remove_prefix(comma + 1);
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
