/*
 * Reads a raw request target into a route, or into an error with its HTTP status, without decoding
 * anything. The whole target is checked first for length, a leading '/', allowed path characters
 * and no '..' or '//'. The path is then matched exactly against the fixed table, the chart library
 * path and the two day prefixes, and anything else is 404. Span pages hand their query to
 * Read_Span, which fills From and To in the same route.
 */
#include "web_request.h"

#include <array>

namespace tazel {

namespace {

// Longer than any address the server has with both its dates.
constexpr size_t Target_Max = 256;

struct Fixed_Address {
    std::string_view Path;
    Web_Page Page;
    // Whether the query is read as a from/to span; otherwise it is refused, or ignored on a page
    // for people.
    bool Takes_Span;
    // A page a person opens: a parameter it does not know (a tracker's, a bookmark's) is left
    // unread rather than refused. The addresses programs ask stay strict, so a typing error
    // there is told.
    bool Page_For_People = false;
};

// The first exact match of the path is taken; a query on "/" is ignored, since it takes no span
// but is a page for people.
constexpr std::array<Fixed_Address, 13> Fixed_Addresses{{
    {"/", Web_Page::Live, false, true},
    {"/range", Web_Page::Range, true, true},
    {"/api/days", Web_Page::Api_Days, false},
    {"/api/live", Web_Page::Api_Live, false},
    {"/api/range", Web_Page::Api_Range, true},
    {"/stats", Web_Page::Stats, true, true},
    {"/api/stats", Web_Page::Api_Stats, true},
    {"/export/records.csv", Web_Page::Records_Csv, true},
    {"/export/events.csv", Web_Page::Events_Csv, true},
    {"/metrics", Web_Page::Metrics, false},
    {"/assets/web.js", Web_Page::Asset_Script, false},
    {"/assets/web.css", Web_Page::Asset_Style, false},
    {"/favicon.ico", Web_Page::Favicon, false},
}};

constexpr std::string_view Chart_Library_Path = "/assets/chart.js";

bool Path_Character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '-' || c == '.' || c == '_';
}

Web_Route_Error Bad(std::string reason) {
    return {400, std::move(reason)};
}

// Why `text` is no day: a date's form that names no day of the calendar ("2014-02-30") is told
// apart from another form.
std::string Not_A_Day(std::string_view text) {
    // The form is ten characters, with '-' at 4 and 7 and digits elsewhere: "2014-02-30" and
    // "0000-01-01" pass it and are told "no such day", while "2014-1-2" does not pass.
    bool form = text.size() == 10;
    for (size_t i = 0; form && i < text.size(); ++i)
        form = i == 4 || i == 7 ? text[i] == '-' : text[i] >= '0' && text[i] <= '9';
    return form ? "no such day: " + std::string(text) : "not a day as YYYY-MM-DD";
}

// "from=2014-01-01&to=2014-01-31": each of the two at most once, nothing else unless
// `others_unread`. An empty value is a bound not given, as a form with an empty date field
// sends it.
std::optional<Web_Route_Error> Read_Span(std::string_view query, Web_Route& route,
                                         bool others_unread) {
    bool from_seen = false;
    bool to_seen = false;
    if (query.empty())
        return std::nullopt;
    for (bool more = true; more;) {
        // A trailing '&' leaves an empty last pair: a strict page refuses it for lacking '=', and
        // a page for people skips its empty name.
        const size_t amp = query.find('&');
        more = amp != std::string_view::npos;
        const std::string_view pair = query.substr(0, amp);
        query = more ? query.substr(amp + 1) : std::string_view{};
        const size_t eq = pair.find('=');
        const std::string_view name = pair.substr(0, eq);
        const bool ours = name == "from" || name == "to";
        if (others_unread && !ours)
            continue;
        if (eq == std::string_view::npos) {
            if (others_unread)
                continue; // "?from" alone: no bound given
            return Bad("a parameter without a value");
        }
        const std::string_view value = pair.substr(eq + 1);
        std::optional<Day_Key>* bound = name == "from" ? &route.From
                                        : name == "to" ? &route.To
                                                       : nullptr;
        bool* seen = name == "from" ? &from_seen : &to_seen;
        if (!bound)
            return Bad("unknown parameter (from and to are the only ones)");
        // A bound given twice is refused even when both values are empty, as in "to=&to=".
        if (*seen)
            return Bad(std::string(name) + " given twice");
        *seen = true;
        if (value.empty())
            continue;
        *bound = Read_Day_Text(value);
        if (!*bound)
            return Bad(std::string(name) + ": " + Not_A_Day(value));
    }
    // Checked after every pair, so the order in the query does not matter; the same day for both
    // bounds is a span of one day.
    if (route.From && route.To && *route.From > *route.To)
        return Bad("from is after to");
    return std::nullopt;
}

} // namespace

std::variant<Web_Route, Web_Route_Error> Read_Web_Target(std::string_view target) {
    // The limit counts the query too and is checked first: "/range?" with 300 more characters is
    // 414 whatever they hold.
    if (target.size() > Target_Max)
        return Web_Route_Error{414, "the address is too long"};
    if (target.empty() || target.front() != '/')
        return Bad("the address must begin with /");
    const size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const bool has_query = question != std::string_view::npos;
    const std::string_view query = has_query ? target.substr(question + 1) : std::string_view{};
    for (char c : path)
        if (!Path_Character(c))
            return Bad("the address holds a character it cannot have");
    if (path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos)
        return Bad("the address holds an empty or a parent step");

    Web_Route route;
    for (const auto& fixed : Fixed_Addresses) {
        if (path != fixed.Path)
            continue;
        route.Page = fixed.Page;
        if (fixed.Takes_Span) {
            if (auto error = Read_Span(query, route, fixed.Page_For_People))
                return *error;
        } else if (has_query && !fixed.Page_For_People) {
            return Bad("this address takes no parameters");
        }
        return route;
    }
    // With a query, this path falls through to 404, not 400.
    if (path == Chart_Library_Path && !has_query)
        return Web_Route{Web_Page::Asset_Chart_Library, {}, {}, {}};

    for (auto [prefix, page] : {std::pair{std::string_view("/day/"), Web_Page::Day},
                                std::pair{std::string_view("/api/day/"), Web_Page::Api_Day}}) {
        if (!path.starts_with(prefix))
            continue;
        // A query on a day page is ignored; on the API day page it is refused.
        if (has_query && page != Web_Page::Day)
            return Bad("this address takes no parameters");
        route.Page = page;
        route.Day = Read_Day_Text(path.substr(prefix.size()));
        if (!route.Day)
            return Bad(Not_A_Day(path.substr(prefix.size())));
        return route;
    }
    return Web_Route_Error{404, "no such address"};
}

} // namespace tazel
