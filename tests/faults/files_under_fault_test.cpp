// The monitor's files when the disk fills up or the working directory turns read-only, struck in
// turn at every file-system call of a tick that writes a record, merges the running log at a
// start or rolls the day over; and the web file replaced while the monitor reads it.
#include "exchange_files.h"
#include "fault_points.h"
#include "pages.h"
#include "run_time_error.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "text_lines.h"
#include "update_cycle.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tazel {
namespace {

using testing::Page;
using testing::Page_Values;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr const char* Url = TAZEL_DEFAULT_URL;
constexpr std::size_t Disk_Bytes = 256 << 10;

// The page of January `day`, 2013, at `minute` after midnight.
Page_Values At(int day, int minute, std::string freq = "59.998") {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "Jan %02d 2013 %02d:%02d:30 CST", day, minute / 60,
                  minute % 60);
    return {.Stamp = stamp, .Freq = std::move(freq)};
}

// Year, day of year, month, day, hour and minute: what tells one record from another.
std::string Record_Key(const std::string& record) {
    size_t end = 0;
    for (int field = 0; field < 6 && end != std::string::npos; ++field)
        end = record.find(',', end + (field > 0 ? 1 : 0));
    return record.substr(0, end);
}

// The key of the record that a page of At() gives: in January the day of the year is the day.
std::string Key_Of(const Page_Values& page) {
    int day = 0, hour = 0, minute = 0;
    std::sscanf(page.Stamp.c_str(), "Jan %d 2013 %d:%d", &day, &hour, &minute);
    char key[32];
    std::snprintf(key, sizeof key, "2013,%03d,01,%02d,%02d,%02d", day, day, hour, minute);
    return key;
}

bool Is_Record(const std::string& line) {
    return std::count(line.begin(), line.end(), ',') == 19 && line.starts_with("2013,");
}

// A line as only the monitor writes it: a half-written record is none of these.
bool Well_Formed(const std::string& line) {
    if (line == "RESTART" || Is_Record(line))
        return true;
    int year = 0, day = 0;
    char rest = 0;
    return std::sscanf(line.c_str(), "Begin %d,%d%c", &year, &day, &rest) == 2;
}

std::string Read_Or_Empty(const fs::path& path) {
    try {
        return Read_File_Bytes(path);
    } catch (const std::system_error&) {
        return {};
    }
}

bool Is_Dated_Log(const std::string& name) {
    return name.starts_with("TAZEL_MORVISH_LOG");
}

// The running log and every dated log, by name.
std::map<std::string, std::string> Logs(const fs::path& dir) {
    std::map<std::string, std::string> logs;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name == Running_Log_Name || Is_Dated_Log(name))
            logs[name] = Read_Or_Empty(entry.path());
    }
    return logs;
}

std::multiset<std::string> Records(const std::map<std::string, std::string>& logs) {
    std::multiset<std::string> records;
    for (const auto& [name, bytes] : logs)
        for (auto& line : Split_Lines(bytes))
            if (Is_Record(line))
                records.insert(std::move(line));
    return records;
}

// What the monitor may leave in its working directory. A replacement that fails removes its
// temporary file, unless the directory has just turned read-only; one left then is hidden, so
// that it never passes for one of the monitor's files.
bool Expected_File(const std::string& name, bool temporary_allowed) {
    if (name == Running_Log_Name || name == Merge_File_Name || name == Url_File_Name ||
        name == Web_File_Name)
        return true;
    if ((Is_Dated_Log(name) || name.starts_with("FREQ_")) && name.ends_with(".txt") &&
        std::count(name.begin(), name.end(), '.') == 1)
        return true;
    return temporary_allowed && name.starts_with(".");
}

// The monitor as its user runs it: a tick that stops the program is followed by a new start.
class Monitor_Program {
public:
    explicit Monitor_Program(fs::path dir) : dir_(std::move(dir)) {}

    struct Tick_Result {
        std::optional<std::string> stopped; // the message of a stop
        int newly_counted = 0;              // failed updates counted in this tick
        std::string reason;                 // of the failed update, when one was counted
        bool green = false;
    };

    // Leaves `page` as the fetcher would; on a full or read-only disk the fetcher fails too.
    void Fetched(const Page_Values& page) const {
        try {
            Write_Fetched_Web_File(dir_, Url, Page(page));
        } catch (const std::system_error&) {
        }
    }

    Tick_Result Tick() {
        if (!m_) {
            m_.emplace(dir_, [] {});
            m_->Form.Morvish_URL_Textbox.Text = Url;
        }
        Tick_Result result;
        const int before = std::stoi(m_->Form.SUCCESS_Textbox.Text);
        try {
            Timer1_Timer(*m_);
        } catch (const Run_Time_Error& e) {
            result.stopped = e.what();
        }
        result.newly_counted = std::stoi(m_->Form.SUCCESS_Textbox.Text) - before;
        result.reason = m_->Form.Failure_Reason;
        result.green = m_->Form.SUCCESS_Textbox.Back_Colour == Green;
        if (result.stopped)
            m_.reset(); // the message is shown and the program ends, closing its files
        return result;
    }

    bool Running() const { return m_.has_value(); }
    void Close() { m_.reset(); }

private:
    fs::path dir_;
    std::optional<Monitor> m_;
};

enum class Phase { Record, Restart_Merge, Rollover };
enum class Fault {
    Disk_Full_Once,           // full until the first call that fails, then room again
    Disk_Full_Till_Tick_Ends, // room again only once the tick is over
    Read_Only,                // for the rest of the tick and two starts after it
};

struct Sweep {
    const char* name;
    Phase phase;
    Fault fault;
    // Some call of the sweep must fail on this file: the tick's own step, not only the URL file
    // that every tick writes first.
    const char* must_fail_on;
};

// Names the case in test listings.
void PrintTo(const Sweep& sweep, std::ostream* out) {
    *out << sweep.name;
}

struct Scenario_Outcome {
    int calls = 0;                   // file-system calls of the tick under fault (when counting)
    std::vector<faults::Call> trace; // and those calls themselves
    Monitor_Program::Tick_Result tick;
};

// Files that the processing of a page writes: a failure on them is a failed update.
bool Processing_File(const std::string& text) {
    return text.find(Running_Log_Name) != std::string::npos ||
           text.find("running log") != std::string::npos ||
           text.find("TAZEL_MORVISH_LOG") != std::string::npos ||
           text.find("FREQ_") != std::string::npos;
}

// Files of the tick outside the processing: a failure on them stops the program.
bool Tick_File(const std::string& text) {
    for (std::string_view name : {Url_File_Name, Web_File_Name, Merge_File_Name, Running_Log_Name})
        if (text.find(name) != std::string::npos)
            return true;
    return false;
}

// Leads up to the tick of the sweep's phase on a small disk, strikes the fault before call `n`
// of that tick (n = 0: only counts the calls), lets the disk recover, ticks on across the next
// change of day, and checks that every line is where it belongs.
Scenario_Outcome Run_Scenario(const Sweep& sweep, int n) {
    faults::Small_Disk disk(Disk_Bytes);
    const fs::path dir = disk.Path();
    Monitor_Program program(dir);
    std::set<std::string> log_states; // every content the running log had before a tick
    std::set<std::string> fed_keys;   // the minutes of every page that the monitor processed

    auto tick = [&](const Page_Values& page) {
        log_states.insert(Read_Or_Empty(dir / Running_Log_Name));
        program.Fetched(page);
        auto result = program.Tick();
        EXPECT_FALSE(result.stopped) << result.stopped.value_or("") << " at " << page.Stamp;
        EXPECT_TRUE(result.green) << result.reason << " at " << page.Stamp;
        fed_keys.insert(Key_Of(page));
    };

    // Lead-up: a day under way, with one frequency excursion, so that a rollover also writes the
    // day's excursion file.
    int day = 4;
    int minute = 10 * 60;
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (sweep.phase == Phase::Record) {
        // On until the next record has to take a new page of the disk.
        for (;;) {
            tick(At(day, ++minute));
            const std::string log = Read_Or_Empty(dir / Running_Log_Name);
            const auto record = static_cast<long>(Split_Lines(log).back().size() + 2);
            if (static_cast<long>(log.size()) % page_size + record > page_size)
                break;
        }
    } else {
        // Two pages of the disk and more, so that a copy can stop halfway.
        for (int k = 0; k < 60; ++k)
            tick(At(day, ++minute, k == 7 ? "59.940" : "59.998"));
        if (sweep.phase == Phase::Restart_Merge)
            program.Close();
    }
    Page_Values fault_page =
        sweep.phase == Phase::Rollover ? At(++day, minute = 1) : At(day, ++minute);
    const auto before = Records(Logs(dir));

    // The tick under fault.
    log_states.insert(Read_Or_Empty(dir / Running_Log_Name));
    program.Fetched(fault_page);
    Scenario_Outcome outcome;
    if (n == 0) {
        faults::Start_Counting();
    } else if (sweep.fault == Fault::Read_Only) {
        faults::Arm(n, [&] { disk.Make_Read_Only(); });
    } else if (sweep.fault == Fault::Disk_Full_Once) {
        faults::Arm(
            n, [&] { disk.Fill(); }, [&] { disk.Make_Room(); });
    } else {
        faults::Arm(n, [&] { disk.Fill(); });
    }
    outcome.tick = program.Tick();
    outcome.calls = n == 0 ? faults::Stop_Counting(&outcome.trace) : 0;
    faults::Disarm();
    const auto& result = outcome.tick;
    const std::string where = std::string(sweep.name) + ", fault at call " + std::to_string(n);

    // The failure is handled as its step says: a file of the processing is a failed update,
    // counted once; a file of the tick itself stops the program.
    EXPECT_LE(result.newly_counted, 1) << where;
    if (result.newly_counted == 1) {
        EXPECT_TRUE(Processing_File(result.reason)) << where << ": " << result.reason;
    }
    if (result.stopped) {
        EXPECT_TRUE(Tick_File(*result.stopped)) << where << ": " << *result.stopped;
    }
    if (!result.stopped && result.newly_counted == 0)
        fed_keys.insert(Key_Of(fault_page));
    // A tick that stopped after writing its record leaves it; one that stopped before does not,
    // and the minute is not fetched again.
    const bool fault_minute_optional = result.stopped.has_value();

    if (sweep.fault == Fault::Read_Only && n > 0) {
        // Every start while the directory stays read-only stops at the URL file, before the
        // running log is touched.
        for (int start = 0; start < 2; ++start) {
            auto again = program.Tick();
            EXPECT_NE(again.stopped.value_or("").find(Url_File_Name), std::string::npos)
                << where << ": " << again.stopped.value_or("not stopped");
        }
        disk.Make_Writable();
    }
    disk.Make_Room();

    // With room again the monitor goes on, started again if it stopped: first the page of the
    // same minute fetched once more (a retry of a failed record), then the next minutes, and a
    // change of day that puts the fault's day into a dated log.
    if (program.Running())
        tick(fault_page);
    for (int k = 0; k < 3; ++k)
        tick(At(day, ++minute));
    tick(At(day + 1, 1));
    tick(At(day + 1, 2));

    const auto logs = Logs(dir);
    const auto after = Records(logs);
    for (const auto& record : before) {
        EXPECT_TRUE(after.contains(record)) << where << ": lost " << record;
    }
    std::set<std::string> keys;
    for (const auto& record : after)
        keys.insert(Record_Key(record));
    if (fault_minute_optional && keys.contains(Key_Of(fault_page)))
        fed_keys.insert(Key_Of(fault_page));
    EXPECT_EQ(keys, fed_keys) << where << ": every processed minute has its record";
    for (const auto& [name, bytes] : logs) {
        const Lines lines = Split_Lines(bytes);
        EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n")) << where << ": " << name;
        for (const auto& line : lines) {
            EXPECT_TRUE(Well_Formed(line)) << where << ": '" << line << "' in " << name;
        }
        if (Is_Dated_Log(name)) {
            EXPECT_TRUE(log_states.contains(bytes))
                << where << ": " << name << " is not the running log as it stood";
        }
        std::set<std::string> seen;
        for (const auto& line : lines) {
            if (Is_Record(line)) {
                EXPECT_TRUE(seen.insert(line).second)
                    << where << ": twice in " << name << ": " << line;
            }
        }
    }
    // A full disk never puts a record in two places; a directory that turns read-only between
    // a rollover's copy and the restart of the running log leaves the old day in both, as the
    // restart that follows must keep the running log as it is.
    if (sweep.fault != Fault::Read_Only) {
        for (const auto& record : after) {
            EXPECT_EQ(after.count(record), 1u) << where << ": " << record;
        }
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_TRUE(
            Expected_File(entry.path().filename().string(), sweep.fault == Fault::Read_Only))
            << where << ": left behind " << entry.path().filename();
    }
    return outcome;
}

class Files_Under_Fault : public ::testing::TestWithParam<Sweep> {
protected:
    void SetUp() override {
        if (!faults::In_Private_Mount_Namespace())
            GTEST_SKIP() << "no mount namespace to make a small disk in";
    }
};

TEST_P(Files_Under_Fault, NothingWrittenIsLostAndTheMonitorGoesOn) {
    const Sweep& sweep = GetParam();
    const auto counted = Run_Scenario(sweep, 0);
    const int calls = counted.calls;
    ASSERT_GT(calls, 0);
    // The calls that replace the per-tick files and make the running log durable are struck
    // like any other.
    std::set<std::string> names;
    for (const auto& call : counted.trace)
        names.insert(call.Name);
    for (const char* name : {"renameat2", "unlink", "fdatasync"}) {
        EXPECT_TRUE(names.contains(name)) << "the tick under fault makes no " << name;
    }
    bool reached = false;
    for (int n = 1; n <= calls && !HasFailure(); ++n) {
        const auto tick = Run_Scenario(sweep, n).tick;
        const std::string message = tick.stopped.value_or("") + " " + tick.reason;
        if (message.find(sweep.must_fail_on) != std::string::npos)
            reached = true;
        if (sweep.fault == Fault::Disk_Full_Once && tick.newly_counted == 1) {
            EXPECT_FALSE(tick.stopped) << "call " << n << ": the room came back within the tick";
        }
    }
    EXPECT_TRUE(reached) << "no call of the tick failed on " << sweep.must_fail_on;
}

const Sweep Sweeps[] = {
    {"RecordDiskFullOnce", Phase::Record, Fault::Disk_Full_Once, "cannot write 'Tazel_System"},
    {"RecordDiskFullTillTickEnds", Phase::Record, Fault::Disk_Full_Till_Tick_Ends,
     "cannot write 'Tazel_System"},
    {"MergeDiskFullOnce", Phase::Restart_Merge, Fault::Disk_Full_Once, "Output_Temp.txt"},
    {"MergeDiskFullTillTickEnds", Phase::Restart_Merge, Fault::Disk_Full_Till_Tick_Ends,
     "Output_Temp.txt"},
    {"MergeReadOnly", Phase::Restart_Merge, Fault::Read_Only, "Output_Temp.txt"},
    {"RolloverDiskFullOnce", Phase::Rollover, Fault::Disk_Full_Once, "TAZEL_MORVISH_LOG"},
    {"RolloverDiskFullTillTickEnds", Phase::Rollover, Fault::Disk_Full_Till_Tick_Ends,
     "TAZEL_MORVISH_LOG"},
    {"RolloverReadOnly", Phase::Rollover, Fault::Read_Only, "TAZEL_MORVISH_LOG"},
};

INSTANTIATE_TEST_SUITE_P(Sweeps, Files_Under_Fault, ::testing::ValuesIn(Sweeps),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer replaces the web file as fast as it can, in turn with the erased state and with
// pages of very different sizes, while the monitor ticks and erases it: every tick must load
// one whole state, whether the files are swapped into place by name or, where the system
// cannot swap them, renamed.
class Web_File_Replaced_While_Read : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { faults::Refuse_Exchange(0); }
};

INSTANTIATE_TEST_SUITE_P(Replacements, Web_File_Replaced_While_Read, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "Exchanged" : "Renamed");
                         });

TEST_P(Web_File_Replaced_While_Read, MonitorLoadsTheErasedStateOrAWholePage) {
    const bool exchanged = GetParam();
    faults::Refuse_Exchange(exchanged ? 0 : EINVAL);
    const long exchanges_before = faults::Exchanges();
    testing::Temp_Dir dir;
    struct State {
        std::string bytes;
        std::string load; // the page's demand, which its record must show
    };
    std::vector<State> states = {{Erased_Web_File_Bytes(), ""}};
    for (int k = 0; k < 6; ++k) {
        Page_Values values = At(4, 600 + k);
        values.Load = std::to_string(40000 + 1111 * k);
        // A tail of a few to many kilobytes: half of one page would lose lines, and a mix of two
        // would show the wrong minute's demand.
        std::string page = Page(values) + "<!--" + std::string(4000 * k, 'x') + "-->\r\n";
        states.push_back({Fetched_Web_File_Bytes(Url, page), values.Load});
    }

    dir.Write(Web_File_Name, states[0].bytes);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (unsigned i = 0; !stop; ++i) {
            try {
                Replace_File(dir / Web_File_Name, states[i % states.size()].bytes);
            } catch (const std::system_error&) {
            }
        }
    });

    Monitor m(dir.Path(), [] {});
    m.Form.Morvish_URL_Textbox.Text = Url;
    int erased = 0, pages = 0, torn = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int tick = 0; tick < 3000 && std::chrono::steady_clock::now() < deadline; ++tick) {
        const int before = std::stoi(m.Form.SUCCESS_Textbox.Text);
        Timer1_Timer(m);
        const int counted = std::stoi(m.Form.SUCCESS_Textbox.Text) - before;
        const Lines& loaded = m.Form.Tazel_Wind_File_Listbox.Items;
        auto whole = std::find_if(states.begin(), states.end(),
                                  [&](const State& s) { return Split_Lines(s.bytes) == loaded; });
        if (whole == states.begin() && counted == 1)
            ++erased;
        else if (whole != states.end() && whole != states.begin() && counted == 0)
            ++pages;
        else
            ++torn;
    }
    stop = true;
    writer.join();

    EXPECT_EQ(torn, 0) << "ticks that loaded neither the erased state nor a whole page";
    EXPECT_GT(erased, 0);
    EXPECT_GT(pages, 0);
    if (exchanged) {
        EXPECT_GT(faults::Exchanges(), exchanges_before) << "no file was swapped into place";
    } else {
        EXPECT_EQ(faults::Exchanges(), exchanges_before);
    }
    // Nothing of the replacements is left behind, whichever way they went.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        EXPECT_TRUE(Expected_File(entry.path().filename().string(), false))
            << "left behind " << entry.path().filename();
    }
    for (const auto& line : Split_Lines(dir.Read(Running_Log_Name))) {
        if (!Is_Record(line))
            continue;
        // Page k was stamped 10:0k.
        const std::string key = Record_Key(line);
        const int k = std::stoi(key.substr(key.size() - 2));
        ASSERT_LT(k, 6) << line;
        EXPECT_NE(line.find("," + states[k + 1].load + ","), std::string::npos) << line;
    }
}

// What each tick's file calls are, traced: the URL file and the erased web file are swapped into
// place and never forced out; every line of the running log is synced once, before anything else
// happens to the log.
struct Traced_Monitor {
    testing::Temp_Dir dir;
    Monitor m{dir.Path(), [] {}};

    Traced_Monitor() { m.Form.Morvish_URL_Textbox.Text = Url; }

    std::vector<faults::Call> Tick(const Page_Values& page) {
        Write_Fetched_Web_File(dir.Path(), Url, Page(page));
        std::vector<faults::Call> calls;
        faults::Start_Counting();
        Timer1_Timer(m);
        faults::Stop_Counting(&calls);
        return calls;
    }
};

bool Of_Per_Tick_File(const faults::Call& call) {
    for (std::string_view name : {Url_File_Name, Web_File_Name}) {
        std::string temporary = ".";
        temporary += name;
        temporary += ".tmp.";
        if (call.File == name || call.File.starts_with(temporary))
            return true;
    }
    return false;
}

TEST(Per_Tick_Calls, PerTickFilesSwappedUnforcedAndEveryLogLineSyncedOnce) {
    struct Tick {
        Page_Values page;
        int log_lines; // lines the tick writes to the running log
    };
    const Tick ticks[] = {{At(4, 601), 1}, {At(4, 601), 0}, {At(4, 602), 1}, {At(5, 1), 2}};
    for (const bool sync : {true, false}) {
        SCOPED_TRACE(sync ? "syncing" : "not syncing");
        Traced_Monitor run;
        run.m.Log.Set_Sync(sync);
        for (const auto& tick : ticks) {
            const auto calls = run.Tick(tick.page);
            ASSERT_EQ(run.m.Form.SUCCESS_Textbox.Text, "0") << run.m.Form.Failure_Reason;
            int writes = 0, syncs = 0;
            std::set<std::string> exchanged;
            for (size_t i = 0; i < calls.size(); ++i) {
                const auto& call = calls[i];
                if (call.Name == "renameat2" && !call.Failed)
                    exchanged.insert(call.File);
                if (Of_Per_Tick_File(call)) {
                    EXPECT_TRUE(call.Name != "fsync" && call.Name != "fdatasync")
                        << tick.page.Stamp << ": " << call.Name << " of " << call.File;
                }
                if (call.File != Running_Log_Name)
                    continue;
                if (call.Name == "fdatasync")
                    ++syncs;
                if (call.Name != "write")
                    continue;
                ++writes;
                if (!sync)
                    continue;
                auto next = std::find_if(calls.begin() + static_cast<long>(i) + 1, calls.end(),
                                         [](const auto& c) { return c.File == Running_Log_Name; });
                EXPECT_TRUE(next != calls.end() && next->Name == "fdatasync")
                    << tick.page.Stamp << ": a line of the running log not synced at once";
            }
            EXPECT_EQ(writes, tick.log_lines) << tick.page.Stamp;
            EXPECT_EQ(syncs, sync ? tick.log_lines : 0) << tick.page.Stamp;
            // The URL file is new at the first tick, and a new file is only renamed.
            const bool first = &tick == ticks;
            EXPECT_EQ(exchanged.contains(std::string(Url_File_Name)), !first) << tick.page.Stamp;
            EXPECT_TRUE(exchanged.contains(std::string(Web_File_Name))) << tick.page.Stamp;
        }
    }
}

// A line the disk would not take is not written: counted as a failed update, taken back, and
// written with the same minute's next page.
TEST(Per_Tick_Calls, AFailedSyncIsAFailedWrite) {
    // Where in the tick the record's sync comes, from a run of the same ticks.
    int sync_call = 0;
    {
        Traced_Monitor run;
        run.Tick(At(4, 601));
        const auto calls = run.Tick(At(4, 602));
        auto sync = std::find_if(calls.begin(), calls.end(), [](const auto& c) {
            return c.Name == "fdatasync" && c.File == Running_Log_Name;
        });
        ASSERT_NE(sync, calls.end());
        sync_call = static_cast<int>(sync - calls.begin()) + 1;
    }
    Traced_Monitor run;
    run.Tick(At(4, 601));
    const std::string before = run.dir.Read(Running_Log_Name);
    Write_Fetched_Web_File(run.dir.Path(), Url, Page(At(4, 602)));
    faults::Arm(sync_call, [] { faults::Fail_This_Call(EIO); });
    Timer1_Timer(run.m);
    faults::Disarm();
    EXPECT_EQ(run.m.Form.SUCCESS_Textbox.Text, "1");
    EXPECT_TRUE(run.m.Form.Failure_Reason.ends_with(
        "cannot write 'Tazel_System_Conditions_Output.txt' (the running log): Input/output error"))
        << run.m.Form.Failure_Reason;
    EXPECT_EQ(run.dir.Read(Running_Log_Name), before) << "the line was not taken back";
    EXPECT_EQ(run.m.State.Minute_Old, 1);

    run.Tick(At(4, 602));
    EXPECT_EQ(run.m.Form.SUCCESS_Textbox.Text, "1") << run.m.Form.Failure_Reason;
    const Lines log = Split_Lines(run.dir.Read(Running_Log_Name));
    ASSERT_EQ(log.size(), Split_Lines(before).size() + 1);
    EXPECT_EQ(Record_Key(log.back()), Key_Of(At(4, 602)));
}

} // namespace
} // namespace tazel

int main(int argc, char** argv) {
    // Before gtest or anything else can start a thread.
    tazel::faults::Enter_Private_Mount_Namespace();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
