#include "csv_export.h"
#include "day_stream.h"
#include "history.h"
#include "log_file.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tazel {
namespace {

using testing::Temp_Dir;
namespace fs = std::filesystem;

const std::string Dated = "TAZEL_MORVISH_LOG_2013_004_Jan_04_09876_5995.txt";
const std::string Running(Running_Log_Name);

std::string Record_At(int minute) {
    char line[120];
    std::snprintf(line, sizeof line,
                  "2013,004,01,04,14,%02d,30,CST,60.000,0.001,45123,61234,09876,21.9,1,2,3,4,5,"
                  "15\r\n",
                  minute);
    return line;
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Expected_Skip {
    std::string File;
    std::int64_t Line;
    std::string Why;
};

// A directory holding something that is not a log to read as one, and what a reading finds.
struct Case {
    const char* Name;
    std::function<void(const fs::path& dir, const fs::path& outside)> Make;
    std::int64_t Records;
    std::vector<Expected_Skip> Lines;
    std::vector<Skipped_File> Files;
};

const Case Cases[] = {
    {"a link to a file outside the directory",
     [](const fs::path& dir, const fs::path& outside) {
         Write(outside / "elsewhere.txt", Record_At(1) + Record_At(2) + Record_At(3));
         fs::create_symlink(outside / "elsewhere.txt", dir / Dated);
         Write(dir / Running, Record_At(10) + Record_At(11));
     },
     2,
     {},
     {{Dated, "a symbolic link"}}},
    {"a FIFO as the running log",
     [](const fs::path& dir, const fs::path&) {
         Write(dir / Dated, Record_At(1) + Record_At(2));
         ASSERT_EQ(::mkfifo((dir / Running).c_str(), 0600), 0);
     },
     2,
     {},
     {{Running, "a FIFO"}}},
    {"a sparse running log of 2 GB with no line end",
     [](const fs::path& dir, const fs::path&) {
         Write(dir / Running, Record_At(1) + Record_At(2));
         fs::resize_file(dir / Running, std::uintmax_t{2} << 30);
     },
     2,
     {{Running, 3, std::string(Line_Too_Long_Why)}},
     {}},
    {"a line past the longest, and one of exactly the longest",
     [](const fs::path& dir, const fs::path&) {
         Write(dir / Dated, Record_At(1) + std::string(Longest_Line + 1, ',') + "\r\n" +
                                Record_At(2) + std::string(Longest_Line, 'x') + "\r\n" +
                                Record_At(3));
     },
     3,
     {{Dated, 2, std::string(Line_Too_Long_Why)}, {Dated, 4, "fewer than 20 fields"}},
     {}},
};

void Expect_Skips(const std::vector<Skipped_Line>& lines, const std::vector<Expected_Skip>& want) {
    ASSERT_EQ(lines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(lines[i].File, want[i].File);
        EXPECT_EQ(lines[i].Line, want[i].Line);
        EXPECT_EQ(lines[i].Why, want[i].Why);
    }
}

void Expect_Files(const std::vector<Skipped_File>& files, const std::vector<Skipped_File>& want) {
    ASSERT_EQ(files.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(files[i].Name, want[i].Name);
        EXPECT_EQ(files[i].Kind, want[i].Kind);
    }
}

TEST(Log_Files, OnlyRegularFilesAreReadAndALineWithoutEndIsBounded) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        Temp_Dir dir, outside;
        c.Make(dir.Path(), outside.Path());

        std::ostringstream notes;
        History history(dir.Path());
        history.Notes_To(&notes);
        history.Refresh();
        EXPECT_EQ(history.Store().Record_Count(), c.Records);
        Expect_Skips(history.Skipped_Lines(), c.Lines);
        Expect_Files(history.Skipped_Files(), c.Files);
        // Nothing is read again, and a file passed over is named once.
        const auto again = history.Refresh();
        EXPECT_EQ(again.Bytes_Read, 0);
        EXPECT_EQ(history.Lines_Skipped(), static_cast<std::int64_t>(c.Lines.size()));
        Expect_Files(history.Skipped_Files(), c.Files);
        size_t note_lines = 0;
        for (char ch : notes.str())
            note_lines += ch == '\n';
        EXPECT_EQ(note_lines, c.Files.size()) << notes.str();

        Day_Stream stream(dir.Path());
        stream.Notes_To(nullptr);
        std::ostringstream streamed;
        EXPECT_EQ(Write_Records_Csv(stream, std::nullopt, std::nullopt, streamed),
                  static_cast<size_t>(c.Records));
        Expect_Skips(stream.Skipped_Lines(), c.Lines);
    }
}

// A line that grows past the longest over several readings is skipped once, and the reading
// goes on after its end.
TEST(Log_Files, ALongLineWrittenOverSeveralReadingsIsSkippedOnce) {
    Temp_Dir dir;
    const fs::path running = dir.Path() / Running;
    Write(running, Record_At(1) + std::string(40000, 'x'));
    History history(dir.Path());
    history.Refresh();
    EXPECT_EQ(history.Store().Record_Count(), 1);
    EXPECT_EQ(history.Lines_Skipped(), 0);
    std::ofstream(running, std::ios::binary | std::ios::app) << std::string(40000, 'x');
    history.Refresh();
    EXPECT_EQ(history.Lines_Skipped(), 1);
    std::ofstream(running, std::ios::binary | std::ios::app)
        << std::string(40000, 'x').append("\r\n").append(Record_At(2));
    history.Refresh();
    EXPECT_EQ(history.Store().Record_Count(), 2);
    Expect_Skips(history.Skipped_Lines(), {{Running, 2, std::string(Line_Too_Long_Why)}});
}

} // namespace
} // namespace tazel
