#include "discovery.h"

#include "state_message.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tazel {

std::string Feed_Topic(std::string_view topic_prefix, std::string_view name) {
    return std::string(topic_prefix) + "/" + std::string(name);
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

std::vector<Discovery_Config> Discovery_Configs(std::string_view topic_prefix) {
    using Json = nlohmann::ordered_json;
    const std::string node = Node_Id(topic_prefix);
    Json device = Json::object();
    device["identifiers"] = Json::array({node});
    device["name"] = "Tazel Morvish grid monitor";
    device["model"] = "Tazel_Morvish_1";

    std::vector<Discovery_Config> configs;
    for (const auto& reading : State_Readings) {
        std::string path(reading.Key);
        if (!reading.Group.empty())
            path = std::string(reading.Group) + "." + path;
        std::string object = path;
        std::replace(object.begin(), object.end(), '.', '_');

        Json config = Json::object();
        config["name"] = reading.Name;
        config["unique_id"] = node + "_" + object;
        config["state_topic"] = Feed_Topic(topic_prefix, "state");
        config["value_template"] = "{{ value_json." + path + " }}";
        config["unit_of_measurement"] = reading.Unit;
        if (!reading.Device_Class.empty())
            config["device_class"] = reading.Device_Class;
        config["state_class"] = "measurement";
        config["availability_topic"] = Feed_Topic(topic_prefix, "availability");
        config["device"] = device;
        configs.push_back(
            {std::string(Discovery_Prefix) + "/sensor/" + node + "/" + object + "/config",
             Json_Payload(config)});
    }
    return configs;
}

} // namespace tazel
