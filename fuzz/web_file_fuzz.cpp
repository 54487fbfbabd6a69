// Arbitrary bytes as web files: up to four of them, separated by Tick_Separator, each put into
// the web file and followed by one tick of a fresh monitor. A run that stops with a message is a
// legal outcome; a crash, a sanitizer report, another exception or a broken invariant below is
// a finding.
#include "exchange_files.h"
#include "form_model.h"
#include "run_time_error.h"
#include "text_lines.h"
#include "update_cycle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Tick_Separator = "<<TICK>>";
constexpr std::size_t Max_Ticks = 4;

// One directory for the whole session, emptied before each input: a directory per input would
// cost more than the ticks. In memory when the machine offers it, since the restart merge
// syncs the running log to disk once per input.
class Session_Dir {
public:
    Session_Dir() {
        fs::path base = fs::temp_directory_path();
        std::error_code ec;
        if (std::getenv("TMPDIR") == nullptr && fs::is_directory("/dev/shm", ec))
            base = "/dev/shm";
        std::string pattern = (base / "tazel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~Session_Dir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    void Empty() const {
        for (const auto& entry : fs::directory_iterator(path_))
            fs::remove_all(entry.path());
    }

private:
    fs::path path_;
};

std::vector<std::string_view> Split_Ticks(std::string_view input) {
    std::vector<std::string_view> web_files;
    for (std::size_t at; web_files.size() + 1 < Max_Ticks &&
                         (at = input.find(Tick_Separator)) != std::string_view::npos;) {
        web_files.push_back(input.substr(0, at));
        input.remove_prefix(at + Tick_Separator.size());
    }
    web_files.push_back(input);
    return web_files;
}

void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

long long Count_Of(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

// What every tick that returns must leave, whatever the page held.
void Check_Tick(const tazel::Monitor& m, long long count_before) {
    const auto& form = m.Form;
    const bool green = form.SUCCESS_Textbox.Back_Colour == tazel::Green;
    const bool red = form.SUCCESS_Textbox.Back_Colour == tazel::Red;
    Require(green || red, "the status box is green or red after a tick");
    Require(red == !form.Failure_Reason.empty(), "a failed update, and only one, has a reason");
    const long long rise = Count_Of(form.SUCCESS_Textbox.Text) - count_before;
    Require(green ? rise == 0 : rise == 1 || rise == 2,
            "the count rises by 1 or 2 (load failure) exactly when the update failed");
    const auto& sorted = form.Freq_Sorted_Listbox.Items;
    Require(std::is_sorted(sorted.begin(), sorted.end()), "the sorted excursion list is sorted");
    Require(tazel::Read_File_Bytes(m.Work_Dir / tazel::Web_File_Name) == "ERASED\r\n",
            "the web file is erased after a tick");
    const std::string log = tazel::Read_File_Bytes(m.Work_Dir / tazel::Running_Log_Name);
    Require(log.empty() || (log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0),
            "the running log holds whole lines only");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Session_Dir dir;
    dir.Empty();

    tazel::Monitor m(dir.Path(), [] {});
    m.Form.Morvish_URL_Textbox.Text = TAZEL_DEFAULT_URL;
    try {
        for (std::string_view web_file : Split_Ticks({reinterpret_cast<const char*>(data), size})) {
            tazel::Replace_File(dir.Path() / tazel::Web_File_Name, web_file);
            const long long count_before = Count_Of(m.Form.SUCCESS_Textbox.Text);
            tazel::Timer1_Timer(m);
            Check_Tick(m, count_before);
        }
    } catch (const tazel::Run_Time_Error&) {
        // The monitor stopped with a message: a legal end of a run.
    }
    return 0;
}
