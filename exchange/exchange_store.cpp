/*
 * Two stores behind one interface: Disk_Exchange hands each call to the file helpers on its
 * directory, while Memory_Exchange keeps the URL bytes, the web bytes and any error from reading
 * the web file at construction. It answers from them and writes the directory only in
 * Write_To_Disk.
 */
#include "exchange_store.h"

#include "exchange_files.h"
#include "text_lines.h"

#include <cerrno>
#include <utility>

namespace tazel {

void Disk_Exchange::Write_Url(std::string_view url) {
    Write_Url_File(dir_, url);
}

void Disk_Exchange::Read_Web_Lines(std::vector<std::string>& lines) {
    lines.clear();
    Read_Lines(dir_ / Web_File_Name, lines);
}

void Disk_Exchange::Erase_Web() {
    Erase_Web_File(dir_);
}

Memory_Exchange::Memory_Exchange(std::filesystem::path dir) : dir_(std::move(dir)) {
    try {
        web_ = Read_File_Bytes(dir_ / Web_File_Name);
    } catch (const File_Error& e) {
        // A missing web file leaves web_ empty with no failure, so later reads throw ENOENT as the
        // disk would. Any other error is kept and rethrown by every read until Erase_Web or
        // Set_Web_Bytes clears it.
        if (e.code() != std::errc::no_such_file_or_directory)
            web_failure_ = e;
    }
}

void Memory_Exchange::Write_Url(std::string_view url) {
    url_ = Url_File_Bytes(url);
}

void Memory_Exchange::Read_Web_Lines(std::vector<std::string>& lines) {
    if (web_failure_ || !web_)
        lines.clear();
    if (web_failure_)
        throw *web_failure_;
    if (!web_)
        throw File_Error(ENOENT, "cannot open", dir_ / Web_File_Name);
    Assign_Lines(*web_, lines);
}

void Memory_Exchange::Erase_Web() {
    web_ = Erased_Web_File_Bytes();
    web_failure_.reset();
}

void Memory_Exchange::Set_Web_Bytes(std::optional<std::string> bytes) {
    web_ = std::move(bytes);
    web_failure_.reset();
}

void Memory_Exchange::Write_To_Disk() const {
    if (url_)
        Replace_File(dir_ / Url_File_Name, *url_);
    if (web_) {
        Replace_File(dir_ / Web_File_Name, *web_);
    } else if (!web_failure_) {
        // Removing a web file that is not there is not a failure here, so the error code is
        // discarded.
        std::error_code ignored;
        std::filesystem::remove(dir_ / Web_File_Name, ignored);
    }
}

} // namespace tazel
