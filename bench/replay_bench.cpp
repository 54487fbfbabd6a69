// The replay tool over 10,000 simulated pages, run as a user runs it (the built program, its
// JSON going nowhere), beside the floor: reading the same 10,000 files and appending one line
// for each.
#include "page_files.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using tazel::testing::Temp_Dir;

constexpr int Page_Count = 10000;

struct Page_Files {
    Temp_Dir dir;
    std::vector<std::string> names = tazel::bench::Write_Page_Files(dir.Path(), Page_Count);
};

// Made once, the first time a benchmark asks, and left for the program's end to remove.
const Page_Files& Pages() {
    static const Page_Files pages;
    return pages;
}

void BM_Floor_Read_Pages_And_Append_Line(benchmark::State& state) {
    const auto& pages = Pages();
    Temp_Dir dir;
    int fd = ::open((dir / "log.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string line =
        "2013,362,12,28,12,00,15,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
    for (auto _ : state) {
        for (const auto& name : pages.names) {
            std::ifstream in(pages.dir / name, std::ios::binary);
            std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            benchmark::DoNotOptimize(page.data());
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                state.SkipWithError("write failed");
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * Page_Count);
}
BENCHMARK(BM_Floor_Read_Pages_And_Append_Line)->Unit(benchmark::kMillisecond)->UseRealTime();

// Forks and runs the tool in the pages' folder, so the command line holds short names.
int Run_Replay(const Page_Files& pages, const std::filesystem::path& work_dir) {
    std::vector<std::string> args = {TAZEL_REPLAY_PROGRAM, "--workdir", work_dir.string()};
    args.insert(args.end(), pages.names.begin(), pages.names.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::chdir(pages.dir.Path().c_str()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Replay_Tool(benchmark::State& state) {
    const auto& pages = Pages();
    std::optional<Temp_Dir> work;
    for (auto _ : state) {
        state.PauseTiming();
        work.emplace(); // a fresh working directory: every run starts with a restart
        state.ResumeTiming();
        if (Run_Replay(pages, work->Path()) != 0)
            state.SkipWithError("the replay did not run every tick");
    }
    state.SetItemsProcessed(state.iterations() * Page_Count);
}
// A run takes seconds; three give a median without holding the machine for minutes.
BENCHMARK(BM_Replay_Tool)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
