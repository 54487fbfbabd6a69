// Home Assistant's MQTT discovery: one retained config per entity, so a Home Assistant that
// watches the broker lists the monitor as one device, without anyone writing its configuration
// by hand. The device holds a sensor per reading, the monitor's health as diagnostics, and the
// excursion events as an event entity and an "outside the band" binary sensor.
#pragma once

#include "feed_settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace tazel {

inline constexpr std::string_view Online = "online";
inline constexpr std::string_view Offline = "offline";

// A state is published every tick (30 s); five ticks without one and Home Assistant shows the
// entities fed by it as unavailable, so a monitor that hangs with its connection alive is seen.
inline constexpr int Expire_After_Seconds = 150;

inline constexpr std::string_view Default_Device_Name = "Tazel Morvish grid monitor";

// The device's name in Home Assistant: the default one under the default topic prefix, with the
// prefix after it under any other.
std::string Device_Name(std::string_view topic_prefix);

// PREFIX/state, PREFIX/availability, PREFIX/excursion.
std::string Feed_Topic(std::string_view topic_prefix, std::string_view name);

// The prefix as an identifier: Home Assistant's node and unique ids allow letters, digits, "_"
// and "-" only, so every other byte becomes "_".
std::string Node_Id(std::string_view topic_prefix);

// An empty payload is a removal: Home Assistant drops the entity whose config was on the topic.
struct Discovery_Config {
    std::string Topic;
    std::string Payload;

    bool operator==(const Discovery_Config&) const = default;
};

// The readings in the order of their table, then the diagnostics (status, failed updates,
// page time), the binary sensor and the event entity. `web_url`, when not empty, is the device's
// configuration_url.
std::vector<Discovery_Config>
Discovery_Configs(std::string_view topic_prefix,
                  std::string_view discovery_prefix = Default_Discovery_Prefix,
                  std::string_view web_url = {});

} // namespace tazel
