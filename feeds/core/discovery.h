// Home Assistant's MQTT discovery: one retained config per reading, so a Home Assistant that
// watches the broker lists the monitor as one device with a sensor for each reading, without
// anyone writing its configuration by hand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tazel {

inline constexpr std::string_view Discovery_Prefix = "homeassistant";
inline constexpr std::string_view Online = "online";
inline constexpr std::string_view Offline = "offline";

// PREFIX/state, PREFIX/availability, PREFIX/excursion.
std::string Feed_Topic(std::string_view topic_prefix, std::string_view name);

// The prefix as an identifier: Home Assistant's node and unique ids allow letters, digits, "_"
// and "-" only, so every other byte becomes "_".
std::string Node_Id(std::string_view topic_prefix);

struct Discovery_Config {
    std::string Topic;
    std::string Payload;
};

// One per entry of State_Readings, in its order.
std::vector<Discovery_Config> Discovery_Configs(std::string_view topic_prefix);

} // namespace tazel
