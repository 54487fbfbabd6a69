// make_page_files DIR COUNT: the pages of COUNT ticks of the simulated run, one file each, for
// feeding the replay tool by hand or under a memory checker.
#include "page_files.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_page_files DIR COUNT\n", stderr);
        return 2;
    }
    try {
        const int count = std::stoi(argv[2]);
        std::filesystem::create_directories(argv[1]);
        tazel::page_runs::Write_Page_Files(argv[1], count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_page_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
