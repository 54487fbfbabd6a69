// Prometheus' text format, the few pieces both expositions write: the monitor's own health and
// the web view's records follow one way of spelling a family and a sample.
#pragma once

#include <string>
#include <string_view>

namespace tazel {

// The shortest text that reads back as `value`.
void Append_Metric_Value(std::string& out, double value);
// "# HELP name help" and "# TYPE name type".
void Append_Metric_Header(std::string& out, std::string_view name, std::string_view type,
                          std::string_view help);
// "name value", or "name{label=\"value\"} value" with a label; the label's value is the
// caller's own text, never a client's or a log's, so it needs no escape.
void Append_Metric_Sample(std::string& out, std::string_view name, std::string_view label_name,
                          std::string_view label_value, double value);

} // namespace tazel
