// The server's answers, without the network: a request's method, target and credentials in,
// a status, type and body out. The history behind it is followed on one thread while the
// answers are read on others.
#pragma once

#include "history.h"
#include "history_reader.h"
#include "web_auth.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tazel {

// Where Debian's libjs-chart.js puts the library: a fixed path, never one from a request.
inline constexpr std::string_view Chart_Library_File =
    "/usr/share/javascript/chart.js/chart.min.js";

// A large answer made a piece at a time as the client takes it: each piece holds the history
// only while it is made, so the server's memory does not grow with the span asked for.
class Web_Body_Source {
public:
    virtual ~Web_Body_Source() = default;
    // The next piece of the body; empty at its end, and never empty before.
    virtual std::string Next() = 0;
};

struct Web_Response {
    int Status = 200;
    std::string Content_Type;
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Headers;
    // Instead of Body, for the spans: exports and the range's summaries.
    std::shared_ptr<Web_Body_Source> Stream;
    // The built-in files gzipped once at start, for the clients that take gzip.
    std::shared_ptr<const std::string> Gzip_Body;
};

// The whole body of an answer, streamed or not: for tests and benchmarks, which read it whole.
std::string Whole_Body(const Web_Response& response);

struct Web_Route;

class Web_Site : private History_Reader::User {
public:
    // Reads nothing yet: Follow reads the logs. Answers from the records wait for the first
    // Follow to end; the pages and files built in do not, nor do the live day's: the first
    // Follow reads the newest logs first and answers the live day from them meanwhile.
    Web_Site(std::filesystem::path dir, std::optional<Web_Credentials> credentials,
             std::filesystem::path chart_library = std::string(Chart_Library_File));

    // Reads what the logs gained. Throws std::system_error when the directory cannot be listed.
    Refresh_Result Follow();

    // `authorization` is the request's Authorization header, if it has one. May wait for the
    // first reading of the logs and for the follow to let go of the history.
    Web_Response Answer(std::string_view method, std::string_view target,
                        std::optional<std::string_view> authorization) const;
    // The same answer when it can be made without waiting: the pages, the built-in files, the
    // refusals, and the small answers from the records while nobody writes them. Nothing
    // otherwise: the server then makes the answer on a worker.
    std::optional<Web_Response> Answer_At_Once(std::string_view method, std::string_view target,
                                               std::optional<std::string_view> authorization) const;
    // Whether the target asks for a span (the exports, the range's summaries): the server lets
    // only a few of them run at once.
    static bool Is_Large_Answer(std::string_view target);

    bool Has_Chart_Library() const { return !chart_library_.empty(); }

    // The built-in files under addresses that change with their content, so that a browser may
    // keep them for good: "/assets/web.0123456789abcdef.js".
    struct Versioned_Asset {
        std::string Plain;     // "/assets/web.js"
        std::string Versioned; // the same with the content's hash
    };
    const std::vector<Versioned_Asset>& Versioned_Assets() const { return versioned_; }

private:
    std::optional<Web_Response> Answer_With(std::string_view method, std::string_view target,
                                            std::optional<std::string_view> authorization,
                                            bool wait) const;
    std::optional<Web_Response> Answer_Route(std::string_view target, bool wait) const;
    std::optional<Web_Response> Answer_Records(const Web_Route& route, bool wait) const;
    std::string With_Versioned_Assets(std::string html) const;
    // A day's JSON and the same gzipped, made once per change of the logs.
    struct Day_Answer {
        std::string Json;
        std::shared_ptr<const std::string> Gzip;
    };
    std::optional<Day_Answer> Cached_Day_Json(Day_Key day) const;
    void Wait_For_First_Reading() const;
    // The newest logs, while the first Follow reads the rest; nothing once it has.
    std::shared_ptr<const History> Newest_Look() const;
    std::optional<Web_Response> Answer_From_First_Look(const Web_Route& route) const;

    // The reader's stages: the first look answers the live day while every log is read, under
    // lock_, into the history that answers everything once read.
    void First_Look(std::shared_ptr<const History> look) override;
    void Whole_Read(const Refresh_Result& result, const std::string& error) override;
    Refresh_Result Refresh(History& whole) override;

    History_Reader reader_;
    const History& history_;
    std::optional<Web_Credentials> credentials_;
    std::string chart_library_;
    std::shared_ptr<const std::string> script_gzip_;
    std::shared_ptr<const std::string> style_gzip_;
    std::shared_ptr<const std::string> chart_library_gzip_;
    std::vector<Versioned_Asset> versioned_;
    mutable std::shared_mutex lock_;
    mutable std::mutex first_lock_;
    mutable std::condition_variable first_read_;
    bool read_once_ = false;
    std::shared_ptr<const History> first_look_; // under first_lock_
    bool looked_ = false;

    // Every client of a live page asks for the same day after each record: it is made once per
    // change of the logs, and answered from here without holding up the follow.
    std::atomic<std::uint64_t> generation_ = 0; // rises with each Follow that read anything
    struct Cached_Day {
        std::uint64_t Generation = 0;
        std::optional<Day_Answer> Answer;
    };
    mutable std::mutex cache_lock_;
    mutable std::mutex make_lock_; // one day made at a time
    mutable std::map<Day_Key, Cached_Day> day_cache_;

    // The statistics of a span take a while over years of logs: each span's JSON is kept, with
    // its gzip, until the logs change, and a kept one is answered without a worker.
    struct Stats_Answer {
        std::uint64_t Generation = 0;
        std::string Json;
        std::shared_ptr<const std::string> Gzip;
    };
    using Stats_Span = std::pair<std::optional<Day_Key>, std::optional<Day_Key>>;
    std::shared_ptr<const Stats_Answer> Kept_Stats(const Stats_Span& span) const;
    std::shared_ptr<const Stats_Answer> Made_Stats(const Stats_Span& span) const;
    static Web_Response Stats_Response(const Stats_Answer& answer);
    mutable std::mutex stats_make_lock_; // one span made at a time: the others wait and take it
    mutable std::map<Stats_Span, std::shared_ptr<const Stats_Answer>> stats_cache_; // cache_lock_
};

// The headers every answer carries: the pages may run only the server's own scripts and
// styles, and load nothing from elsewhere.
extern const std::vector<std::pair<std::string, std::string>> Web_Common_Headers;

} // namespace tazel
