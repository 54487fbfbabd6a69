// The two files through which the monitor and the fetcher talk: the URL file, which names the
// page to fetch, and the web file, which carries the fetched page back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tazel {

inline constexpr std::string_view Url_File_Name = "Tazel_Morvish_URL.txt";
inline constexpr std::string_view Web_File_Name = "Tazel_Morvish_2.txt";
inline constexpr std::string_view Erased_Marker = "ERASED";

// One line: the URL box's text as it stands, CR LF.
std::string Url_File_Bytes(std::string_view url);
// "ERASED", CR LF.
std::string Erased_Web_File_Bytes();
// Three quoted fields: the URL, the page, the URL again. Quotes inside are written as they are,
// and the page keeps its own line ends.
std::string Fetched_Web_File_Bytes(std::string_view url, std::string_view page);

// Both programs replace these files whole (see Replace_File): the other program may be reading
// them at the same instant. Each throws std::system_error.
void Write_Url_File(const std::filesystem::path& dir, std::string_view url);
void Erase_Web_File(const std::filesystem::path& dir);
void Write_Fetched_Web_File(const std::filesystem::path& dir, std::string_view url,
                            std::string_view page);

// Line 1 of the URL file without its line end; empty when the file is empty.
std::string Read_Url_File(const std::filesystem::path& dir);

} // namespace tazel
