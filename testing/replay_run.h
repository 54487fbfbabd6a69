// Runs a built replay tool as a user would, for the tests: in a directory of the test's choice,
// its standard input from a file, its output and messages captured whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tazel::testing {

struct Result {
    int status = -1; // the exit status, or -1 when it did not exit
    std::string out;
    std::string err;
    // Standard output line by line, each parsed; a line that is not JSON is discarded.
    std::vector<nlohmann::json> lines;
    bool all_json = true;
};

inline std::string Read_Whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `capture_dir` receives the files "stdout" and "stderr"; `input`, when given, is the standard
// input.
inline Result Run_Program(std::vector<std::string> argv, const std::filesystem::path& run_in,
                          const std::filesystem::path& capture_dir,
                          const std::filesystem::path& input = {}) {
    const auto out_path = capture_dir / "stdout";
    const auto err_path = capture_dir / "stderr";
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || ::chdir(run_in.c_str()) != 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::dup2(in, 0) < 0)
            ::_exit(127);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    Result r;
    int wait_status = 0;
    if (pid < 0 || ::waitpid(pid, &wait_status, 0) != pid || !WIFEXITED(wait_status))
        return r;
    r.status = WEXITSTATUS(wait_status);
    r.out = Read_Whole(out_path);
    r.err = Read_Whole(err_path);
    std::size_t begin = 0;
    for (std::size_t end; (end = r.out.find('\n', begin)) != std::string::npos; begin = end + 1) {
        auto line = nlohmann::json::parse(r.out.substr(begin, end - begin), nullptr, false);
        if (line.is_discarded())
            r.all_json = false;
        else
            r.lines.push_back(std::move(line));
    }
    if (begin != r.out.size())
        r.all_json = false; // a last line without its end
    return r;
}

// Applies one list's change from a --changes line to the list as the lines so far built it, as
// the usage text tells a reader to.
inline void Apply_Change(const nlohmann::json& change, nlohmann::json& list) {
    if (!list.is_array() || change.at("cleared").get<bool>())
        list = nlohmann::json::array();
    if (change.contains("removed")) {
        const auto& removed = change["removed"];
        if (removed.is_number()) {
            list.erase(list.begin(), list.begin() + removed.get<std::ptrdiff_t>());
        } else {
            for (const auto& item : removed)
                list.erase(std::find(list.begin(), list.end(), item));
        }
    }
    for (const auto& added : change.at("added")) {
        if (added.is_array())
            list.insert(list.begin() + added[0].get<std::ptrdiff_t>(), added[1]);
        else
            list.push_back(added);
    }
}

} // namespace tazel::testing
