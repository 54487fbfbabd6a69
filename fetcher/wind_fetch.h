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

// Returns the response body, or throws when there is none to be had.
using Http_Get_Function = std::function<std::string(const std::string& url)>;

struct Fetch_View {
    std::function<void(Status_Colour)> Set_Status;
    std::function<void(const std::string& url)> Show_Url;
};

enum class Fetch_Outcome {
    Page,       // written, green
    Empty_Page, // written, red: the monitor will count it as a failed update
    Failed,     // red; the web file holds what it held at the failure, normally "ERASED"
};

// Erases the web file, reads line 1 of the URL file in `dir`, shows it, fetches it and writes the
// fetched state, colouring the status box as it goes. Never throws: every failure is red.
Fetch_Outcome Wind_Fetch(const std::filesystem::path& dir, const Http_Get_Function& http_get,
                         const Fetch_View& view);

} // namespace tazel
