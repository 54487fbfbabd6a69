#include "wind_fetch.h"

#include "exchange_files.h"

namespace tazel {

Fetch_Outcome Wind_Fetch(const std::filesystem::path& dir, const Http_Get_Function& http_get,
                         const Fetch_View& view) {
    view.Set_Status(Status_Colour::Window_Background);
    try {
        // Erased first, so that a fetch that fails or never ends leaves the monitor "ERASED"
        // rather than the page of an earlier run, which it would take for a fresh one.
        Erase_Web_File(dir);
        std::string url = Read_Url_File(dir);
        view.Show_Url(url);
        std::string page = http_get(url);
        Write_Fetched_Web_File(dir, url, page);
        // An empty body is written all the same: judging it is the monitor's affair.
        view.Set_Status(page.empty() ? Status_Colour::Red : Status_Colour::Green);
        return page.empty() ? Fetch_Outcome::Empty_Page : Fetch_Outcome::Page;
    } catch (...) {
        view.Set_Status(Status_Colour::Red);
        return Fetch_Outcome::Failed;
    }
}

} // namespace tazel
