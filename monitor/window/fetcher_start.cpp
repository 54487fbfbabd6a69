#include "fetcher_start.h"

#include "run_time_error.h"

namespace tazel {

Monitor::Fetcher_Starter Make_Fetcher_Starter(std::filesystem::path program_dir,
                                              std::filesystem::path work_dir) {
    return [program_dir, work_dir] {
        if (const auto failure = Start_Beside(program_dir, Fetcher_Program_Name, work_dir))
            throw Run_Time_Error(Failure_Kind::File_Error, *failure);
    };
}

} // namespace tazel
