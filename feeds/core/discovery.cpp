#include "discovery.h"

#include "state_message.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tazel {

namespace {

using Json = nlohmann::ordered_json;

// The readings go unavailable unless the monitor is connected and its last update was processed
// with a page that moves: old numbers must not pass for current ones.
constexpr std::string_view Processed_Template =
    "{{ 'online' if value_json.status == 'processed' else 'offline' }}";

// As the window shows them: three decimals for hertz and seconds, whole megawatts, the share to
// a tenth.
int Display_Precision(std::string_view unit) {
    if (unit == "Hz" || unit == "s")
        return 3;
    if (unit == "%")
        return 1;
    return 0;
}

class Config_Maker {
public:
    Config_Maker(std::string_view topic_prefix, std::string_view discovery_prefix,
                 std::string_view web_url)
        : topic_prefix_(topic_prefix), discovery_prefix_(discovery_prefix),
          node_(Node_Id(topic_prefix)) {
        device_["identifiers"] = Json::array({node_});
        device_["name"] = Device_Name(topic_prefix);
        device_["model"] = "Tazel_Morvish_1";
        device_["manufacturer"] = "Tazel Morvish project";
        device_["sw_version"] = TAZEL_VERSION;
        // Where the device page's "Visit" link goes: the history's web view of the same records.
        if (!web_url.empty())
            device_["configuration_url"] = web_url;
        origin_["name"] = "Tazel Morvish";
        origin_["sw_version"] = TAZEL_VERSION;
        if (std::string_view(TAZEL_SUPPORT_URL).size() > 0)
            origin_["support_url"] = TAZEL_SUPPORT_URL;
    }

    // The keys every entity starts with.
    Json Start(std::string_view object, std::string_view name, std::string_view state_topic) const {
        Json config = Json::object();
        config["name"] = name;
        config["unique_id"] = node_ + "_" + std::string(object);
        config["state_topic"] = Feed_Topic(topic_prefix_, state_topic);
        return config;
    }

    // The monitor's availability alone, or with the state's status as well.
    void Available(Json& config, bool only_when_processed) const {
        Json availability = Json::array({{{"topic", Feed_Topic(topic_prefix_, "availability")}}});
        if (only_when_processed)
            availability.push_back({{"topic", Feed_Topic(topic_prefix_, "state")},
                                    {"value_template", Processed_Template}});
        config["availability"] = std::move(availability);
        if (only_when_processed)
            config["availability_mode"] = "all";
    }

    // An entity fed by the state: it expires when the states stop.
    Json From_State(std::string_view object, std::string_view name,
                    std::string value_template) const {
        Json config = Start(object, name, "state");
        config["value_template"] = std::move(value_template);
        config["expire_after"] = Expire_After_Seconds;
        return config;
    }

    // The state's own key of the same name, shown whenever the monitor is connected.
    Json Diagnostic(std::string_view key, std::string_view name) const {
        Json config = From_State(key, name, "{{ value_json." + std::string(key) + " }}");
        config["entity_category"] = "diagnostic";
        Available(config, false);
        return config;
    }

    Discovery_Config Finish(std::string_view component, std::string_view object,
                            Json config) const {
        config["device"] = device_;
        config["origin"] = origin_;
        return {discovery_prefix_ + "/" + std::string(component) + "/" + node_ + "/" +
                    std::string(object) + "/config",
                Json_Payload(config)};
    }

private:
    std::string topic_prefix_;
    std::string discovery_prefix_;
    std::string node_;
    Json device_ = Json::object();
    Json origin_ = Json::object();
};

} // namespace

std::string Feed_Topic(std::string_view topic_prefix, std::string_view name) {
    return std::string(topic_prefix) + "/" + std::string(name);
}

std::string Device_Name(std::string_view topic_prefix) {
    std::string name(Default_Device_Name);
    // Home Assistant makes entity ids from the device's name: a second monitor under another
    // prefix needs a name of its own, or its entities would take the first one's ids with "_2".
    if (topic_prefix != Default_Topic_Prefix)
        name.append(" ").append(topic_prefix);
    return name;
}

std::string Node_Id(std::string_view topic_prefix) {
    std::string id(topic_prefix);
    for (char& c : id) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!kept)
            c = '_';
    }
    return id;
}

std::vector<Discovery_Config> Discovery_Configs(std::string_view topic_prefix,
                                                std::string_view discovery_prefix,
                                                std::string_view web_url) {
    const Config_Maker make(topic_prefix, discovery_prefix, web_url);
    std::vector<Discovery_Config> configs;

    for (size_t i = 0; i < Record_Readings.size(); ++i) {
        const Record_Reading& reading = Record_Readings[i];
        std::string path(State_Key(reading));
        if (!reading.Group.empty())
            path = std::string(reading.Group) + "." + path;
        std::string object = path;
        std::replace(object.begin(), object.end(), '.', '_');

        Json config = make.From_State(object, reading.Name, "{{ value_json." + path + " }}");
        config["unit_of_measurement"] = reading.Unit;
        if (const auto device_class = State_Sources[i].Device_Class; !device_class.empty())
            config["device_class"] = device_class;
        config["state_class"] = "measurement";
        config["suggested_display_precision"] = Display_Precision(reading.Unit);
        make.Available(config, true);
        configs.push_back(make.Finish("sensor", object, std::move(config)));
    }

    // The monitor's health stays visible while the readings are not. A failure's reason can be
    // longer than a state may be, so it is an attribute of the status.
    Json status = make.Diagnostic("status", "Status");
    status["device_class"] = "enum";
    status["options"] = Json::array({"processed", "failed", "stale", "stopped"});
    status["json_attributes_topic"] = Feed_Topic(topic_prefix, "state");
    status["json_attributes_template"] = "{{ {'reason': value_json.reason} | tojson }}";
    configs.push_back(make.Finish("sensor", "status", std::move(status)));

    // Counted since the monitor started, so it falls back to 0 at a restart, which a total that
    // only increases takes as a new count.
    Json failed = make.Diagnostic("failed_updates", "Failed updates");
    failed["state_class"] = "total_increasing";
    failed["suggested_display_precision"] = 0;
    configs.push_back(make.Finish("sensor", "failed_updates", std::move(failed)));

    Json page_time = make.Diagnostic("page_time", "Page time");
    page_time["device_class"] = "timestamp";
    configs.push_back(make.Finish("sensor", "page_time", std::move(page_time)));

    Json outside = make.From_State("outside_band", "Frequency outside the band",
                                   "{{ 'ON' if value_json.excursion else 'OFF' }}");
    outside["device_class"] = "problem";
    outside["json_attributes_topic"] = Feed_Topic(topic_prefix, "state");
    outside["json_attributes_template"] = "{{ {'side': value_json.excursion} | tojson }}";
    make.Available(outside, true);
    configs.push_back(make.Finish("binary_sensor", "outside_band", std::move(outside)));

    Json event = make.Start("excursion", "Frequency excursion", "excursion");
    event["event_types"] = Json::array({"start", "end"});
    // The excursion messages go at QoS 1; a subscription at 0 would lose what they keep.
    event["qos"] = 1;
    make.Available(event, false);
    configs.push_back(make.Finish("event", "excursion", std::move(event)));
    return configs;
}

} // namespace tazel
