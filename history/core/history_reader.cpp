#include "history_reader.h"

#include <system_error>

namespace tazel {

History_Reader::History_Reader(std::filesystem::path dir, User& user)
    : user_(user), whole_(std::make_shared<History>(std::move(dir))) {}

Refresh_Result History_Reader::Read() {
    if (started_)
        return user_.Refresh(*whole_);
    // Once only, even when it fails: the next call follows, which reads whatever was missed.
    started_ = true;
    {
        auto look = std::make_shared<History>(whole_->Dir());
        look->Read_Only_Newest(Dated_Logs_First);
        try {
            look->Refresh();
            user_.First_Look(std::move(look));
        } catch (const std::system_error&) {
            // The whole read, next, says why.
        }
    }
    try {
        const Refresh_Result result = user_.Refresh(*whole_);
        user_.Whole_Read(result, {});
        return result;
    } catch (const std::system_error& e) {
        user_.Whole_Read({}, e.what());
        throw;
    }
}

} // namespace tazel
