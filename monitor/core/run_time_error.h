// One kind of failure for everything that can go wrong inside an update: the update cycle
// catches it and counts a failed update; outside the update it stops the monitor.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tazel {

enum class Failure_Kind {
    Overflow,
    Type_Mismatch,
    Division_By_Zero,
    Invalid_Call, // a text position or length that cannot be used
    File_Error,
};

std::string_view Failure_Kind_Name(Failure_Kind kind);

class Run_Time_Error : public std::runtime_error {
public:
    Run_Time_Error(Failure_Kind kind, const std::string& reason)
        : std::runtime_error(std::string(Failure_Kind_Name(kind)) + ": " + reason), kind_(kind),
          reason_(reason) {}
    Failure_Kind Kind() const { return kind_; }
    const std::string& Reason() const { return reason_; }

private:
    Failure_Kind kind_;
    std::string reason_;
};

} // namespace tazel
