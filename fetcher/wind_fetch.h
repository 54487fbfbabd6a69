// The fetcher's whole job, one fetch from the URL file's address into the web file, without the
// window or the network: both come in as function objects, so tests drive it with fakes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace tazel {

// The fetch may take no longer than this, from the first connection attempt to the last byte.
inline constexpr std::chrono::seconds Request_Timeout{10};

enum class Status_Colour {
    Window_Background, // while the fetch is under way
    Green,             // a page came back and was written
    Red,               // anything else
};

// What the server answered: the body, and the HTTP status with its text.
struct Http_Answer {
    // A body alone is a plain success: most fetches are just that.
    Http_Answer(std::string body, int status = 200, std::string status_text = "OK")
        : Body(std::move(body)), Status(status), Status_Text(std::move(status_text)) {}
    std::string Body;
    int Status;
    std::string Status_Text;
};

// Returns the answer, or throws (with the reason as what()) when there is none to be had.
using Http_Get_Function = std::function<Http_Answer(const std::string& url)>;

struct Fetch_View {
    std::function<void(Status_Colour)> Set_Status;
    std::function<void(const std::string& url)> Show_Url;
};

enum class Fetch_Outcome {
    Page,       // written, green
    Empty_Page, // written, red: the monitor will count it as a failed update
    Error_Page, // a body under an HTTP error status, written and green all the same: an error
                // page is a page, and judging it is the monitor's affair
    Failed,     // red; the web file holds what it held at the failure, normally "ERASED"
};

struct Fetch_Result {
    Fetch_Outcome Outcome;
    // Why the fetch brought no usable page ("connection refused by 127.0.0.1:8080", "HTTP 404
    // Not Found"); empty for a page.
    std::string Reason;
};

// The program's exit status for each outcome, so that the monitor (which starts the fetcher and
// reads its status and standard error) and a person at a shell can tell them apart.
inline constexpr int Fetch_Exit_Page = 0;
inline constexpr int Fetch_Exit_No_Page = 1; // nothing written: the web file stays "ERASED"
inline constexpr int Fetch_Exit_Usage = 2;
inline constexpr int Fetch_Exit_Not_A_Page = 3; // written, but empty or under an error status
int Fetch_Exit_Status(Fetch_Outcome outcome);

// Erases the web file, reads line 1 of the URL file in `dir`, shows it, fetches it and writes the
// fetched state, colouring the status box as it goes. Never throws: every failure is red, and
// its reason comes back.
Fetch_Result Wind_Fetch(const std::filesystem::path& dir, const Http_Get_Function& http_get,
                        const Fetch_View& view);

} // namespace tazel
