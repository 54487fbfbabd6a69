/*
 * Passes each monitor tick to the feeds. The excursion follower sees the tick's record first. If a
 * publisher was given, the state message and any excursion end and start messages follow. If a
 * show_alert callback was given, desktop alerts come last. Prime goes before the ticks so an event
 * under way in the running log continues, and After_Tick catches every exception so a feed never
 * stops the monitor.
 */
#include "feeds.h"

#include "discovery.h"
#include "text_lines.h"
#include "work_files.h"

namespace tazel {

Feeds::Feeds(const Feed_Settings& settings, Publish publish, Show_Alert show_alert, Report report)
    : prefix_(settings.Mqtt.Topic_Prefix), publish_(std::move(publish)),
      show_alert_(std::move(show_alert)), report_(std::move(report)) {
    // Alerts exist only when there is a way to show them; otherwise alerts_ stays empty and Run
    // skips it.
    if (show_alert_)
        alerts_.emplace(settings.Alerts);
}

void Feeds::Prime(const std::filesystem::path& work_dir) {
    std::vector<std::string> lines;
    try {
        Read_Lines(work_dir / Running_Log_Name, lines);
    } catch (const std::exception&) {
        return; // no log yet: nothing under way
    }
    excursions_.Prime(lines);
}

void Feeds::After_Tick(const Tick_Outcome& tick) noexcept {
    try {
        Run(tick);
        // A successful tick clears the remembered problem, so the same failure after a good tick
        // is reported again.
        last_problem_.clear();
    } catch (const std::exception& e) {
        // Told once while it lasts; the monitor ticks on whatever a feed does.
        try {
            // Comparing with the last message reduces a problem that repeats every tick to one
            // report. The inner try keeps a failing report or string copy from escaping noexcept.
            if (e.what() != last_problem_ && report_)
                report_(std::string("feeds: ") + e.what() + "; the monitor goes on");
            last_problem_ = e.what();
        } catch (...) {
        }
    } catch (...) {
    }
}

void Feeds::Run(const Tick_Outcome& tick) {
    const auto step = excursions_.After_Update(tick);
    if (publish_) {
        // The state learns the open event's side before it builds its payload, so the state
        // message agrees with the excursion messages sent after it.
        state_.Set_Excursion(excursions_.Open() ? std::optional(excursions_.Open()->Side)
                                                : std::nullopt);
        publish_({Message_Kind::State, Feed_Topic(prefix_, "state"), state_.After_Update(tick),
                  true, 0});
        // An event that ended is told before one that started with the same record.
        if (step.Ended)
            publish_({Message_Kind::Event, Feed_Topic(prefix_, "excursion"),
                      Excursion_Payload(*step.Ended, true), false, 1});
        if (step.Started)
            publish_({Message_Kind::Event, Feed_Topic(prefix_, "excursion"),
                      Excursion_Payload(*step.Started, false), false, 1});
    }
    if (alerts_)
        for (const auto& alert : alerts_->After_Tick(tick, step.Started))
            show_alert_(alert);
}

} // namespace tazel
