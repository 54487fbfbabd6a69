/*
 * Checks the discovery configs in three ways: each config against tables of the keys, units and
 * classes Home Assistant takes; the topic and discovery prefixes against topics, ids and the
 * device; and each state-fed template rendered by Jinja2 over state messages the feeds really
 * publish. The fixture drives Feeds from a Cycle_Run tick by tick, keeps the last payload on each
 * topic, copies chosen states aside with Keep, and renders them all at once with Render.
 */
#include "cycle_run.h"
#include "discovery.h"
#include "feeds.h"
#include "render_templates.h"
#include "state_message.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

namespace tazel {
namespace {

using Json = nlohmann::json;
using Names = std::set<std::string>;

// What Home Assistant accepts, written down from its documentation:
// home-assistant.io/integrations/sensor (device classes and the units each takes, state
// classes), /integrations/binary_sensor (device classes), /integrations/sensor.mqtt,
// /integrations/binary_sensor.mqtt and /integrations/event.mqtt (the keys of each config), and
// /integrations/mqtt (discovery topics, origin, device, availability). A key, unit or class
// outside these makes Home Assistant drop the entity with one log line.
const std::map<std::string, Names> Sensor_Units = {
    {"frequency", {"Hz", "kHz", "MHz", "GHz"}},
    {"power", {"mW", "W", "kW", "MW", "GW", "TW", "BTU/h"}},
    {"enum", {}},      // no unit, and no state class
    {"timestamp", {}}, // no unit, and no state class
};
// Checked only where a row's expected state class is non-empty.
const Names Sensor_State_Classes = {"measurement", "total", "total_increasing"};
// outside_band's "problem" must be in this set.
const Names Binary_Sensor_Classes = {"battery", "connectivity", "problem", "running",  "safety",
                                     "power",   "moving",       "opening", "presence", "update"};
// Each config key is checked against these plus its component's own set.
const Names Common_Keys = {"availability",
                           "availability_mode",
                           "availability_template",
                           "availability_topic",
                           "device",
                           "enabled_by_default",
                           "encoding",
                           "entity_category",
                           "entity_picture",
                           "icon",
                           "json_attributes_template",
                           "json_attributes_topic",
                           "name",
                           "origin",
                           "payload_available",
                           "payload_not_available",
                           "qos",
                           "unique_id",
                           "state_topic",
                           "value_template",
                           "device_class"};
// Looked up with at(), so a component missing from this map throws and fails the test instead of
// passing unchecked.
const std::map<std::string, Names> Component_Keys = {
    {"sensor",
     {"expire_after", "force_update", "last_reset_value_template", "options", "state_class",
      "suggested_display_precision", "unit_of_measurement"}},
    {"binary_sensor", {"expire_after", "force_update", "off_delay", "payload_off", "payload_on"}},
    {"event", {"event_types"}},
};
// Keys allowed inside the device object.
const Names Device_Keys = {"configuration_url", "connections",    "hw_version", "identifiers",
                           "manufacturer",      "model",          "model_id",   "name",
                           "serial_number",     "suggested_area", "sw_version", "via_device"};
// Keys allowed inside origin; name is also required on its own.
const Names Origin_Keys = {"name", "sw_version", "support_url"};
const Names Availability_Modes = {"all", "any", "latest"};
const Names Entity_Categories = {"diagnostic"}; // "config" is refused for a read-only entity

// What a published config must be: where it goes and what Home Assistant makes of it.
struct Expected {
    const char* topic; // after "homeassistant/"
    const char* unit;  // "" for none
    const char* device_class;
    // Empty means the config must have no state_class, since Text reads a missing key as "".
    const char* state_class;
    int precision;            // -1: none given
    bool only_when_processed; // or whenever the monitor is connected
    // Whether entity_category must be "diagnostic"; false means it must be absent or another
    // value.
    bool diagnostic;
};

// clang-format off
const Expected Every_Config[] = {
    {"sensor/tazel_morvish/frequency_hz/config",  "Hz", "frequency", "measurement", 3, true, false},
    {"sensor/tazel_morvish/time_error_s/config",  "s",  "",          "measurement", 3, true, false},
    {"sensor/tazel_morvish/demand_mw/config",     "MW", "power",     "measurement", 0, true, false},
    {"sensor/tazel_morvish/capacity_mw/config",   "MW", "power",     "measurement", 0, true, false},
    {"sensor/tazel_morvish/wind_mw/config",       "MW", "power",     "measurement", 0, true, false},
    {"sensor/tazel_morvish/wind_percent/config",  "%",  "",          "measurement", 1, true, false},
    {"sensor/tazel_morvish/dc_ties_mw_e/config",  "MW", "power",     "measurement", 0, true, false},
    {"sensor/tazel_morvish/dc_ties_mw_l/config",  "MW", "power",     "measurement", 0, true, false},
    {"sensor/tazel_morvish/dc_ties_mw_n/config",  "MW", "power",     "measurement", 0, true, false},
    {"sensor/tazel_morvish/dc_ties_mw_r/config",  "MW", "power",     "measurement", 0, true, false},
    {"sensor/tazel_morvish/dc_ties_mw_s/config",  "MW", "power",     "measurement", 0, true, false},
    {"sensor/tazel_morvish/dc_net_mw/config",     "MW", "power",     "measurement", 0, true, false},
    {"sensor/tazel_morvish/status/config",        "",   "enum",      "",            -1, false, true},
    {"sensor/tazel_morvish/failed_updates/config", "",  "",     "total_increasing", 0, false, true},
    {"sensor/tazel_morvish/page_time/config",     "",   "timestamp", "",            -1, false, true},
    {"binary_sensor/tazel_morvish/outside_band/config", "", "problem", "",          -1, true, false},
    {"event/tazel_morvish/excursion/config",      "",   "",          "",            -1, false, false},
};
// clang-format on

std::string Text(const Json& config, const char* key) {
    // A missing key reads as empty, so an expected "" checks that the key is absent.
    return config.contains(key) ? config[key].get<std::string>() : "";
}

TEST(Discovery, EveryConfigIsOneHomeAssistantAccepts) {
    // Only the topic prefix is given, so the default discovery prefix applies; the expected topics
    // assume it is "homeassistant".
    const auto configs = Discovery_Configs("tazel_morvish");
    // Configs are matched to Every_Config by index, so a new entity needs a new row at the same
    // place in the table.
    ASSERT_EQ(configs.size(), std::size(Every_Config));
    // Captures the component; the node and object segments allow only letters, digits, "_" and
    // "-".
    const std::regex topic_rule("homeassistant/(\\w+)/[a-zA-Z0-9_-]+/[a-zA-Z0-9_-]+/config");
    Names unique_ids;
    for (size_t i = 0; i < configs.size(); ++i) {
        const Expected& want = Every_Config[i];
        SCOPED_TRACE(want.topic);
        EXPECT_EQ(configs[i].Topic, std::string("homeassistant/") + want.topic);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(configs[i].Topic, match, topic_rule));
        const std::string component = match[1];
        const Json config = Json::parse(configs[i].Payload);

        // Only keys the component takes, with what it takes for them.
        Names allowed = Common_Keys;
        // merge takes elements out of its argument, so it is given a copy; the table itself is
        // const.
        allowed.merge(Names(Component_Keys.at(component)));
        for (const auto& [key, value] : config.items()) {
            EXPECT_TRUE(allowed.contains(key)) << key;
        }
        for (const auto& [key, value] : config["device"].items()) {
            EXPECT_TRUE(Device_Keys.contains(key)) << key;
        }
        for (const auto& [key, value] : config["origin"].items()) {
            EXPECT_TRUE(Origin_Keys.contains(key)) << key;
        }
        EXPECT_TRUE(config["origin"].contains("name"));
        // insert's second is false for an id seen before, so two entities sharing a unique_id fail
        // here.
        EXPECT_TRUE(unique_ids.insert(Text(config, "unique_id")).second);

        EXPECT_EQ(Text(config, "unit_of_measurement"), want.unit);
        EXPECT_EQ(Text(config, "device_class"), want.device_class);
        EXPECT_EQ(Text(config, "state_class"), want.state_class);
        // value() gives -1 for a missing key, the table's marker for no precision.
        EXPECT_EQ(config.value("suggested_display_precision", -1), want.precision);
        if (component == "sensor") {
            const auto units = Sensor_Units.find(want.device_class);
            // Classes listed with no units, enum and timestamp, must have neither unit nor state
            // class; a class absent from the map, such as the empty one of time error, is not
            // checked for units.
            if (units != Sensor_Units.end() && units->second.empty()) {
                EXPECT_EQ(Text(config, "unit_of_measurement"), "");
                EXPECT_EQ(Text(config, "state_class"), "");
            } else if (units != Sensor_Units.end()) {
                // For example demand_mw: class power, unit MW, which the power set holds.
                EXPECT_TRUE(units->second.contains(want.unit));
            }
            if (!std::string(want.state_class).empty()) {
                EXPECT_TRUE(Sensor_State_Classes.contains(want.state_class));
            }
            if (std::string(want.device_class) == "enum") {
                // An enum sensor must list its options.
                EXPECT_FALSE(config["options"].empty());
            }
        }
        if (component == "binary_sensor") {
            EXPECT_TRUE(Binary_Sensor_Classes.contains(want.device_class));
        }
        if (component == "event") {
            EXPECT_EQ(config["event_types"], Json::array({"start", "end"}));
            // Subscribed at the QoS the excursion messages are sent at.
            EXPECT_EQ(config["qos"], 1);
        }
        // Compared as booleans, so a non-diagnostic row fails if the category is "diagnostic".
        EXPECT_EQ(config.value("entity_category", "") == "diagnostic", want.diagnostic);
        if (config.contains("entity_category")) {
            EXPECT_TRUE(Entity_Categories.contains(config["entity_category"]));
        }

        // The monitor's availability always; the state's status too for what goes stale.
        EXPECT_FALSE(config.contains("availability_topic")); // not beside a list
        const Json& availability = config["availability"];
        // Readings and the band sensor list two sources, the monitor's own and the state's status;
        // every other config lists one.
        ASSERT_EQ(availability.size(), want.only_when_processed ? 2u : 1u);
        // The first entry is always the monitor's availability topic, with no template.
        EXPECT_EQ(availability[0], Json({{"topic", "tazel_morvish/availability"}}));
        if (want.only_when_processed) {
            EXPECT_EQ(availability[1]["topic"], "tazel_morvish/state");
            // With two sources, "all" keeps the entity available only while both say online.
            EXPECT_EQ(config["availability_mode"], "all");
        }
        if (config.contains("availability_mode")) {
            EXPECT_TRUE(Availability_Modes.contains(config["availability_mode"]));
        }
        // The event entity carries no expire_after; every other config must carry
        // Expire_After_Seconds.
        if (component != "event") {
            EXPECT_EQ(config["expire_after"], Expire_After_Seconds);
        }
    }
}

TEST(Discovery, ThePrefixesPlaceEveryConfigAndTheDevice) {
    // A prefix holding "/" and "." shows node ids being sanitised while state topics keep the
    // prefix as given: "home/grid.1" becomes "home_grid_1" only in ids and discovery topics.
    for (const auto& config : Discovery_Configs("home/grid.1", "ha/discovery")) {
        EXPECT_TRUE(config.Topic.starts_with("ha/discovery/")) << config.Topic;
        EXPECT_NE(config.Topic.find("/home_grid_1/"), std::string::npos) << config.Topic;
        const Json json = Json::parse(config.Payload);
        EXPECT_TRUE(json["state_topic"].get<std::string>().starts_with("home/grid.1/"));
        EXPECT_EQ(json["device"]["identifiers"], Json::array({"home_grid_1"}));
        EXPECT_TRUE(json["unique_id"].get<std::string>().starts_with("home_grid_1_"));
    }
}

// Two monitors on one broker are two devices with entity ids of their own, and the device links
// to the web view where one is given.
TEST(Discovery, TheDeviceIsNamedForItsPrefixAndLinksToTheWebView) {
    // Each case pairs a topic prefix and web URL with the device name and identifier they must
    // give.
    struct Case {
        const char* topic_prefix;
        const char* web_url;
        const char* name;
        const char* identifier;
    } cases[] = {
        {"tazel_morvish", "", "Tazel Morvish grid monitor", "tazel_morvish"},
        {"grid/east", "http://192.168.1.5:8095/", "Tazel Morvish grid monitor grid/east",
         "grid_east"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic_prefix);
        // Every config carries the same device object, so each one is checked.
        for (const auto& config : Discovery_Configs(c.topic_prefix, "homeassistant", c.web_url)) {
            const Json device = Json::parse(config.Payload)["device"];
            EXPECT_EQ(device["name"], c.name);
            EXPECT_EQ(device["identifiers"], Json::array({c.identifier}));
            // *c.web_url is true for a non-empty URL; an empty one must leave configuration_url
            // out.
            if (*c.web_url)
                EXPECT_EQ(device["configuration_url"], c.web_url);
            else
                EXPECT_FALSE(device.contains("configuration_url"));
        }
    }
}

TEST(Discovery, NodeIdsKeepOnlyWhatHomeAssistantAllows) {
    EXPECT_EQ(Node_Id("tazel_morvish"), "tazel_morvish");
    // Slash and dot become underscores; the hyphen is kept.
    EXPECT_EQ(Node_Id("home/grid.monitor-1"), "home_grid_monitor-1");
}

// The monitor's real messages, as the feeds publish them after each tick, rendered through
// every template of the configs by Jinja2 as Home Assistant renders them.
class Discovery_Templates : public ::testing::Test {
protected:
    Discovery_Templates() {
        Feed_Settings settings;
        settings.Mqtt.Topic_Prefix = "tazel_morvish";
        // Each published message overwrites the last on its topic, so State always reads the most
        // recent state.
        feeds = std::make_unique<Feeds>(
            settings, [this](Outgoing_Message m) { published[m.Topic] = m.Payload; }, nullptr,
            nullptr);
        for (const auto& config : Discovery_Configs("tazel_morvish")) {
            // Dropping the last "/config" segment and taking what follows the previous slash keys
            // the config by its object id, such as "frequency_hz".
            const auto object = config.Topic.substr(0, config.Topic.rfind('/'));
            configs[object.substr(object.rfind('/') + 1)] = Json::parse(config.Payload);
        }
    }
    void Tick(const testing::Page_Values& values) {
        run.Tick(values);
        // The feeds are given run.last, the result of the tick just run.
        feeds->After_Tick(run.last);
    }
    void Failed_Tick() {
        run.Tick_As_Is(); // the web file as the tick before left it: erased
        feeds->After_Tick(run.last);
    }
    // Empty until a state has been published, since operator[] inserts an empty string.
    std::string State() { return published["tazel_morvish/state"]; }

    // Each entity's value, and whether the state alone lets it be available, for each state
    // kept so far; one run of Jinja2 for all of them, which takes a while to start.
    using Seen = std::map<std::string, std::string>;
    // Render's results are indexed in the order of these calls.
    void Keep() { states.push_back(State()); }
    std::vector<Seen> Render() {
        std::vector<testing::Template_Case> cases;
        std::vector<std::pair<size_t, std::string>> names;
        for (size_t i = 0; i < states.size(); ++i)
            for (const auto& [object, config] : configs) {
                // Only configs fed by the state are rendered; the event entity, fed by its own
                // topic, is skipped.
                if (config["state_topic"] != "tazel_morvish/state")
                    continue;
                // names grows in step with cases, so rendered[i] belongs to names[i].
                names.emplace_back(i, object);
                cases.push_back({config["value_template"], states[i]});
                for (const auto& entry : config["availability"])
                    if (entry.contains("value_template")) {
                        // Only the state-status entry has a template; the monitor's own entry is a
                        // bare topic, so each entity gets at most one " available" result.
                        names.emplace_back(i, object + " available");
                        cases.push_back({entry["value_template"], states[i]});
                    }
                // Status and the band sensor carry attributes; each gets an " attributes" result.
                if (config.contains("json_attributes_template")) {
                    names.emplace_back(i, object + " attributes");
                    cases.push_back({config["json_attributes_template"], states[i]});
                }
            }
        // One call renders every case, paying Jinja2's start-up once.
        const auto rendered = testing::Render_Templates(cases);
        std::vector<Seen> seen(states.size());
        for (size_t i = 0; i < names.size(); ++i)
            seen[names[i].first][names[i].second] = rendered[i];
        return seen;
    }

    testing::Cycle_Run run;
    std::unique_ptr<Feeds> feeds;
    std::map<std::string, std::string> published;
    std::map<std::string, Json> configs; // by object id
    std::vector<std::string> states;
};

TEST_F(Discovery_Templates, ReadingsAreAvailableOnlyAfterAProcessedUpdateThatMoves) {
    // A processed update at minute 5: the status is processed and every reading available.
    Tick(testing::At_Minute(5));
    Keep();
    // The failed tick makes the status failed and counts one failed update.
    Failed_Tick();
    Keep();
    // The same page time for the monitor's stale limit of processed updates, then one that
    // moves.
    for (int tick = 0; tick <= Page_Health::Stale_Minutes * 2; ++tick)
        Tick(testing::At_Minute(6));
    Keep();
    // A page time that moves brings the status back to processed.
    Tick(testing::At_Minute(7));
    Keep();
    auto seen = Render();

    auto& processed = seen[0];
    EXPECT_EQ(processed["frequency_hz"], "59.998");
    EXPECT_EQ(processed["dc_ties_mw_e"], "-12");
    EXPECT_EQ(processed["wind_percent"], "21.9");
    EXPECT_EQ(processed["status"], "processed");
    // A processed state carries no reason, which tojson renders as null.
    EXPECT_EQ(processed["status attributes"], R"({"reason": null})");
    EXPECT_EQ(processed["failed_updates"], "0");
    EXPECT_EQ(processed["page_time"], "2013-01-04T14:05:30-06:00");
    EXPECT_EQ(processed["outside_band"], "OFF");
    // After a processed update every availability template gives online.
    for (const auto& [name, value] : processed) {
        if (name.ends_with(" available")) {
            EXPECT_EQ(value, "online") << name;
        }
    }

    auto& failed = seen[1];
    EXPECT_EQ(failed["status"], "failed");
    EXPECT_NE(failed["status attributes"].find("the last fetch brought no page"), std::string::npos)
        << failed["status attributes"];
    EXPECT_EQ(failed["failed_updates"], "1");
    size_t unavailable = 0;
    for (const auto& [name, value] : failed) {
        if (name.ends_with(" available")) {
            EXPECT_EQ(value, "offline") << name;
            ++unavailable;
        }
    }
    // Each reading's sensor plus outside_band carry the status template; the diagnostics do not,
    // so they stay available.
    EXPECT_EQ(unavailable, Record_Readings.size() + 1); // the readings and the band

    auto& stale = seen[2];
    EXPECT_EQ(stale["status"], "stale");
    // Stale hides the readings just as failed does.
    EXPECT_EQ(stale["frequency_hz available"], "offline");
    EXPECT_NE(stale["status attributes"].find("has stood at Jan 04 2013 14:06:30 CST"),
              std::string::npos)
        << stale["status attributes"];
    // One moving update is enough for the readings to return.
    EXPECT_EQ(seen[3]["status"], "processed");
    EXPECT_EQ(seen[3]["frequency_hz available"], "online");
}

TEST_F(Discovery_Templates, TheBandSensorAndTheEventFollowAnExcursion) {
    Tick(testing::At_Minute(5));
    // The reading given at minute 6 starts an excursion, which publishes a start message and turns
    // the band sensor on.
    Tick(testing::At_Minute(6, "59.940"));
    Keep();
    // Read right after the tick that starts the excursion, before a later one can overwrite the
    // topic.
    const auto start = Json::parse(published["tazel_morvish/excursion"]);
    // The excursion goes on, so no new start is expected and the band stays on.
    Tick(testing::At_Minute(7, "59.930"));
    Keep();
    // Back at the default reading, the excursion ends.
    Tick(testing::At_Minute(8));
    Keep();
    const auto end = Json::parse(published["tazel_morvish/excursion"]);
    // A page time without an offset names no instant: Home Assistant would refuse it, and
    // takes "None" as no value.
    auto values = testing::At_Minute(9);
    values.Stamp = "Jan 04 2013 14:09:30 AEST";
    Tick(values);
    Keep();
    auto seen = Render();

    EXPECT_EQ(seen[0]["outside_band"], "ON");
    EXPECT_EQ(seen[0]["outside_band attributes"], R"({"side": "low"})");
    EXPECT_EQ(start["event_type"], "start");
    EXPECT_EQ(start["event"], "start"); // kept for scripts
    // The message's type must be one the event entity declares.
    EXPECT_TRUE(configs["excursion"]["event_types"].get<Names>().contains(start["event_type"]));
    EXPECT_EQ(seen[1]["outside_band"], "ON");
    EXPECT_EQ(seen[2]["outside_band"], "OFF");
    EXPECT_EQ(end["event_type"], "end");
    // The page time renders as None while the readings still come through.
    EXPECT_EQ(seen[3]["page_time"], "None");
    EXPECT_EQ(seen[3]["frequency_hz"], "59.998");
}

} // namespace
} // namespace tazel
