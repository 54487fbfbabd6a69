/*
 * Adds up a quiet run, tick by tick, and prints it as one line when the run ends. After_Tick
 * counts ticks, failures by reason, processed ticks and days begun, and keeps the first and last
 * page time read. It also keeps the latest stop message. Json_Line adds the monitor's own written
 * counts.
 */
#include "run_summary.h"

#include "replay_output.h"

namespace tazel::replay {

void Run_Summary::After_Tick(const Tick_Outcome& tick) {
    ++ticks_;
    // A non-empty reason is what marks a failed tick; a tick with an empty reason is not counted
    // as failed.
    if (!tick.Reason.empty()) {
        ++failed_;
        ++reasons_[tick.Reason];
    }
    if (tick.Processed)
        ++processed_;
    if (tick.Day_Changed)
        ++days_;
    // Ticks whose page time is empty are skipped. The first time seen is kept, and the last is
    // overwritten on each tick that has one.
    if (!tick.Page_Time.empty()) {
        last_page_time_ = tick.Page_Time;
        if (!first_page_time_)
            first_page_time_ = last_page_time_;
    }
    if (tick.Stopped)
        stopped_ = tick.Stopped;
}

std::string Run_Summary::Json_Line(const Monitor& m) const {
    using Json = nlohmann::ordered_json;
    auto text = [](const std::optional<std::string>& t) {
        return t ? Json(Json_Text(*t)) : Json(nullptr);
    };
    // Starts as an empty object, so "reasons" prints {} rather than null when nothing failed. The
    // std::map gives the reasons in sorted order.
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
