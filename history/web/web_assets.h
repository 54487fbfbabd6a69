// The page script, styles and icon, as built into the program from web.js and web.css.
#pragma once

#include <string_view>

namespace tazel {

#include "web_icon.inc"
#include "web_script.inc"
#include "web_style.inc"

} // namespace tazel
