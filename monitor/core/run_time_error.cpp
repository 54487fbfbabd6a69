/*
 * Gives the fixed name that prefixes a Run_Time_Error's message.
 */
#include "run_time_error.h"

namespace tazel {

std::string_view Failure_Kind_Name(Failure_Kind kind) {
    switch (kind) {
    case Failure_Kind::Overflow:
        return "overflow";
    case Failure_Kind::Type_Mismatch:
        return "type mismatch";
    case Failure_Kind::Division_By_Zero:
        return "division by zero";
    case Failure_Kind::Invalid_Call:
        return "invalid procedure call";
    case Failure_Kind::File_Error:
        return "file error";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "run-time failure";
}

} // namespace tazel
