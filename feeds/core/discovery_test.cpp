#include "cycle_run.h"
#include "discovery.h"
#include "state_message.h"

#include <gtest/gtest.h>
#include <set>

namespace tazel {
namespace {

TEST(Discovery, OneConfigPerReadingWithItsUnitAndOneDevice) {
    const auto configs = Discovery_Configs("grid/tazel");
    ASSERT_EQ(configs.size(), std::size(State_Readings));
    EXPECT_EQ(configs[0].Topic, "homeassistant/sensor/grid_tazel/frequency_hz/config");
    EXPECT_EQ(
        configs[0].Payload,
        R"({"name":"Frequency","unique_id":"grid_tazel_frequency_hz",)"
        R"("state_topic":"grid/tazel/state","value_template":"{{ value_json.frequency_hz }}",)"
        R"("unit_of_measurement":"Hz","device_class":"frequency","state_class":"measurement",)"
        R"("availability_topic":"grid/tazel/availability","device":{"identifiers":)"
        R"(["grid_tazel"],"name":"Tazel Morvish grid monitor","model":"Tazel_Morvish_1"}})");
    EXPECT_EQ(
        configs[1].Payload,
        R"({"name":"Time error","unique_id":"grid_tazel_time_error_s",)"
        R"("state_topic":"grid/tazel/state","value_template":"{{ value_json.time_error_s }}",)"
        R"("unit_of_measurement":"s","state_class":"measurement",)"
        R"("availability_topic":"grid/tazel/availability","device":{"identifiers":)"
        R"(["grid_tazel"],"name":"Tazel Morvish grid monitor","model":"Tazel_Morvish_1"}})");
    EXPECT_EQ(configs[6].Topic, "homeassistant/sensor/grid_tazel/dc_ties_mw_e/config");
}

TEST(Discovery, EveryTemplateFindsANumberInTheStateMessage) {
    // The configs and the state message walk one table; a renamed key would leave a dashboard
    // showing nothing, so each template's path is followed through a real message.
    testing::Cycle_Run run;
    run.Tick({});
    State_Message state;
    const auto message = nlohmann::json::parse(state.After_Update(run.last, run.m));
    std::set<std::string> unique_ids;
    for (const auto& config : Discovery_Configs("tazel_morvish")) {
        const auto json = nlohmann::json::parse(config.Payload);
        unique_ids.insert(json["unique_id"].get<std::string>());
        std::string path = json["value_template"];
        path = path.substr(std::string("{{ value_json.").size());
        path.resize(path.size() - std::string(" }}").size());
        const nlohmann::json* value = &message;
        for (size_t start = 0;;) {
            const auto dot = path.find('.', start);
            value = &(*value)[path.substr(start, dot - start)];
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        EXPECT_TRUE(value->is_number()) << path;
    }
    EXPECT_EQ(unique_ids.size(), std::size(State_Readings));
}

TEST(Discovery, NodeIdsKeepOnlyWhatHomeAssistantAllows) {
    EXPECT_EQ(Node_Id("tazel_morvish"), "tazel_morvish");
    EXPECT_EQ(Node_Id("home/grid.monitor-1"), "home_grid_monitor-1");
}

} // namespace
} // namespace tazel
