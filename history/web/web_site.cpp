/*
 * Turns a request's method, target and credentials into a Web_Response, with no networking
 * involved. Answer_With checks the method and the credentials, Answer_Route serves the built-in
 * pages and files, and Answer_Records answers from the history, waiting for the reader's first
 * pass unless asked to answer at once. A follow holds lock_ exclusively and raises generation_
 * whenever it read bytes; readers hold lock_ shared, and the cached day and statistics answers
 * count only for the generation they were made in. Spans are streamed by Web_Body_Source pieces
 * that each take the shared lock again, so a follow can run between two pieces.
 */
#include "web_site.h"

#include "csv_export.h"
#include "history_stats.h"
#include "stats_json.h"
#include "web_gzip.h"
#include "web_json.h"
#include "web_metrics.h"
#include "web_pages.h"
#include "web_request.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace tazel {

// Answer_With appends these to every response, refusals included; for a versioned asset address it
// swaps the Cache-Control value for a year-long immutable one.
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
constexpr std::string_view Metrics_Type = "text/plain; version=0.0.4; charset=utf-8";

// A plain-text refusal whose body is the reason plus a newline, for example Error(404, "no such
// address") gives status 404 and the body "no such address\n".
Web_Response Error(int status, std::string_view reason) {
    Web_Response response;
    response.Status = status;
    response.Content_Type = Text_Type;
    response.Body = std::string(reason) + "\n";
    return response;
}

// Status keeps Web_Response's default of 200.
Web_Response Ok(std::string_view type, std::string body) {
    Web_Response response;
    response.Content_Type = type;
    response.Body = std::move(body);
    return response;
}

// A missing or unreadable file gives an empty string, because the stream then yields no bytes. The
// constructor and Answer_Route treat that empty string as the chart library not being installed.
std::string Read_Whole_File(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "records-2014-01-01-to-2014-01-31.csv": the download's name from the parsed days only.
std::string Csv_Name(std::string_view what, std::optional<Day_Key> from,
                     std::optional<Day_Key> to) {
    // Open ends are left out of the name, so a span with neither end is just "records.csv" or
    // "events.csv".
    std::string name(what);
    if (from)
        name += "-from-" + Day_Text(*from);
    if (to)
        name += "-to-" + Day_Text(*to);
    return name + ".csv";
}

// A name that changes with the bytes: FNV-1a, which needs nothing outside and is plenty to tell
// one build's files from another's.
std::string Content_Hash(std::string_view bytes) {
    // Each byte is XORed into the hash, which is then multiplied by the prime. The result is
    // printed as exactly 16 lowercase hex digits, zero-padded, which fills text[17] with its
    // terminator.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// "/assets/web.js" with its hash: "/assets/web.0123456789abcdef.js".
std::string Versioned_Address(std::string_view plain, std::string_view bytes) {
    // The hash goes before the last dot, so the extension stays last and the content type is still
    // recognisable from the address.
    const size_t dot = plain.rfind('.');
    return std::string(plain.substr(0, dot)) + "." + Content_Hash(bytes) +
           std::string(plain.substr(dot));
}

// Big enough that a piece's overhead vanishes, small enough that a piece is made in a moment
// and the follow waits for no more than that.
constexpr size_t Piece_Bytes = 256 * 1024;
// The number of held days given to one Summaries call per piece of the range's JSON.
constexpr size_t Summary_Days_A_Piece = 64;

// The records of a span, a day or so at a time, under the history's lock for that day only.
class Records_Csv_Source : public Web_Body_Source {
public:
    // When empty is true the source starts done, so it yields only the header and then the empty
    // end piece.
    Records_Csv_Source(const History& history, std::shared_mutex& lock, Day_Key first, Day_Key last,
                       bool empty)
        : history_(history), lock_(lock), first_(first), last_(last), done_(empty) {}

    // Every call takes the shared lock again and resumes from the held day after after_, so a
    // follow can change the store between pieces without making this lose its place. Days are
    // appended whole until the piece reaches Piece_Bytes, which means a piece can overrun that
    // size by one day's rows. Once done_ is set, a call adds nothing, and because the header is
    // already sent it returns the empty string that ends the body.
    std::string Next() override {
        std::string piece;
        if (!header_sent_) {
            header_sent_ = true;
            piece = Records_Csv_Header;
            piece += "\r\n";
        }
        std::shared_lock lock(lock_);
        const auto& days = history_.Store().Days();
        while (!done_ && piece.size() < Piece_Bytes) {
            // upper_bound on the last day written, not an index, so days added or removed by a
            // follow since the previous piece cannot cause a skip or a repeat.
            const auto it = after_ ? days.upper_bound(*after_) : days.lower_bound(first_);
            if (it == days.end() || it->first > last_) {
                done_ = true;
                break;
            }
            // One day at a time (first equals last), so the size check runs after each day.
            Append_Records_Csv_Rows(history_, it->first, it->first, piece);
            after_ = it->first;
        }
        return piece;
    }

private:
    const History& history_;
    std::shared_mutex& lock_;
    Day_Key first_;
    Day_Key last_;
    bool done_;
    bool header_sent_ = false;
    // The last day already written; it is unset until the first day is appended.
    std::optional<Day_Key> after_;
};

// The range's summaries, some weeks of days at a time.
class Range_Json_Source : public Web_Body_Source {
public:
    Range_Json_Source(const History& history, std::shared_mutex& lock, std::optional<Day_Key> from,
                      std::optional<Day_Key> to, Day_Key first, Day_Key last, bool empty)
        : history_(history), lock_(lock), from_(from), to_(to), first_(first), last_(last),
          done_(empty) {}

    // The head goes out first, then at most Summary_Days_A_Piece held days per call, then the tail
    // in the same call that finds no more days. After that, ended_ makes every later call return
    // the empty end marker.
    std::string Next() override {
        if (ended_)
            return {};
        std::string piece;
        if (!head_sent_) {
            head_sent_ = true;
            piece = Range_Json_Head(from_, to_);
        }
        if (!done_) {
            std::shared_lock lock(lock_);
            const auto& days = history_.Store().Days();
            auto it = after_ ? days.upper_bound(*after_) : days.lower_bound(first_);
            std::optional<Day_Key> batch_last;
            for (size_t n = 0; n < Summary_Days_A_Piece && it != days.end() && it->first <= last_;
                 ++n, ++it)
                batch_last = it->first;
            if (!batch_last) {
                done_ = true;
            } else {
                const Day_Key batch_first =
                    after_ ? days.upper_bound(*after_)->first : days.lower_bound(first_)->first;
                for (const auto& summary : history_.Summaries(batch_first, *batch_last)) {
                    // comma_ lives across calls, so the summaries of different pieces are still
                    // separated by one comma and never preceded by one.
                    if (comma_)
                        piece += ',';
                    comma_ = true;
                    Append_Summary_Json(piece, summary);
                }
                after_ = batch_last;
            }
        }
        if (done_) {
            piece += Range_Json_Tail;
            ended_ = true;
        }
        return piece;
    }

private:
    const History& history_;
    std::shared_mutex& lock_;
    std::optional<Day_Key> from_;
    std::optional<Day_Key> to_;
    Day_Key first_;
    Day_Key last_;
    bool done_;
    bool head_sent_ = false;
    // Set once the first summary is written.
    bool comma_ = false;
    // Set once the tail is sent.
    bool ended_ = false;
    std::optional<Day_Key> after_;
};

} // namespace

// A streamed response's Body is not used; the pieces are joined until Next returns the empty one.
std::string Whole_Body(const Web_Response& response) {
    if (!response.Stream)
        return response.Body;
    std::string body;
    for (std::string piece; !(piece = response.Stream->Next()).empty();)
        body += piece;
    return body;
}

// Parses the target the same way Answer_Route does. An unreadable target is not large, because it
// is answered with an error at once.
bool Web_Site::Is_Large_Answer(std::string_view target) {
    const auto read = Read_Web_Target(target);
    const auto* route = std::get_if<Web_Route>(&read);
    return route && (route->Page == Web_Page::Api_Range || route->Page == Web_Page::Records_Csv ||
                     route->Page == Web_Page::Events_Csv || route->Page == Web_Page::Api_Stats);
}

// reader_ is built first and gets *this as its user, and history_ then binds to the history that
// reader_ holds. This relies on reader_ being declared before history_.
Web_Site::Web_Site(std::filesystem::path dir, std::optional<Web_Credentials> credentials,
                   std::filesystem::path chart_library)
    : reader_(std::move(dir), *this), history_(*reader_.Whole()),
      credentials_(std::move(credentials)), chart_library_(Read_Whole_File(chart_library)) {
    // Compressed once here rather than for every page load.
    script_gzip_ = std::make_shared<const std::string>(Gzip(Web_Script()));
    // The script and style are built in, so both gzips always exist. The chart library gets a gzip
    // and a versioned address only when its file was read.
    style_gzip_ = std::make_shared<const std::string>(Gzip(Web_Style()));
    versioned_.push_back({"/assets/web.js", Versioned_Address("/assets/web.js", Web_Script())});
    versioned_.push_back({"/assets/web.css", Versioned_Address("/assets/web.css", Web_Style())});
    if (!chart_library_.empty()) {
        chart_library_gzip_ = std::make_shared<const std::string>(Gzip(chart_library_));
        versioned_.push_back(
            {"/assets/chart.js", Versioned_Address("/assets/chart.js", chart_library_)});
    }
}

// Only quoted occurrences are replaced, so "/assets/web.js" inside other text is left alone. For
// example "\"/assets/web.js\"" becomes "\"/assets/web.0123456789abcdef.js\"". The next search
// starts past the inserted versioned text, so an address just replaced is never matched again.
std::string Web_Site::With_Versioned_Assets(std::string html) const {
    for (const auto& asset : versioned_) {
        const std::string quoted = "\"" + asset.Plain + "\"";
        for (size_t at = html.find(quoted); at != std::string::npos;
             at = html.find(quoted, at + asset.Versioned.size()))
            html.replace(at + 1, asset.Plain.size(), asset.Versioned);
    }
    return html;
}

Refresh_Result Web_Site::Follow() {
    return reader_.Read();
}

// The notification wakes Newest_Look callers waiting on looked_.
void Web_Site::First_Look(std::shared_ptr<const History> look) {
    {
        std::lock_guard lock(first_lock_);
        first_look_ = std::move(look);
        looked_ = true;
    }
    first_read_.notify_all();
}

// Dropping first_look_ releases the partial history. From now on Newest_Look returns null and
// every answer comes from the whole history.
void Web_Site::Whole_Read(const Refresh_Result&, const std::string&) {
    // Also when the reading failed: the answers then say what is held.
    {
        std::lock_guard lock(first_lock_);
        read_once_ = true;
        first_look_.reset();
    }
    first_read_.notify_all();
}

// Called by the reader with the whole history. The exclusive lock waits for every shared holder:
// the pieces being made, the at-once answers and the cache builders. A follow that read nothing
// leaves generation_ unchanged, so the caches stay valid.
Refresh_Result Web_Site::Refresh(History& whole) {
    std::unique_lock lock(lock_);
    Refresh_Result result = whole.Refresh();
    if (result.Bytes_Read > 0)
        ++generation_;
    return result;
}

void Web_Site::Wait_For_First_Reading() const {
    std::unique_lock lock(first_lock_);
    first_read_.wait(lock, [&] { return read_once_; });
}

// This blocks until the first look or the whole reading arrives. A null result means the whole
// history is ready and should be used instead.
std::shared_ptr<const History> Web_Site::Newest_Look() const {
    std::unique_lock lock(first_lock_);
    first_read_.wait(lock, [&] { return read_once_ || looked_; });
    return read_once_ ? nullptr : first_look_;
}

// Only the live JSON and the days that the first look holds in full are answered from it. Anything
// else returns nothing, and the caller then waits for the whole reading.
std::optional<Web_Response> Web_Site::Answer_From_First_Look(const Web_Route& route) const {
    if (route.Page != Web_Page::Api_Live && route.Page != Web_Page::Api_Day)
        return std::nullopt;
    const auto look = Newest_Look();
    if (!look)
        return std::nullopt;
    if (route.Page == Web_Page::Api_Live)
        return Ok(Json_Type, Live_Json(*look));
    // Any other day waits for the whole reading.
    const auto whole = look->Whole_Days();
    // binary_search assumes Whole_Days returns its days in ascending order.
    if (!std::binary_search(whole.begin(), whole.end(), *route.Day))
        return std::nullopt;
    auto json = Day_Json(*look, *route.Day);
    if (!json)
        return std::nullopt;
    return Ok(Json_Type, std::move(*json));
}

std::optional<Web_Site::Day_Answer> Web_Site::Cached_Day_Json(Day_Key day) const {
    // A few days kept: the live one and whichever others are being looked at.
    constexpr size_t Days_Kept = 8;
    // The outer optional is empty when the day is not cached or its generation is old; an inner
    // empty optional means the day is cached as having no records, which the caller turns into a
    // 404.
    const auto kept = [&]() -> std::optional<std::optional<Day_Answer>> {
        std::lock_guard lock(cache_lock_);
        const auto found = day_cache_.find(day);
        if (found != day_cache_.end() && found->second.Generation == generation_)
            return found->second.Answer;
        return std::nullopt;
    };
    if (auto json = kept())
        return std::move(*json);
    // The clients that ask while one makes the day take what it made.
    std::lock_guard making(make_lock_);
    // A second look after taking make_lock_: another client may have made this day while this one
    // waited for the lock.
    if (auto json = kept())
        return std::move(*json);
    std::optional<Web_Day> copy;
    std::uint64_t made_at = 0;
    {
        // Only the copy holds the history still; the JSON is made after, so the follow waits
        // for a copy of one day at most.
        std::shared_lock lock(lock_);
        // The generation is read under the same shared lock as the copy, so the entry is labelled
        // with the history that the copy saw. A follow right after it raises generation_ and makes
        // the entry stale.
        made_at = generation_;
        copy = Copy_Web_Day(history_, day);
    }
    std::optional<Day_Answer> json;
    // Gzipped here too: every live page asks for the day after each record, most with gzip.
    if (copy) {
        json = Day_Answer{Day_Json(*copy), nullptr};
        json->Gzip = std::make_shared<const std::string>(Gzip(json->Json));
    }
    std::lock_guard lock(cache_lock_);
    // When the cache is full and the day is new, every kept day is dropped rather than one being
    // chosen for eviction. Refreshing a day already kept never clears the cache.
    if (day_cache_.size() >= Days_Kept && !day_cache_.contains(day))
        day_cache_.clear();
    day_cache_[day] = {made_at, json};
    return json;
}

// A kept answer from an older generation is ignored but stays in the map until it is overwritten
// or the map is cleared.
std::shared_ptr<const Web_Site::Stats_Answer> Web_Site::Kept_Stats(const Stats_Span& span) const {
    std::lock_guard lock(cache_lock_);
    const auto found = stats_cache_.find(span);
    if (found != stats_cache_.end() && found->second->Generation == generation_)
        return found->second;
    return nullptr;
}

std::shared_ptr<const Web_Site::Stats_Answer> Web_Site::Made_Stats(const Stats_Span& span) const {
    // A few spans kept: the ones the pages open are a handful at a time.
    constexpr size_t Spans_Kept = 8;
    if (auto kept = Kept_Stats(span))
        return kept;
    // The same check, lock, check again pattern as Cached_Day_Json: only one span is built at a
    // time, and a waiter takes the result of the build it waited on.
    std::lock_guard making(stats_make_lock_);
    if (auto kept = Kept_Stats(span))
        return kept;
    // Fed some weeks of days at a time, each under the history's lock for those days only, so
    // a follow waits for a few weeks' figures at most, never for a year's.
    constexpr size_t Days_A_Batch = 32;
    const auto [from, to] = span;
    // An open end gets a fixed far key, so the same lower_bound and the same last comparison serve
    // both open and given ends.
    const Day_Key first = from.value_or(Day_Key{0, 0, 0});
    const Day_Key last = to.value_or(Day_Key{32767, 12, 31});
    Stats_Builder builder({}, from, to);
    std::optional<std::uint64_t> made_at;
    std::optional<Day_Key> after;
    // Each pass takes the shared lock, collects up to Days_A_Batch held days after the previous
    // batch, and feeds them to the one builder. The loop stops on the first pass that finds no
    // day.
    for (bool more = true; more;) {
        std::shared_lock lock(lock_);
        // A follow between two batches leaves the answer of the generation it began in, which
        // the next request then makes again.
        if (!made_at)
            made_at = generation_;
        const Record_Store& store = history_.Store();
        const auto& days = store.Days();
        auto it = after ? days.upper_bound(*after) : days.lower_bound(first);
        std::optional<Day_Key> batch_first, batch_last;
        for (size_t n = 0; n < Days_A_Batch && it != days.end() && it->first <= last; ++n, ++it) {
            if (!batch_first)
                batch_first = it->first;
            batch_last = it->first;
        }
        more = batch_last.has_value();
        if (more) {
            store.For_Each_Day(*batch_first, *batch_last, [&](const Day_Records& day) {
                Feed_Day(builder, store.Zones(), day);
            });
            after = batch_last;
        }
    }
    auto answer = std::make_shared<Stats_Answer>();
    // made_at is always set, because the first pass sets it before it can end the loop.
    answer->Generation = *made_at;
    answer->Json = Stats_Json(std::move(builder).Finish());
    answer->Gzip = std::make_shared<const std::string>(Gzip(answer->Json));
    std::lock_guard lock(cache_lock_);
    if (stats_cache_.size() >= Spans_Kept && !stats_cache_.contains(span))
        stats_cache_.clear();
    stats_cache_[span] = answer;
    return answer;
}

// The JSON is copied into the body, while the gzip is shared by pointer with the kept answer.
Web_Response Web_Site::Stats_Response(const Stats_Answer& answer) {
    Web_Response response = Ok(Json_Type, answer.Json);
    response.Gzip_Body = answer.Gzip;
    return response;
}

Web_Response Web_Site::Answer(std::string_view method, std::string_view target,
                              std::optional<std::string_view> authorization) const {
    // With wait true, every path of Answer_Route and Answer_Records returns an answer, which this
    // dereference relies on.
    return *Answer_With(method, target, authorization, true);
}

std::optional<Web_Response>
Web_Site::Answer_At_Once(std::string_view method, std::string_view target,
                         std::optional<std::string_view> authorization) const {
    return Answer_With(method, target, authorization, false);
}

std::optional<Web_Response> Web_Site::Answer_With(std::string_view method, std::string_view target,
                                                  std::optional<std::string_view> authorization,
                                                  bool wait) const {
    Web_Response response;
    bool immutable = false;
    // The method is checked before the credentials, so a wrong method is refused with 405 even
    // without a valid Authorization header.
    if (method != "GET" && method != "HEAD") {
        response = Error(405, "only GET and HEAD are answered");
        response.Headers.emplace_back("Allow", "GET, HEAD");
    } else if (credentials_ && !(authorization && credentials_->Accepts(*authorization))) {
        response = Error(401, "a user and password are needed");
        response.Headers.emplace_back("WWW-Authenticate",
                                      "Basic realm=\"grid conditions\", charset=\"UTF-8\"");
    } else {
        // A versioned address is the plain one's file, kept by the browser for good.
        for (const auto& asset : versioned_)
            if (target == asset.Versioned) {
                // The versioned address is answered as the plain one. Its hash changes with the
                // content, so the answer may be kept for good.
                target = asset.Plain;
                immutable = true;
            }
        auto routed = Answer_Route(target, wait);
        // Empty only when wait is false and the answer would have to wait. The caller then hands
        // the request to a worker, and the common headers are added on that second pass.
        if (!routed)
            return std::nullopt;
        response = std::move(*routed);
    }
    for (const auto& header : Web_Common_Headers) {
        if (immutable && header.first == "Cache-Control")
            response.Headers.emplace_back(header.first, "public, max-age=31536000, immutable");
        else
            response.Headers.push_back(header);
    }
    return response;
}

std::optional<Web_Response> Web_Site::Answer_Route(std::string_view target, bool wait) const {
    const auto read = Read_Web_Target(target);
    if (const auto* error = std::get_if<Web_Route_Error>(&read))
        return Error(error->Status, error->Reason);
    const Web_Route& route = std::get<Web_Route>(read);

    switch (route.Page) {
    case Web_Page::Live:
        return Ok(Html_Type, With_Versioned_Assets(Live_Page_Html()));
    case Web_Page::Day:
        return Ok(Html_Type, With_Versioned_Assets(Day_Page_Html(*route.Day)));
    case Web_Page::Range:
        return Ok(Html_Type, With_Versioned_Assets(Range_Page_Html(route.From, route.To)));
    case Web_Page::Stats:
        return Ok(Html_Type, With_Versioned_Assets(Stats_Page_Html(route.From, route.To)));
    case Web_Page::Asset_Script: {
        auto response = Ok("text/javascript; charset=utf-8", std::string(Web_Script()));
        response.Gzip_Body = script_gzip_;
        return response;
    }
    case Web_Page::Asset_Style: {
        auto response = Ok("text/css; charset=utf-8", std::string(Web_Style()));
        response.Gzip_Body = style_gzip_;
        return response;
    }
    case Web_Page::Asset_Chart_Library: {
        // The chart library file was missing or empty at start.
        if (chart_library_.empty())
            return Error(404, "the chart library is not installed (libjs-chart.js)");
        auto response = Ok("text/javascript; charset=utf-8", chart_library_);
        response.Gzip_Body = chart_library_gzip_;
        return response;
    }
    case Web_Page::Favicon:
        return Ok("image/svg+xml", std::string(Web_Icon()));
    // Everything not built in is answered from the records.
    default:
        break;
    }
    return Answer_Records(route, wait);
}

std::optional<Web_Response> Web_Site::Answer_Records(const Web_Route& route, bool wait) const {
    if (route.Page == Web_Page::Api_Stats) {
        // A span's statistics kept from before are answered at once, however large.
        const Stats_Span span{route.From, route.To};
        // Before the first reading ends, statistics are never answered at once.
        if (!wait) {
            std::lock_guard first(first_lock_);
            if (!read_once_)
                return std::nullopt;
        }
        if (auto kept = Kept_Stats(span))
            return Stats_Response(*kept);
        // A span that is not kept goes to a worker, which waits for the reading and builds it.
        if (!wait)
            return std::nullopt;
        Wait_For_First_Reading();
        return Stats_Response(*Made_Stats(span));
    }
    if (!wait) {
        // At once only the small answers, and only when the history is read and free: a
        // reading in progress, or a follow holding the history, sends the request to a worker.
        if (route.Page != Web_Page::Api_Live && route.Page != Web_Page::Metrics &&
            route.Page != Web_Page::Api_Days)
            return std::nullopt;
        {
            std::lock_guard first(first_lock_);
            if (!read_once_)
                return std::nullopt;
        }
        // try_to_lock rather than blocking: if a follow holds the history exclusively, the request
        // goes to a worker instead of holding up the caller.
        std::shared_lock lock(lock_, std::try_to_lock);
        if (!lock.owns_lock())
            return std::nullopt;
        if (route.Page == Web_Page::Api_Live)
            return Ok(Json_Type, Live_Json(history_));
        if (route.Page == Web_Page::Metrics)
            return Ok(Metrics_Type, Metrics_Text(history_));
        return Ok(Json_Type, Days_Json(history_));
    }

    if (auto early = Answer_From_First_Look(route))
        return std::move(*early);
    Wait_For_First_Reading();
    if (route.Page == Web_Page::Api_Day) {
        auto json = Cached_Day_Json(*route.Day);
        if (!json)
            return Error(404, "no records of " + Day_Text(*route.Day));
        Web_Response response = Ok(Json_Type, std::move(json->Json));
        response.Gzip_Body = std::move(json->Gzip);
        return response;
    }

    std::shared_lock lock(lock_);
    // The span's ends as the history holds them now: open ends take every day held.
    const auto& days = history_.Store().Days();
    const bool empty = days.empty();
    // An open end takes the first or last day held now. For an empty store both ends stay at their
    // defaults, and the sources start done.
    const Day_Key first = empty ? Day_Key{} : route.From.value_or(days.begin()->first);
    const Day_Key last = empty ? Day_Key{} : route.To.value_or(days.rbegin()->first);
    switch (route.Page) {
    case Web_Page::Api_Days:
        return Ok(Json_Type, Days_Json(history_));
    case Web_Page::Api_Live:
        return Ok(Json_Type, Live_Json(history_));
    case Web_Page::Api_Range: {
        Web_Response response = Ok(Json_Type, {});
        // The source keeps references to history_ and lock_, so it must not outlive this Web_Site.
        // It takes the shared lock itself, piece by piece, after this lock is released.
        response.Stream = std::make_shared<Range_Json_Source>(history_, lock_, route.From, route.To,
                                                              first, last, empty);
        return response;
    }
    case Web_Page::Metrics:
        return Ok(Metrics_Type, Metrics_Text(history_));
    case Web_Page::Records_Csv:
    case Web_Page::Events_Csv: {
        const bool records = route.Page == Web_Page::Records_Csv;
        Web_Response response = Ok(Csv_Type, {});
        if (records) {
            response.Stream =
                std::make_shared<Records_Csv_Source>(history_, lock_, first, last, empty);
        } else {
            // The events are few beside the records: a decade's fit in a few megabytes.
            std::ostringstream out;
            // Written whole under the shared lock held here, unlike the records, which are
            // streamed.
            Write_Events_Csv(history_, route.From, route.To, out);
            response.Body = std::move(out).str();
        }
        response.Headers.emplace_back(
            "Content-Disposition",
            "attachment; filename=\"" +
                Csv_Name(records ? "records" : "events", route.From, route.To) + "\"");
        return response;
    }
    default:
        // Pages answered by Answer_Route never reach here; this covers any other route that no
        // case above handles.
        return Error(404, "no such address");
    }
}

} // namespace tazel
