// The page script and styles, as built into the program from web.js and web.css.
#pragma once

#include <string_view>

namespace tazel {

#include "web_script.inc"
#include "web_style.inc"

} // namespace tazel
