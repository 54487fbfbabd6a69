#include "day_stream.h"

#include "log_file.h"
#include "record_line.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace tazel {

namespace {

// Below this the second thread costs more than it saves.
constexpr std::int64_t Bytes_Worth_A_Thread = 4 << 20;
constexpr size_t Skipped_Kept = 1000;
// Fewer days are built on the calling thread alone.
constexpr size_t Days_Worth_Threads = 4;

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

constexpr size_t Usual_Head_Size = 15;

// Whether the line begins as the monitor writes a record, "2013,004,01,04,": its day is then
// read from these bytes alone, by position.
bool Has_Usual_Head(std::string_view line) {
    if (line.size() < Usual_Head_Size || line[4] != ',' || line[8] != ',' || line[11] != ',' ||
        line[14] != ',')
        return false;
    for (size_t i : {0, 1, 2, 3, 9, 10, 12, 13})
        if (static_cast<unsigned>(line[i] - '0') > 9)
            return false;
    return true;
}

} // namespace

std::optional<Day_Key> Day_Named(std::string_view line) {
    if (Has_Usual_Head(line)) {
        auto digit = [&](size_t i) { return static_cast<unsigned>(line[i] - '0'); };
        const unsigned year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
        const unsigned month = digit(9) * 10 + digit(10);
        const unsigned day = digit(12) * 10 + digit(13);
        if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31)
            return std::nullopt;
        return Day_Key{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month),
                       static_cast<std::uint8_t>(day)};
    }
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
    // The zone texts in the order first met: a day orders two records of one minute by the
    // order their zone texts were first read, as the store does.
    Zone_Table Zones;
    std::uint32_t Log = 0;
    std::pair<Day_Key, Span>* Last = nullptr;
    Record Scratch;
    // The day the last line of the usual head named: nearly every line has the head of the one
    // before, and its day needs no reading again.
    std::array<char, Usual_Head_Size> Head{};
    std::optional<Day_Key> Head_Day;

    void Take(std::string_view line, std::int64_t number, std::int64_t offset) override {
        std::optional<Day_Key> day;
        if (Head_Day && line.size() >= Usual_Head_Size &&
            std::memcmp(line.data(), Head.data(), Usual_Head_Size) == 0) {
            day = Head_Day;
        } else {
            day = Day_Named(line);
            Head_Day.reset();
            if (day && Has_Usual_Head(line)) {
                std::memcpy(Head.data(), line.data(), Usual_Head_Size);
                Head_Day = day;
            }
        }
        if (!day) {
            std::string_view why;
            if (Read_Log_Line(line, Scratch, &why) == Line_Kind::Not_A_Record)
                Skip(number, why);
            return;
        }
        Note_Zone(line);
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
    void Note_Zone(std::string_view line) {
        // The eighth field; usually at its place after the date and clock.
        size_t start = 0;
        if (line.size() > 24 && line[23] == ',' && line[20] == ',' && line[17] == ',')
            start = 24;
        else
            for (int field = 0; field < 7; ++field) {
                start = line.find(',', start);
                if (start == std::string_view::npos)
                    return;
                ++start;
            }
        // Past the texts a reading keeps, the rest are skipped when their days are built.
        Zones.Index(line.substr(start, line.find(',', start) - start));
    }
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
        for (size_t z = 0; z < part.Zones.Count(); ++z)
            zones_.Index(part.Zones.Text(static_cast<std::uint16_t>(z)));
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

namespace {

// Keeps the first lines in the order of reading, whatever the order of days found them in.
void Keep_First(std::vector<Day_Stream_Skipped_At>& kept) {
    if (kept.size() < 2 * Skipped_Kept)
        return;
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.Log != b.Log ? a.Log < b.Log : a.Line < b.Line;
    });
    kept.resize(Skipped_Kept);
}

} // namespace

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

// Builds days from their spans: one a thread, each with its own buffer and counts, which the
// stream takes when the days are done.
class Day_Stream::Day_Builder : public Line_Visitor {
public:
    explicit Day_Builder(const Day_Stream& stream) : stream_(stream) {}

    void Build(Day_Key key, const std::vector<Span>& spans, Day_Records& day) {
        day.Day = key;
        day.Records.clear();
        day.Text.clear();
        day_ = &day;
        for (const Span& span : spans) {
            const Log& log = stream_.log_files_[span.Log];
            Log_File file(*stream_.directory_, log.Name);
            // A log replaced since the first look is another file: its lines were not looked
            // at.
            if (!file.Is_Open() || file.Stat().st_dev != log.Device ||
                file.Stat().st_ino != log.Inode)
                continue;
            log_ = span.Log;
            Line_Scan scan{span.Start, span.Line - 1, false};
            Scan_Lines(file.Fd(), scan, span.End, buffer_, *this);
        }
    }

    void Take(std::string_view line, std::int64_t number, std::int64_t) override {
        // A record names its day in its date fields, as Day_Named reads them: only the lines
        // that are not records need asking whether they belong to this day.
        std::string_view why;
        if (Read_Log_Line(line, record_, &why) != Line_Kind::Record) {
            const auto named = Day_Named(line);
            if (named && *named == day_->Day)
                Skip(number, why);
            return;
        }
        if (Day_Of(record_.Time) != day_->Day)
            return;
        // Every zone text of a line naming a day was noted in the first look.
        if (record_.Time.Zone != zone_text_) {
            zone_text_ = record_.Time.Zone;
            zone_ = stream_.zones_.Find(zone_text_);
        }
        std::string_view text;
        const auto stored = zone_ ? Make_Stored_Record(record_, *zone_, text) : std::nullopt;
        if (!stored) {
            Skip(number, "too long to keep");
            return;
        }
        if (Add_To_Day(*day_, *stored, text) == Day_Added::Duplicate)
            ++Duplicates;
    }
    // Counted in the first look.
    void Too_Long(std::int64_t, std::int64_t) override {}

    std::vector<Skipped_At> Skipped; // the first of them in the order of reading
    std::int64_t Lines_Skipped = 0;
    std::int64_t Duplicates = 0;

private:
    void Skip(std::int64_t number, std::string_view why) {
        ++Lines_Skipped;
        Skipped.push_back({log_, number, std::string(why)});
        Keep_First(Skipped);
    }

    const Day_Stream& stream_;
    Day_Records* day_ = nullptr;
    std::uint32_t log_ = 0;
    Record record_;
    std::string zone_text_ = std::string(1, '\0');
    std::optional<std::uint16_t> zone_;
    std::string buffer_;
};

void Day_Stream::Take_Counts(Day_Builder& builder) {
    duplicates_ += builder.Duplicates;
    builder.Duplicates = 0;
    lines_skipped_ += builder.Lines_Skipped;
    builder.Lines_Skipped = 0;
    for (auto& line : builder.Skipped) {
        skipped_.push_back(std::move(line));
        Keep_First(skipped_);
    }
    builder.Skipped.clear();
}

void Day_Stream::For_Each_Day(std::optional<Day_Key> from, std::optional<Day_Key> to,
                              const std::function<bool(const Day_Records&)>& visit) {
    std::vector<size_t> wanted;
    for (size_t i = 0; i < days_.size(); ++i)
        if (!(from && days_[i].first < *from) && !(to && days_[i].first > *to))
            wanted.push_back(i);
    if (wanted.size() < Days_Worth_Threads) {
        Day_Builder builder(*this);
        Day_Records day;
        for (const size_t i : wanted) {
            builder.Build(days_[i].first, days_[i].second, day);
            Take_Counts(builder);
            if (!day.Records.empty() && !visit(day))
                return;
        }
        return;
    }
    // The calling thread and one more build the days turn about: the other thread a few of its
    // days ahead, the calling thread its own as it comes to them, handing every day on in
    // order. Two threads on two cores: a third, to hand days on, would only wait and be woken,
    // and each wait costs a system call of its own.
    constexpr size_t Slots = 4; // the other thread's days built and not yet handed on
    struct Slot {
        Day_Records Day;
        bool Ready = false;
    };
    std::array<Slot, Slots> slots;
    std::mutex lock;
    std::condition_variable changed;
    size_t taken = 0; // the other thread's days handed on (or passed over) so far
    bool stop = false;
    std::exception_ptr failure;
    Day_Builder own(*this), others(*this);
    // The other thread's n-th day is the (2n + 1)-th.
    auto slot_of = [&](size_t n) -> Slot& { return slots[n % Slots]; };
    {
        std::jthread other([&] {
            try {
                for (size_t n = 0; 2 * n + 1 < wanted.size(); ++n) {
                    {
                        std::unique_lock held(lock);
                        changed.wait(held, [&] { return stop || taken + Slots > n; });
                        if (stop)
                            return;
                    }
                    const auto& [key, spans] = days_[wanted[2 * n + 1]];
                    others.Build(key, spans, slot_of(n).Day);
                    std::lock_guard held(lock);
                    slot_of(n).Ready = true;
                    changed.notify_all();
                }
            } catch (...) {
                std::lock_guard held(lock);
                failure = std::current_exception();
                stop = true;
                changed.notify_all();
            }
        });
        auto end_other = [&] {
            std::lock_guard held(lock);
            stop = true;
            changed.notify_all();
        };
        try {
            Day_Records day;
            for (size_t k = 0; k < wanted.size(); ++k) {
                bool go_on = true;
                if (k % 2 == 0) {
                    {
                        std::lock_guard held(lock);
                        if (stop)
                            break;
                    }
                    own.Build(days_[wanted[k]].first, days_[wanted[k]].second, day);
                    go_on = day.Records.empty() || visit(day);
                } else {
                    Slot& slot = slot_of(k / 2);
                    {
                        std::unique_lock held(lock);
                        changed.wait(held, [&] { return slot.Ready || stop; });
                        if (stop)
                            break;
                    }
                    go_on = slot.Day.Records.empty() || visit(slot.Day);
                    std::lock_guard held(lock);
                    slot.Ready = false;
                    ++taken;
                    changed.notify_all();
                }
                if (!go_on)
                    break;
            }
        } catch (...) {
            end_other();
            throw;
        }
        end_other();
    }
    // Whichever builder's lines come first, the stream keeps the first in the order of reading.
    Take_Counts(own);
    Take_Counts(others);
    if (failure)
        std::rethrow_exception(failure);
}

Day_Records Day_Stream::Read_Day(Day_Key key) {
    Day_Records day;
    day.Day = key;
    const auto found = std::lower_bound(days_.begin(), days_.end(), key,
                                        [](const auto& d, Day_Key k) { return d.first < k; });
    if (found != days_.end() && found->first == key) {
        Day_Builder builder(*this);
        builder.Build(key, found->second, day);
        Take_Counts(builder);
    }
    return day;
}

} // namespace tazel
