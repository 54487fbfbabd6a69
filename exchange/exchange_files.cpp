/*
 * Builds the byte images of the URL file and the web file, and each writer replaces its file whole
 * through Replace_File. Reading the URL file keeps only the first line that Split_Lines finds.
 */
#include "exchange_files.h"

#include "text_lines.h"

namespace tazel {

std::string Url_File_Bytes(std::string_view url) {
    std::string bytes(url);
    bytes += Line_End;
    return bytes;
}

std::string Erased_Web_File_Bytes() {
    std::string bytes(Erased_Marker);
    bytes += Line_End;
    return bytes;
}

std::string Fetched_Web_File_Bytes(std::string_view url, std::string_view page) {
    std::string bytes;
    // The page, two copies of the URL, six quotes and three CR LF pairs: 6 + 3×2 = 12 extra bytes.
    bytes.reserve(page.size() + 2 * url.size() + 12);
    // For url "u" and an empty page this gives "u" CR LF, "" CR LF, "u" CR LF, each field within
    // quotes.
    for (std::string_view field : {url, page, url}) {
        bytes += '"';
        bytes += field;
        bytes += '"';
        bytes += Line_End;
    }
    return bytes;
}

void Write_Url_File(const std::filesystem::path& dir, std::string_view url) {
    Replace_File(dir / Url_File_Name, Url_File_Bytes(url));
}

void Erase_Web_File(const std::filesystem::path& dir) {
    Replace_File(dir / Web_File_Name, Erased_Web_File_Bytes());
}

void Write_Fetched_Web_File(const std::filesystem::path& dir, std::string_view url,
                            std::string_view page) {
    Replace_File(dir / Web_File_Name, Fetched_Web_File_Bytes(url, page));
}

std::string Read_Url_File(const std::filesystem::path& dir) {
    auto lines = Split_Lines(Read_File_Bytes(dir / Url_File_Name));
    // An empty file yields no lines, so the result is an empty string.
    return lines.empty() ? std::string() : lines.front();
}

} // namespace tazel
