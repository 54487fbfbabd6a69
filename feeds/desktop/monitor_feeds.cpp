/*
 * Builds the monitor's feeds from the settings file and runs them after each tick. Start reports
 * every settings problem, builds the published-configs record and the MQTT link when MQTT is on,
 * and returns nothing if neither the link nor the alerts remain. The Feeds object gets callbacks
 * into the link and into this object's tray. After_Tick makes the tray when it is first called,
 * forgets retired configs once the link has drained, and then passes the tick on. Trouble turns
 * the link's spell away into a tooltip line and a notice flag that is set once per spell.
 */
#include "monitor_feeds.h"

#include "settings_file.h"

namespace tazel {

std::unique_ptr<Monitor_Feeds> Monitor_Feeds::Start(const std::filesystem::path& work_dir,
                                                    Report report) {
    std::vector<std::string> problems;
    const auto entries = Read_Settings_File(work_dir / Settings_File_Name, problems);
    if (!entries)
        return nullptr;
    Feed_Settings settings = Read_Feed_Settings(*entries, problems);
    for (const auto& line : problems)
        report(line);

    std::unique_ptr<Monitor_Feeds> feeds(new Monitor_Feeds);
    if (settings.Mqtt.Enabled) {
        auto configs = Discovery_Configs(settings.Mqtt.Topic_Prefix, settings.Mqtt.Discovery_Prefix,
                                         settings.Mqtt.Web_Url);
        // This is the fallback: if the published-configs record cannot be made, the link still
        // connects with the freshly built configs.
        auto connect_set = configs;
        try {
            auto published = std::make_unique<Published_Configs>(work_dir / Published_Configs_Name,
                                                                 std::move(configs));
            connect_set = published->Connect_Set();
            published->Remember();
            feeds->published_ = std::move(published);
        } catch (const std::exception& e) {
            report(std::string("mqtt: ") + e.what() +
                   "; Home Assistant entities no longer published may stay behind");
        }
        try {
            // The link is made after the record, so it gets the record's connect set whenever the
            // record exists.
            feeds->link_ =
                std::make_unique<Mqtt_Link>(settings.Mqtt, std::move(connect_set), report);
        } catch (const Mqtt_Setup_Error& e) {
            report(std::string(Settings_File_Name) + ": " + e.what() +
                   "; MQTT publishing stays off");
        }
    }
    feeds->alerts_on_ = settings.Alerts.Enabled;
    // MQTT can end up off through a setup error even though it was enabled, so this check comes
    // after the link attempt.
    if (!feeds->link_ && !feeds->alerts_on_)
        return nullptr;

    Feeds::Publish publish;
    if (feeds->link_)
        publish = [link = feeds->link_.get()](Outgoing_Message message) {
            link->Publish(std::move(message));
        };
    Feeds::Show_Alert show;
    if (feeds->alerts_on_)
        show = [raw = feeds.get()](const Alert& alert) {
            if (raw->tray_)
                raw->tray_->Show(alert);
        };
    // A copy is kept before `report` is moved into Feeds, so After_Tick can still report a failure
    // to forget retired configs.
    feeds->report_ = report;
    feeds->feeds_ =
        std::make_unique<Feeds>(settings, std::move(publish), std::move(show), std::move(report));
    // Primed only after both callbacks are in place.
    feeds->feeds_->Prime(work_dir);
    return feeds;
}

std::optional<Monitor_Feeds::Connection_Trouble> Monitor_Feeds::Trouble() {
    const auto trouble = link_ ? link_->Connection_Trouble() : std::nullopt;
    if (!trouble) {
        trouble_noticed_ = false;
        return std::nullopt;
    }
    // For example, if Lasted is 45 s, minutes is 0 and the line ends "(away for 45 s)". If it is
    // 900 s, the line ends "(away for 15 min)".
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(trouble->Lasted);
    Connection_Trouble result;
    result.Line = trouble->Line + " (away for " +
                  (minutes.count() < 1 ? std::to_string(trouble->Lasted.count()) + " s"
                                       : std::to_string(minutes.count()) + " min") +
                  ")";
    // Notice_Due is true on the first call at or past Notice_After in a spell. Later calls give
    // false until a call that finds no trouble clears trouble_noticed_.
    result.Notice_Due = !trouble_noticed_ && trouble->Lasted >= Notice_After;
    trouble_noticed_ = trouble_noticed_ || result.Notice_Due;
    return result;
}

void Monitor_Feeds::After_Tick(const Tick_Outcome& tick, QWidget& window) noexcept {
    // The tray is made with the first tick, when the window it belongs to is shown; without it
    // the alerts have nowhere to go, which must not stop the messages.
    if (alerts_on_ && !tray_) {
        try {
            tray_ = std::make_unique<Tray_Alerts>(window);
        } catch (...) {
            alerts_on_ = false;
        }
    }
    // Checked before this tick's state is handed over: a link that is idle now has taken the
    // whole set of its connection, removals included.
    if (published_ && !published_->Retired().empty() && link_ && link_->Connected() &&
        link_->Idle()) {
        try {
            published_->Forget_Retired();
        } catch (const std::exception& e) {
            // Dropping the record stops later attempts to forget; MQTT publishing goes on through
            // the link.
            published_.reset();
            if (report_)
                report_(std::string("mqtt: ") + e.what());
        }
    }
    // The feeds get the tick last, after the tray exists and the retired configs are handled.
    feeds_->After_Tick(tick);
}

} // namespace tazel
