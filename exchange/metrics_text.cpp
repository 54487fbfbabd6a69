/*
 * Builds Prometheus text exposition by appending to the caller's string. A family's HELP and TYPE
 * lines come first, then its samples, each with at most one label.
 */
#include "metrics_text.h"

#include <charconv>

namespace tazel {

void Append_Metric_Value(std::string& out, double value) {
    char text[32];
    // With no format given, to_chars writes the shortest text that reads back to the same double,
    // so 0.1 comes out as "0.1". The 32 bytes hold any such text.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

void Append_Metric_Header(std::string& out, std::string_view name, std::string_view type,
                          std::string_view help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void Append_Metric_Sample(std::string& out, std::string_view name, std::string_view label_name,
                          std::string_view label_value, double value) {
    out += name;
    // An empty label name gives the bare "name value" form, and label_value is then not written.
    if (!label_name.empty()) {
        out += '{';
        out += label_name;
        out += "=\"";
        out += label_value;
        out += "\"}";
    }
    out += ' ';
    Append_Metric_Value(out, value);
    out += '\n';
}

} // namespace tazel
