// What leaves the monitor after each tick: the state and excursion messages handed to the MQTT
// link, and the desktop alerts handed to the tray. Runs on the window's thread after every tick
// that returned normally, so it only builds and hands over: it waits on nothing, throws nothing
// into the tick and never touches the failed-update count.
#pragma once

#include "alerts.h"
#include "excursion_message.h"
#include "feed_settings.h"
#include "outgoing_queue.h"
#include "state_message.h"
#include "tick_outcome.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tazel {

class Feeds {
public:
    // Hands a message to the link; must return at once. Empty when MQTT is off.
    using Publish = std::function<void(Outgoing_Message)>;
    // Shows an alert. Empty when the alerts are off.
    using Show_Alert = std::function<void(const Alert&)>;
    using Report = std::function<void(const std::string&)>;

    Feeds(const Feed_Settings& settings, Publish publish, Show_Alert show_alert, Report report);

    // Reads the records already in the monitor's running log, so an excursion under way when
    // the monitor last stopped is not told as new.
    void Prime(const std::filesystem::path& work_dir);

    // After every tick that returned normally, with its outcome: all the feeds know of it.
    void After_Tick(const Tick_Outcome& tick) noexcept;

private:
    void Run(const Tick_Outcome& tick);

    std::string prefix_;
    Publish publish_;
    Show_Alert show_alert_;
    Report report_;
    State_Message state_;
    Excursion_Follower excursions_;
    std::optional<Alert_Rules> alerts_;
    std::string last_problem_;
};

} // namespace tazel
