#include "openmetrics_export.h"

#include "web_readings.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace tazel {

namespace {

constexpr size_t Chunk_Bytes = 1 << 20;

void Write_Chunk(std::string& chunk, std::ostream& out) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!out)
        throw std::ios_base::failure("cannot write the export");
    chunk.clear();
}

void Append_Number(std::string& out, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// The unit OpenMetrics wants declared: the name's own suffix, as the names are made.
std::string_view Unit_Of(std::string_view name) {
    return name.substr(name.rfind('_') + 1);
}

} // namespace

namespace {

// One series' samples, gathered while the span is read once: in memory up to a chunk, beyond
// that in a temporary file of its own, so that a year costs no more memory than a few chunks.
class Series_Spool {
public:
    Series_Spool() = default;
    Series_Spool(const Series_Spool&) = delete;
    Series_Spool& operator=(const Series_Spool&) = delete;
    ~Series_Spool() {
        if (file_)
            std::fclose(file_);
    }

    std::string& Text() { return chunk_; }

    void Spill_If_Full() {
        if (chunk_.size() < Chunk_Bytes)
            return;
        if (!file_ && !(file_ = std::tmpfile()))
            throw std::ios_base::failure("cannot make a temporary file");
        if (std::fwrite(chunk_.data(), 1, chunk_.size(), file_) != chunk_.size())
            throw std::ios_base::failure("cannot write a temporary file");
        chunk_.clear();
    }

    // Everything gathered, in order, to `out`.
    void Copy_To(std::ostream& out) {
        if (file_) {
            std::rewind(file_);
            std::string block(Chunk_Bytes, '\0');
            size_t n;
            while ((n = std::fread(block.data(), 1, block.size(), file_)) > 0) {
                out.write(block.data(), static_cast<std::streamsize>(n));
                if (!out)
                    throw std::ios_base::failure("cannot write the export");
            }
            if (std::ferror(file_))
                throw std::ios_base::failure("cannot read a temporary file");
        }
        Write_Chunk(chunk_, out);
    }

private:
    std::string chunk_;
    FILE* file_ = nullptr;
};

} // namespace

size_t Write_OpenMetrics(Day_Stream& stream, std::optional<Day_Key> from, std::optional<Day_Key> to,
                         std::ostream& out) {
    const Zone_Table& zones = stream.Zones();
    size_t written = 0;
    {
        // A family's samples stand together, and a series' samples together and in time order;
        // the span is read once, each series gathered apart, and the series written one after
        // the other.
        std::array<Series_Spool, Record_Readings.size()> spools;
        std::array<std::string, Record_Readings.size()> names;
        for (size_t i = 0; i < Record_Readings.size(); ++i) {
            names[i] = Record_Readings[i].Metric_Name;
            if (!Record_Readings[i].Tie.empty())
                names[i] += "{tie=\"" + std::string(Record_Readings[i].Tie) + "\"}";
            names[i] += ' ';
        }
        std::int64_t previous = INT64_MIN;
        char stamp[24];
        stream.For_Each_Day(from, to, [&](const Day_Records& day) {
            for (const auto& r : day.Records) {
                const Record_Time time = Time_Of(zones, day, r);
                const std::int64_t at = Minute_Key(time) * 60 + time.Second;
                // A series' timestamps only rise: a record whose instant repeats or goes back
                // (two zones' clocks across a change of the page's zone) would stop the whole
                // import, so it is left out.
                if (at <= previous)
                    continue;
                previous = at;
                ++written;
                const auto stamp_end = std::to_chars(stamp, stamp + sizeof stamp, at).ptr;
                for (size_t i = 0; i < Record_Readings.size(); ++i) {
                    const Record_Reading& reading = Record_Readings[i];
                    std::string& text = spools[i].Text();
                    text += names[i];
                    Append_Number(text, Reading_Value(Field_Text(zones, day, r, reading.Field)) *
                                            reading.Metric_Scale);
                    text += ' ';
                    text.append(stamp, stamp_end);
                    text += '\n';
                    spools[i].Spill_If_Full();
                }
            }
            return true;
        });
        std::string_view family;
        for (size_t i = 0; written != 0 && i < Record_Readings.size(); ++i) {
            if (Record_Readings[i].Metric_Name != family) {
                family = Record_Readings[i].Metric_Name;
                std::string header = "# TYPE " + std::string(family) + " gauge\n# UNIT " +
                                     std::string(family) + ' ' + std::string(Unit_Of(family)) +
                                     '\n';
                Write_Chunk(header, out);
            }
            spools[i].Copy_To(out);
        }
    }
    std::string end = "# EOF\n";
    Write_Chunk(end, out);
    return written;
}

} // namespace tazel
