// The feeds as the monitor's window runs them: the settings file read at start, the MQTT link,
// the tray for the alerts, all joined to the window by its hook after every tick.
#pragma once

#include "feeds.h"
#include "mqtt_link.h"
#include "published_configs.h"
#include "tick_outcome.h"
#include "tray_alerts.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tazel {

class Monitor_Feeds {
public:
    using Report = std::function<void(const std::string&)>;

    // Reads Tazel_Morvish_Settings.ini in the monitor's working directory. Nothing when no feed
    // is on: no file, every feed off, or every one that was on turned off by a problem, each of
    // which `report` has been told.
    static std::unique_ptr<Monitor_Feeds> Start(const std::filesystem::path& work_dir,
                                                Report report);

    // After every tick that returned normally: hands its outcome to the feeds. Throws nothing
    // into the tick.
    void After_Tick(const Tick_Outcome& tick, QWidget& window) noexcept;

    Mqtt_Link* Link() { return link_.get(); }

    // While MQTT is on and the broker away: one line for the status box's tooltip ("mqtt: cannot
    // connect to 127.0.0.1:1883: Connection refused; ... (away for 15 min)"), and whether the
    // broker has been away long enough to say so in a notice, once per spell.
    struct Connection_Trouble {
        std::string Line;
        bool Notice_Due = false;
    };
    std::optional<Connection_Trouble> Trouble();

    // A broker away this long is worth a notice over the window: a few failed attempts are
    // normal at a start or a broker's restart.
    static constexpr std::chrono::minutes Notice_After{5};

private:
    Monitor_Feeds() = default;

    bool alerts_on_ = false;
    bool trouble_noticed_ = false;
    std::unique_ptr<Mqtt_Link> link_;
    std::unique_ptr<Published_Configs> published_;
    Report report_;
    std::unique_ptr<Tray_Alerts> tray_;
    std::unique_ptr<Feeds> feeds_;
};

} // namespace tazel
