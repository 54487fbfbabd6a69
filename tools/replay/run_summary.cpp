#include "run_summary.h"

#include "page_health.h"
#include "replay.h"

namespace tazel::replay {

void Run_Summary::Before_Tick(const Monitor& m) {
    logging_day_before_ = m.State.IDOM_old;
}

void Run_Summary::After_Tick(const Monitor& m, const std::optional<std::string>& stopped) {
    ++ticks_;
    const auto& form = m.Form;
    if (!form.Failure_Reason.empty()) {
        ++failed_;
        ++reasons_[form.Failure_Reason];
    }
    if (form.SUCCESS_Textbox.Back_Colour == Green)
        ++processed_;
    if (m.State.IDOM_old != logging_day_before_)
        ++days_;
    if (m.Reading.Timestamp_Seen) {
        last_page_time_ = Page_Time_Text(m.Reading);
        if (!first_page_time_)
            first_page_time_ = last_page_time_;
    }
    if (stopped)
        stopped_ = stopped;
}

std::string Run_Summary::Json_Line(const Monitor& m) const {
    using Json = nlohmann::ordered_json;
    auto text = [](const std::optional<std::string>& t) {
        return t ? Json(Json_Text(*t)) : Json(nullptr);
    };
    Json reasons = Json::object();
    for (const auto& [reason, count] : reasons_)
        reasons[Json_Text(reason)] = count;
    Json line;
    line["ticks"] = ticks_;
    line["processed"] = processed_;
    line["failed"] = failed_;
    line["reasons"] = std::move(reasons);
    line["stopped"] = text(stopped_);
    line["records"] = m.Written.Records;
    line["days"] = days_;
    line["dated_logs"] = m.Written.Dated_Logs;
    line["excursion_files"] = m.Written.Excursion_Files;
    line["first_page_time"] = text(first_page_time_);
    line["last_page_time"] = text(last_page_time_);
    return replay::Json_Line(line) + '\n';
}

} // namespace tazel::replay
