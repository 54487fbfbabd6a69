#include "day_seal.h"

#include <cstring>
#include <zstd.h>

namespace tazel {

namespace {

// The fastest level that still finds the repeats of a day: a year is sealed while it is read,
// so sealing must cost little against the reading.
constexpr int Seal_Level = 1;

struct Sealed_Head {
    std::uint32_t Records;
    std::uint32_t Text_Size;
};

// Neighbouring records differ by a minute and a line of text: as differences, the minutes and
// offsets are a few small values repeated.
void To_Differences(std::vector<Stored_Record>& records) {
    std::int64_t minute = 0;
    std::uint32_t offset = 0;
    for (auto& r : records) {
        const std::int64_t m = r.Minute;
        const std::uint32_t o = r.Text_Offset;
        r.Minute = m - minute;
        r.Text_Offset = o - offset;
        minute = m;
        offset = o;
    }
}

void From_Differences(Stored_Record* records, size_t count) {
    std::int64_t minute = 0;
    std::uint32_t offset = 0;
    for (size_t i = 0; i < count; ++i) {
        minute += records[i].Minute;
        offset += records[i].Text_Offset;
        records[i].Minute = minute;
        records[i].Text_Offset = offset;
    }
}

// Byte k of every record together: the exponents of the readings, the zone and the clock
// fields then come in long runs that the compressor takes whole.
void Shuffle(const unsigned char* records, size_t count, unsigned char* out) {
    constexpr size_t Width = sizeof(Stored_Record);
    for (size_t i = 0; i < count; ++i)
        for (size_t k = 0; k < Width; ++k)
            out[k * count + i] = records[i * Width + k];
}

void Unshuffle(const unsigned char* in, size_t count, unsigned char* records) {
    constexpr size_t Width = sizeof(Stored_Record);
    for (size_t k = 0; k < Width; ++k)
        for (size_t i = 0; i < count; ++i)
            records[i * Width + k] = in[k * count + i];
}

} // namespace

std::string Seal_Day(const Day_Records& day) {
    std::vector<Stored_Record> records(day.Records.begin(), day.Records.end());
    To_Differences(records);
    const size_t record_bytes = records.size() * sizeof(Stored_Record);
    std::string plain(record_bytes + day.Text.size(), '\0');
    Shuffle(reinterpret_cast<const unsigned char*>(records.data()), records.size(),
            reinterpret_cast<unsigned char*>(plain.data()));
    std::memcpy(plain.data() + record_bytes, day.Text.data(), day.Text.size());

    const Sealed_Head head{static_cast<std::uint32_t>(records.size()),
                           static_cast<std::uint32_t>(day.Text.size())};
    std::string sealed(sizeof head + ZSTD_compressBound(plain.size()), '\0');
    std::memcpy(sealed.data(), &head, sizeof head);
    const size_t size = ZSTD_compress(sealed.data() + sizeof head, sealed.size() - sizeof head,
                                      plain.data(), plain.size(), Seal_Level);
    // The bound is the compressor's own promise: it cannot run out of room.
    if (ZSTD_isError(size))
        throw Sealed_Day_Error(ZSTD_getErrorName(size));
    sealed.resize(sizeof head + size);
    sealed.shrink_to_fit();
    return sealed;
}

void Open_Sealed_Day(std::string_view sealed, Day_Records& day) {
    Sealed_Head head{};
    if (sealed.size() < sizeof head)
        throw Sealed_Day_Error("a sealed day is cut short");
    std::memcpy(&head, sealed.data(), sizeof head);
    const size_t record_bytes = size_t{head.Records} * sizeof(Stored_Record);
    const size_t plain_size = record_bytes + head.Text_Size;

    // The frame tells its size: a head that says otherwise is not believed enough to make room.
    const auto framed =
        ZSTD_getFrameContentSize(sealed.data() + sizeof head, sealed.size() - sizeof head);
    if (framed != plain_size)
        throw Sealed_Day_Error("a sealed day does not open whole");
    thread_local std::string plain;
    plain.resize(plain_size);
    const size_t size = ZSTD_decompress(plain.data(), plain.size(), sealed.data() + sizeof head,
                                        sealed.size() - sizeof head);
    if (ZSTD_isError(size) || size != plain_size)
        throw Sealed_Day_Error("a sealed day does not open whole");

    day.Records.resize(head.Records);
    Unshuffle(reinterpret_cast<const unsigned char*>(plain.data()), head.Records,
              reinterpret_cast<unsigned char*>(day.Records.data()));
    From_Differences(day.Records.data(), day.Records.size());
    day.Text.assign(plain, record_bytes, head.Text_Size);
}

} // namespace tazel
