#include "wind_fetch.h"

#include "exchange_files.h"

#include <exception>
#include <system_error>

namespace tazel {

int Fetch_Exit_Status(Fetch_Outcome outcome) {
    switch (outcome) {
    case Fetch_Outcome::Page:
        return Fetch_Exit_Page;
    case Fetch_Outcome::Empty_Page:
    case Fetch_Outcome::Error_Page:
        return Fetch_Exit_Not_A_Page;
    case Fetch_Outcome::Failed:
        break;
    }
    return Fetch_Exit_No_Page;
}

namespace {

std::string Status_Line(const Http_Answer& answer) {
    std::string line = "HTTP " + std::to_string(answer.Status);
    if (!answer.Status_Text.empty())
        line += " " + answer.Status_Text;
    return line;
}

} // namespace

Fetch_Result Wind_Fetch(const std::filesystem::path& dir, const Http_Get_Function& http_get,
                        const Fetch_View& view) {
    view.Set_Status(Status_Colour::Window_Background);
    // Which step failed, for the reason: the same system error reads differently for each.
    const char* step = "cannot write the web file";
    std::string url;
    try {
        // Erased first, so that a fetch that fails or never ends leaves the monitor "ERASED"
        // rather than the page of an earlier run, which it would take for a fresh one.
        Erase_Web_File(dir);
        step = "cannot read the URL file";
        url = Read_Url_File(dir);
        view.Show_Url(url);
        step = nullptr;
        const Http_Answer answer = http_get(url);
        step = "cannot write the web file";
        Write_Fetched_Web_File(dir, url, answer.Body);
        // An empty body is written all the same: judging it is the monitor's affair.
        view.Set_Status(answer.Body.empty() ? Status_Colour::Red : Status_Colour::Green);
        if (answer.Status >= 400)
            return {answer.Body.empty() ? Fetch_Outcome::Empty_Page : Fetch_Outcome::Error_Page,
                    Status_Line(answer) + " from " + url};
        if (answer.Body.empty())
            return {Fetch_Outcome::Empty_Page,
                    "an empty answer (" + Status_Line(answer) + ") from " + url};
        return {Fetch_Outcome::Page, {}};
    } catch (const std::system_error& e) {
        view.Set_Status(Status_Colour::Red);
        return {Fetch_Outcome::Failed,
                std::string(step ? step : "the fetch failed") + ": " + e.code().message()};
    } catch (const std::exception& e) {
        view.Set_Status(Status_Colour::Red);
        std::string reason = e.what();
        if (step != nullptr)
            reason = std::string(step) + ": " + reason;
        return {Fetch_Outcome::Failed, reason};
    } catch (...) {
        view.Set_Status(Status_Colour::Red);
        return {Fetch_Outcome::Failed, "the fetch failed"};
    }
}

} // namespace tazel
