#include "day_stream.h"

#include "log_file.h"
#include "record_line.h"

#include <algorithm>
#include <exception>
#include <map>
#include <thread>

namespace tazel {

namespace {

// Below this the second thread costs more than it saves.
constexpr std::int64_t Bytes_Worth_A_Thread = 4 << 20;
constexpr size_t Skipped_Kept = 1000;

// "-" optional and digits, as the record's whole numbers; past six digits no date field of a
// record, so no need to read on.
std::optional<int> Date_Number(std::string_view text) {
    size_t i = text.starts_with('-') ? 1 : 0;
    if (i == text.size() || text.size() - i > 6)
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return text.starts_with('-') ? -value : value;
}

} // namespace

std::optional<Day_Key> Day_Named(std::string_view line) {
    // Year, day of year, month, day: the first four fields.
    size_t commas[4];
    size_t from = 0;
    for (auto& comma : commas) {
        comma = line.find(',', from);
        if (comma == std::string_view::npos)
            return std::nullopt;
        from = comma + 1;
    }
    const auto year = Date_Number(line.substr(0, commas[0]));
    const auto month = Date_Number(line.substr(commas[1] + 1, commas[2] - commas[1] - 1));
    const auto day = Date_Number(line.substr(commas[2] + 1, commas[3] - commas[2] - 1));
    if (!year || !month || !day || *year < 1 || *year > 9999 || *month < 1 || *month > 12 ||
        *day < 1 || *day > 31)
        return std::nullopt;
    return Day_Key{static_cast<std::int16_t>(*year), static_cast<std::uint8_t>(*month),
                   static_cast<std::uint8_t>(*day)};
}

// The first look at some of the logs: each log's spans by day, and the lines that name no day.
struct Day_Stream::Index_Part : Line_Visitor {
    struct Log_Spans {
        std::vector<std::pair<Day_Key, Span>> Spans; // in the order first met
    };
    std::vector<Log_Spans> Logs;
    std::vector<Skipped_At> Skipped;
    std::int64_t Lines_Skipped = 0;
    std::uint32_t Log = 0;
    std::pair<Day_Key, Span>* Last = nullptr;
    Record Scratch;

    void Take(std::string_view line, std::int64_t number, std::int64_t offset) override {
        const auto day = Day_Named(line);
        if (!day) {
            std::string_view why;
            if (Read_Log_Line(line, Scratch, &why) == Line_Kind::Not_A_Record)
                Skip(number, why);
            return;
        }
        const std::int64_t end = offset + static_cast<std::int64_t>(line.size()) + 1;
        if (Last && Last->first == *day) {
            Last->second.End = end;
            return;
        }
        auto& spans = Logs.back().Spans;
        auto found = std::find_if(spans.begin(), spans.end(),
                                  [&](const auto& s) { return s.first == *day; });
        if (found == spans.end()) {
            spans.push_back({*day, Span{Log, offset, end, number}});
            found = spans.end() - 1;
        }
        found->second.End = end;
        Last = &*found;
    }
    void Too_Long(std::int64_t number, std::int64_t) override { Skip(number, Line_Too_Long_Why); }
    void Skip(std::int64_t number, std::string_view why) {
        ++Lines_Skipped;
        if (Skipped.size() < Skipped_Kept)
            Skipped.push_back({Log, number, std::string(why)});
    }
};

Day_Stream::Day_Stream(std::filesystem::path dir) : logs_(std::move(dir)) {
    Take_First_Look();
}

void Day_Stream::Take_First_Look() {
    const auto pending = logs_.Pending();
    directory_ = std::make_unique<Directory_Handle>(logs_.Dir().string());
    const Directory_Handle& directory = *directory_;
    std::int64_t total = 0;
    for (const auto& log : pending) {
        log_files_.push_back({log.Name, log.Running_Log});
        total += log.Size;
    }
    // The logs in two halves of about the same bytes, the later half on a second thread.
    size_t split = pending.size();
    if (pending.size() >= 2 && total >= Bytes_Worth_A_Thread) {
        std::int64_t first_half = 0;
        for (split = 0; split + 1 < pending.size() && first_half < total / 2; ++split)
            first_half += pending[split].Size;
    }
    Index_Part parts[2];
    auto look = [&](Index_Part& part, size_t from, size_t to, std::string& buffer) {
        for (size_t i = from; i < to; ++i) {
            part.Log = static_cast<std::uint32_t>(i);
            part.Logs.emplace_back();
            part.Last = nullptr;
            Log_File file(directory, log_files_[i].Name);
            if (!file.Is_Open())
                continue;
            log_files_[i].Device = file.Stat().st_dev;
            log_files_[i].Inode = file.Stat().st_ino;
            Line_Scan scan;
            Scan_Lines(file.Fd(), scan, std::nullopt, buffer, part);
        }
    };
    {
        std::exception_ptr failure;
        std::jthread second;
        if (split < pending.size())
            second = std::jthread([&] {
                try {
                    std::string buffer;
                    look(parts[1], split, pending.size(), buffer);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        look(parts[0], 0, split, buffer_);
        if (second.joinable())
            second.join();
        if (failure)
            std::rethrow_exception(failure);
    }
    std::map<Day_Key, std::vector<Span>> days;
    for (auto& part : parts) {
        for (auto& log : part.Logs)
            for (auto& [day, span] : log.Spans)
                days[day].push_back(span);
        lines_skipped_ += part.Lines_Skipped;
        for (auto& line : part.Skipped)
            skipped_.push_back(std::move(line));
    }
    days_.reserve(days.size());
    for (auto& [day, spans] : days)
        days_.emplace_back(day, std::move(spans));
}

void Day_Stream::Keep_Skipped(std::uint32_t log, std::int64_t line, std::string_view why) {
    ++lines_skipped_;
    skipped_.push_back({log, line, std::string(why)});
    // The first in the order of reading are kept, whatever the order of days found them in.
    if (skipped_.size() >= 2 * Skipped_Kept) {
        std::sort(skipped_.begin(), skipped_.end(), [](const auto& a, const auto& b) {
            return a.Log != b.Log ? a.Log < b.Log : a.Line < b.Line;
        });
        skipped_.resize(Skipped_Kept);
    }
}

std::vector<Skipped_Line> Day_Stream::Skipped_Lines() const {
    auto sorted = skipped_;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.Log != b.Log ? a.Log < b.Log : a.Line < b.Line;
    });
    std::vector<Skipped_Line> lines;
    for (size_t i = 0; i < sorted.size() && i < Skipped_Kept; ++i)
        lines.push_back({log_files_[sorted[i].Log].Name, sorted[i].Line, sorted[i].Why});
    return lines;
}

// Takes the lines of one span that name its day, into the day.
class Day_Stream::Day_Builder : public Line_Visitor {
public:
    Day_Builder(Day_Stream& stream, Day_Records& day) : stream_(stream), day_(day) {}
    std::uint32_t Log = 0;

    void Take(std::string_view line, std::int64_t number, std::int64_t) override {
        const auto named = Day_Named(line);
        if (!named || *named != day_.Day)
            return;
        std::string_view why;
        if (Read_Log_Line(line, record_, &why) != Line_Kind::Record) {
            stream_.Keep_Skipped(Log, number, why);
            return;
        }
        std::string_view text;
        const auto stored = Make_Stored_Record(record_, stream_.zones_, text);
        if (!stored) {
            stream_.Keep_Skipped(Log, number, "too long to keep");
            return;
        }
        if (Add_To_Day(day_, *stored, text) == Day_Added::Duplicate)
            ++stream_.duplicates_;
    }
    // Counted in the first look.
    void Too_Long(std::int64_t, std::int64_t) override {}

private:
    Day_Stream& stream_;
    Day_Records& day_;
    Record record_;
};

void Day_Stream::Build_Day(Day_Key key, const std::vector<Span>& spans, Day_Records& day) {
    day.Day = key;
    day.Records.clear();
    day.Text.clear();
    const Directory_Handle& directory = *directory_;
    Day_Builder builder(*this, day);
    for (const Span& span : spans) {
        const Log& log = log_files_[span.Log];
        Log_File file(directory, log.Name);
        // A log replaced since the first look is another file: its lines were not looked at.
        if (!file.Is_Open() || file.Stat().st_dev != log.Device || file.Stat().st_ino != log.Inode)
            continue;
        builder.Log = span.Log;
        Line_Scan scan{span.Start, span.Line - 1, false};
        Scan_Lines(file.Fd(), scan, span.End, buffer_, builder);
    }
}

void Day_Stream::For_Each_Day(std::optional<Day_Key> from, std::optional<Day_Key> to,
                              const std::function<bool(const Day_Records&)>& visit) {
    Day_Records day;
    for (const auto& [key, spans] : days_) {
        if ((from && key < *from) || (to && key > *to))
            continue;
        Build_Day(key, spans, day);
        if (!day.Records.empty() && !visit(day))
            return;
    }
}

Day_Records Day_Stream::Read_Day(Day_Key key) {
    Day_Records day;
    day.Day = key;
    const auto found = std::lower_bound(days_.begin(), days_.end(), key,
                                        [](const auto& d, Day_Key k) { return d.first < k; });
    if (found != days_.end() && found->first == key)
        Build_Day(key, found->second, day);
    return day;
}

} // namespace tazel
