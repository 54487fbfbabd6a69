// The replay's three kinds of output over one run of pages that crosses midnight and a year's
// end, held to each other and to the tool as it was before its lines were written from kept
// texts, whose output callers rely on byte for byte; and a year's worth of page names run as one
// process.
#include "pages.h"
#include "replay_run.h"
#include "temp_dir.h"
#include "text_lines.h"
#include "work_files.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace tazel::replay {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Result;

// Two ticks a minute from 21:30 on New Year's Eve to 00:12 on New Year's Day: most minutes lie
// outside the frequency band, so the excursion list grows past its limit and is cut back before
// midnight. On the way: erased and missing web files, a minute whose record fails and is taken
// again (its excursion listed twice), and zone texts that are not ASCII.
std::vector<std::string> Run_Of_Pages(const testing::Temp_Dir& files) {
    std::vector<std::string> args;
    int tick = 0;
    for (int minute = 21 * 60 + 30; minute < 24 * 60 + 12; ++minute) {
        for (int second : {15, 45}) {
            ++tick;
            const bool new_year = minute >= 24 * 60;
            const int hour = (minute / 60) % 24;
            std::string zone = minute % 50 == 7   ? "C\xC3\xA9T"
                               : minute % 50 == 8 ? "C\xE9T"
                                                  : "CST";
            char stamp[64];
            std::snprintf(stamp, sizeof stamp, "%s %02d:%02d:%02d %s",
                          new_year ? "Jan 01 2014" : "Dec 31 2013", hour, minute % 60, second,
                          zone.c_str());
            testing::Page_Values values{.Stamp = stamp};
            values.Freq = minute % 7 == 0 ? "59.998" : minute % 3 == 0 ? "60.061" : "59.940";
            values.Wind = std::to_string(3000 + minute * 37 % 5000);
            if (minute == 23 * 60 && second == 15) {
                // 30000 + 5000 overflows the 16-bit net DC flow after the excursion is listed.
                values.DC_E = "30000";
                values.DC_L = "5000";
                values.DC_N = values.DC_R = values.DC_S = "-10000";
            }
            const std::string name = "page_" + std::to_string(tick);
            files.Write(name, testing::Page(values));
            if (tick % 37 == 0)
                args.push_back(":keep");
            if (tick == 100)
                args.push_back(":missing");
            args.push_back((files / name).string());
        }
    }
    return args;
}

// The SHA-256 of `bytes`, in hex, from the system's own sha256sum.
std::string Sha256(std::string_view bytes, const testing::Temp_Dir& scratch) {
    scratch.Write("digest-input", bytes);
    const std::string command = "sha256sum '" + (scratch / "digest-input").string() + "'";
    std::string digest(64, '\0');
    FILE* sum = ::popen(command.c_str(), "r");
    const bool read = sum && std::fread(digest.data(), 1, digest.size(), sum) == digest.size();
    if (sum)
        ::pclose(sum);
    return read ? digest : "sha256sum failed";
}

// What the tool wrote before its lines were written from kept texts, as the tool built from
// commit 6d363eff50231e910f9eb0693d384be664c502e9 printed it over Run_Of_Pages (its standard
// output, then each file it left as name, NUL, bytes, NUL in name order). A change that means to
// change the output rebuilds that tool (tools/replay/build_baseline_replay.sh) and takes these
// again from it. Since then one reason reads differently: an erased web file's no longer sends
// the user to the fetcher's window (the monitor names what the fetcher said, and the replay has
// no fetcher); with the old words put back the output is that tool's, byte for byte.
constexpr const char* Output_Before =
    "0f9098779b2eef85ac6ac8a13840ce2850ae9f17f12e3fbf0b243ff298d959df";
constexpr const char* Files_Before =
    "0c9c7e8c312fed93e9015bc238f204d0f05c972734faa2cf3868889b3a9ec586";

// The working directory's files, by name: what the run left.
std::map<std::string, std::string> Files_Left(const fs::path& dir) {
    std::map<std::string, std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
        left[entry.path().filename().string()] = Read_File_Bytes(entry.path());
    return left;
}

class Replay_Modes : public ::testing::Test {
protected:
    testing::Temp_Dir files;
    const std::vector<std::string> pages = Run_Of_Pages(files);

    // Runs `program` in a fresh working directory of its own, the pages on its command line or,
    // with `list`, in a list file.
    std::pair<Result, std::map<std::string, std::string>>
    Run(const std::string& program, std::vector<std::string> options, bool list) {
        testing::Temp_Dir work;
        const auto capture = files / ("capture" + std::to_string(runs_++));
        fs::create_directory(capture);
        std::vector<std::string> argv = {program, "--workdir", work.Path().string()};
        argv.insert(argv.end(), options.begin(), options.end());
        if (list) {
            std::string names;
            for (const auto& page : pages)
                names += page + "\n";
            files.Write("list", names);
            argv.push_back("--files-from");
            argv.push_back((files / "list").string());
        } else {
            argv.insert(argv.end(), pages.begin(), pages.end());
        }
        Result r = testing::Run_Program(argv, work.Path(), capture);
        EXPECT_EQ(r.status, 0) << program << ": " << r.err;
        EXPECT_TRUE(r.all_json) << program;
        return {std::move(r), Files_Left(work.Path())};
    }

private:
    int runs_ = 0;
};

TEST_F(Replay_Modes, WholeLinesAsBeforeAndEveryModeTellsTheSameRun) {
    const auto [whole, whole_files] = Run(TAZEL_REPLAY_PROGRAM, {}, true);
    const auto [changes, changes_files] =
        Run(TAZEL_REPLAY_PROGRAM, {"--changes", "--no-sync"}, true);
    const auto [quiet, quiet_files] = Run(TAZEL_REPLAY_PROGRAM, {"--quiet", "--no-sync"}, false);

    // The run is what it is meant to be: a cut-back, a rollover into the new year, failures.
    ASSERT_EQ(whole.lines.size(), pages.size());
    EXPECT_TRUE(whole_files.contains("Tazel_System_Conditions_Output.txt"));
    int snapshots = 0, dated_logs = 0;
    for (const auto& [name, bytes] : whole_files) {
        snapshots += name.starts_with(Excursion_Snapshot_Prefix);
        dated_logs += name.starts_with(Dated_Log_Prefix);
    }
    EXPECT_GE(snapshots, 1);
    EXPECT_EQ(dated_logs, 1);

    std::string left;
    for (const auto& [name, bytes] : whole_files)
        left += name + '\0' + bytes + '\0';
    EXPECT_EQ(Sha256(whole.out, files), Output_Before)
        << "the full lines differ from the tool's before";
    EXPECT_EQ(Sha256(left, files), Files_Before) << "the files differ from the tool's before";
    EXPECT_EQ(changes_files, whole_files);
    EXPECT_EQ(quiet_files, whole_files);

    // The changes, applied in order, rebuild the full lines' lists; the rest of each line is the
    // full line's.
    ASSERT_EQ(changes.lines.size(), whole.lines.size());
    json lists = json::object();
    for (std::size_t k = 0; k < whole.lines.size(); ++k) {
        json line = changes.lines[k];
        for (auto& [name, change] : line["lists"].items())
            testing::Apply_Change(change, lists[name]);
        line["lists"] = lists;
        ASSERT_EQ(line, whole.lines[k]) << "tick " << k + 1;
    }
    EXPECT_LT(changes.out.size() * 2, whole.out.size());

    // The summary counts what the full lines show.
    ASSERT_EQ(quiet.lines.size(), 1u) << quiet.out;
    const json& summary = quiet.lines[0];
    long processed = 0, failed = 0, days = 0;
    json reasons = json::object();
    json last_day = 0;
    for (const auto& line : whole.lines) {
        processed += line["boxes"]["SUCCESS_Textbox"]["background"] == "#00FF00";
        if (line["reason"].is_string()) {
            ++failed;
            const std::string reason = line["reason"];
            reasons[reason] = reasons.value(reason, 0) + 1;
        }
        days += line["state"]["IDOM_old"] != last_day;
        last_day = line["state"]["IDOM_old"];
    }
    long records = 0;
    for (const auto& [name, bytes] : whole_files)
        if (name == Running_Log_Name || name.starts_with(Dated_Log_Prefix))
            for (const auto& log_line : Split_Lines(bytes))
                records += std::count(log_line.begin(), log_line.end(), ',') == 19;
    const json expected = {
        {"ticks", whole.lines.size()},
        {"processed", processed},
        {"failed", failed},
        {"reasons", reasons},
        {"stopped", nullptr},
        {"records", records},
        {"days", days},
        {"dated_logs", dated_logs},
        {"excursion_files", snapshots + 1}, // and the old day's file at the rollover
        {"first_page_time", "Dec 31 2013 21:30:15 CST"},
        {"last_page_time", "Jan 01 2014 00:11:45 CST"},
    };
    EXPECT_EQ(summary, expected);
}

// A year of ticks, two a minute, named in one list: one process, one restart. A few small pages
// stand for the year's, on a memory-backed disk where there is one, without syncing.
TEST(Replay_Archive, AYearOfNamesRunsAsOneProcess) {
    constexpr long Year_Ticks = 365L * 24 * 60 * 2;
    testing::Temp_Dir files;
    const fs::path shm = "/dev/shm";
    std::optional<testing::Temp_Dir> work_on_shm;
    testing::Temp_Dir work_on_disk;
    fs::path work = work_on_disk.Path();
    if (fs::is_directory(shm)) {
        // Temp_Dir makes its directory under TMPDIR.
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string saved = tmpdir ? tmpdir : "";
        ::setenv("TMPDIR", shm.c_str(), 1);
        work_on_shm.emplace();
        tmpdir ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
        work = work_on_shm->Path();
    }
    files.Write("a", testing::Page());
    files.Write("b", testing::Page({.Stamp = "Jan 04 2013 14:05:45 CST"}));
    std::string list;
    list.reserve(static_cast<std::size_t>(Year_Ticks) * 2);
    for (long k = 0; k < Year_Ticks; ++k)
        list += k % 2 == 0 ? "a\n" : "b\n";
    files.Write("list", list);

    Result r = testing::Run_Program({TAZEL_REPLAY_PROGRAM, "--quiet", "--no-sync", "--workdir",
                                     work.string(), "--files-from", "list"},
                                    files.Path(), files.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 1u) << r.out;
    EXPECT_EQ(r.lines[0]["ticks"], Year_Ticks);
    EXPECT_EQ(r.lines[0]["processed"], Year_Ticks);
    EXPECT_EQ(Read_File_Bytes(work / Running_Log_Name),
              "RESTART\r\n2013,004,01,04,14,05,30,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,"
              "35,0,-5,18\r\n");
}

} // namespace
} // namespace tazel::replay
