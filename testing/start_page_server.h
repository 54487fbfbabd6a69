// The real page server on a free loopback port, for tests that fetch from it.
#pragma once

#include "child_process.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tazel::testing {

struct Running_Page_Server {
    std::unique_ptr<Child> process;
    int port = 0;

    std::string Url(std::string_view query = "") const;
};

// Starts Tazel_Page_Server --port 0 with `options` and waits for the port it prints first. Its
// request log goes to `log_file` (empty: discarded). Throws when no port comes within 10 s.
Running_Page_Server Start_Page_Server(const std::vector<std::string>& options,
                                      const std::filesystem::path& log_file = {});

} // namespace tazel::testing
