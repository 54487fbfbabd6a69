// A fresh working directory per test, removed afterwards: the system's files are real files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tazel::testing {

// Owns one directory created under the system's temporary directory and removes it with everything
// inside on destruction; copying is deleted so that only one owner removes it.
class Temp_Dir {
public:
    Temp_Dir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tazel-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place with six random characters and creates the
        // directory, so afterwards pattern holds its real path.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;
    ~Temp_Dir() {
        std::error_code ignored;
        // Gives the owner full permissions back first, so a directory a test made unreadable or
        // unwritable can still be removed; errors are ignored, so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    void Write(std::string_view name, std::string_view bytes) const {
        // Replaces any earlier contents; a failure to open or write is not reported.
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Read(std::string_view name) const { return Read_Path(path_ / name); }
    // A missing or unreadable file reads as an empty string.
    static std::string Read_Path(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

} // namespace tazel::testing
