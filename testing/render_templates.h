// Home Assistant's templates rendered by Jinja2 itself, as its MQTT integration renders them
// for a received payload: a test sees what Home Assistant would make of a published message.
#pragma once

#include "temp_dir.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace tazel::testing {

struct Template_Case {
    std::string Template;
    std::string Payload;
};

inline std::vector<std::string> Render_Templates(const std::vector<Template_Case>& cases) {
    Temp_Dir dir;
    nlohmann::json in = nlohmann::json::array();
    for (const auto& c : cases)
        in.push_back({{"template", c.Template}, {"payload", c.Payload}});
    dir.Write("in.json", in.dump());
    const std::string command = std::string(TAZEL_PYTHON3) + " " + TAZEL_RENDER_TEMPLATES + " " +
                                (dir / "in.json").string() + " " + (dir / "out.json").string();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("rendering the templates failed (is Python's jinja2 there?)");
    return nlohmann::json::parse(dir.Read("out.json")).get<std::vector<std::string>>();
}

} // namespace tazel::testing
