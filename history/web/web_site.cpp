#include "web_site.h"

#include "csv_export.h"
#include "web_json.h"
#include "web_metrics.h"
#include "web_pages.h"
#include "web_request.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace tazel {

const std::vector<std::pair<std::string, std::string>> Web_Common_Headers = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
     "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};

namespace {

constexpr std::string_view Html_Type = "text/html; charset=utf-8";
constexpr std::string_view Json_Type = "application/json";
constexpr std::string_view Text_Type = "text/plain; charset=utf-8";
constexpr std::string_view Csv_Type = "text/csv; charset=utf-8";
// The running log and the two days before it: the live day whole, with the events that ran
// into it and the day before to go back to.
constexpr size_t Dated_Logs_First = 3;
constexpr std::string_view Metrics_Type = "text/plain; version=0.0.4; charset=utf-8";

Web_Response Error(int status, std::string_view reason) {
    Web_Response response;
    response.Status = status;
    response.Content_Type = Text_Type;
    response.Body = std::string(reason) + "\n";
    return response;
}

Web_Response Ok(std::string_view type, std::string body) {
    Web_Response response;
    response.Content_Type = type;
    response.Body = std::move(body);
    return response;
}

std::string Read_Whole_File(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "records-2014-01-01-to-2014-01-31.csv": the download's name from the parsed days only.
std::string Csv_Name(std::string_view what, std::optional<Day_Key> from,
                     std::optional<Day_Key> to) {
    std::string name(what);
    if (from)
        name += "-from-" + Day_Text(*from);
    if (to)
        name += "-to-" + Day_Text(*to);
    return name + ".csv";
}

} // namespace

Web_Site::Web_Site(std::filesystem::path dir, std::optional<Web_Credentials> credentials,
                   std::filesystem::path chart_library)
    : history_(std::move(dir)), credentials_(std::move(credentials)),
      chart_library_(Read_Whole_File(chart_library)) {}

Refresh_Result Web_Site::Follow() {
    // The newest days of years of logs are read first, so the day being recorded is answered
    // while the rest are read.
    const bool first = [&] {
        std::lock_guard lock(first_lock_);
        return !read_once_ && !looked_;
    }();
    if (first) {
        auto look = std::make_shared<History>(history_.Dir());
        look->Read_Only_Newest(Dated_Logs_First);
        try {
            look->Refresh();
        } catch (const std::system_error&) {
            look.reset(); // the whole reading says why
        }
        {
            std::lock_guard lock(first_lock_);
            first_look_ = std::move(look);
            looked_ = true;
        }
        first_read_.notify_all();
    }
    struct Tell_First_Reading {
        Web_Site& site;
        ~Tell_First_Reading() {
            {
                std::lock_guard lock(site.first_lock_);
                site.read_once_ = true;
                site.first_look_.reset();
            }
            site.first_read_.notify_all();
        }
    } tell{*this}; // also when the reading fails: the answers then say what is held
    std::unique_lock lock(lock_);
    Refresh_Result result = history_.Refresh();
    if (result.Bytes_Read > 0)
        ++generation_;
    return result;
}

void Web_Site::Wait_For_First_Reading() const {
    std::unique_lock lock(first_lock_);
    first_read_.wait(lock, [&] { return read_once_; });
}

std::shared_ptr<const History> Web_Site::First_Look() const {
    std::unique_lock lock(first_lock_);
    first_read_.wait(lock, [&] { return read_once_ || looked_; });
    return read_once_ ? nullptr : first_look_;
}

std::optional<Web_Response> Web_Site::Answer_From_First_Look(const Web_Route& route) const {
    if (route.Page != Web_Page::Api_Live && route.Page != Web_Page::Api_Day)
        return std::nullopt;
    const auto look = First_Look();
    if (!look)
        return std::nullopt;
    if (route.Page == Web_Page::Api_Live)
        return Ok(Json_Type, Live_Json(*look));
    // Any other day waits for the whole reading.
    const auto whole = look->Whole_Days();
    if (!std::binary_search(whole.begin(), whole.end(), *route.Day))
        return std::nullopt;
    auto json = Day_Json(*look, *route.Day);
    if (!json)
        return std::nullopt;
    return Ok(Json_Type, std::move(*json));
}

std::optional<std::string> Web_Site::Cached_Day_Json(Day_Key day) const {
    // A few days kept: the live one and whichever others are being looked at.
    constexpr size_t Days_Kept = 8;
    const auto kept = [&]() -> std::optional<std::optional<std::string>> {
        std::lock_guard lock(cache_lock_);
        const auto found = day_cache_.find(day);
        if (found != day_cache_.end() && found->second.Generation == generation_)
            return found->second.Json;
        return std::nullopt;
    };
    if (auto json = kept())
        return std::move(*json);
    // The clients that ask while one makes the day take what it made.
    std::lock_guard making(make_lock_);
    if (auto json = kept())
        return std::move(*json);
    std::optional<Web_Day> copy;
    std::uint64_t made_at = 0;
    {
        // Only the copy holds the history still; the JSON is made after, so the follow waits
        // for a copy of one day at most.
        std::shared_lock lock(lock_);
        made_at = generation_;
        copy = Copy_Web_Day(history_, day);
    }
    std::optional<std::string> json;
    if (copy)
        json = Day_Json(*copy);
    std::lock_guard lock(cache_lock_);
    if (day_cache_.size() >= Days_Kept && !day_cache_.contains(day))
        day_cache_.clear();
    day_cache_[day] = {made_at, json};
    return json;
}

Web_Response Web_Site::Answer(std::string_view method, std::string_view target,
                              std::optional<std::string_view> authorization) const {
    Web_Response response;
    if (method != "GET" && method != "HEAD") {
        response = Error(405, "only GET and HEAD are answered");
        response.Headers.emplace_back("Allow", "GET, HEAD");
    } else if (credentials_ && !(authorization && credentials_->Accepts(*authorization))) {
        response = Error(401, "a user and password are needed");
        response.Headers.emplace_back("WWW-Authenticate",
                                      "Basic realm=\"grid conditions\", charset=\"UTF-8\"");
    } else {
        response = Answer_Route(target);
    }
    response.Headers.insert(response.Headers.end(), Web_Common_Headers.begin(),
                            Web_Common_Headers.end());
    return response;
}

Web_Response Web_Site::Answer_Route(std::string_view target) const {
    const auto read = Read_Web_Target(target);
    if (const auto* error = std::get_if<Web_Route_Error>(&read))
        return Error(error->Status, error->Reason);
    const Web_Route& route = std::get<Web_Route>(read);

    switch (route.Page) {
    case Web_Page::Live:
        return Ok(Html_Type, Live_Page_Html());
    case Web_Page::Day:
        return Ok(Html_Type, Day_Page_Html(*route.Day));
    case Web_Page::Range:
        return Ok(Html_Type, Range_Page_Html(route.From, route.To));
    case Web_Page::Asset_Script:
        return Ok("text/javascript; charset=utf-8", std::string(Web_Script()));
    case Web_Page::Asset_Style:
        return Ok("text/css; charset=utf-8", std::string(Web_Style()));
    case Web_Page::Asset_Chart_Library:
        if (chart_library_.empty())
            return Error(404, "the chart library is not installed (libjs-chart.js)");
        return Ok("text/javascript; charset=utf-8", chart_library_);
    case Web_Page::Favicon:
        return Ok("image/svg+xml", std::string(Web_Icon()));
    default:
        break;
    }

    if (auto early = Answer_From_First_Look(route))
        return std::move(*early);
    Wait_For_First_Reading();
    if (route.Page == Web_Page::Api_Day) {
        auto json = Cached_Day_Json(*route.Day);
        if (!json)
            return Error(404, "no records of " + Day_Text(*route.Day));
        return Ok(Json_Type, std::move(*json));
    }

    std::shared_lock lock(lock_);
    switch (route.Page) {
    case Web_Page::Api_Days:
        return Ok(Json_Type, Days_Json(history_));
    case Web_Page::Api_Live:
        return Ok(Json_Type, Live_Json(history_));
    case Web_Page::Api_Range:
        return Ok(Json_Type, Range_Json(history_, route.From, route.To));
    case Web_Page::Metrics:
        return Ok(Metrics_Type, Metrics_Text(history_));
    case Web_Page::Records_Csv:
    case Web_Page::Events_Csv: {
        std::ostringstream out;
        const bool records = route.Page == Web_Page::Records_Csv;
        if (records)
            Write_Records_Csv(history_, route.From, route.To, out);
        else
            Write_Events_Csv(history_, route.From, route.To, out);
        Web_Response response = Ok(Csv_Type, std::move(out).str());
        response.Headers.emplace_back(
            "Content-Disposition",
            "attachment; filename=\"" +
                Csv_Name(records ? "records" : "events", route.From, route.To) + "\"");
        return response;
    }
    default:
        return Error(404, "no such address");
    }
}

} // namespace tazel
