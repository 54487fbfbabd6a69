// Where the two exchange files live for the update cycle: on disk, where the fetcher reads the
// URL file and leaves its page in the web file, or in memory, where a replay of saved pages hands
// the page to the tick itself and nobody else reads the URL. The tick's code is the same for both.
#pragma once

#include "text_lines.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tazel {

class Exchange_Store {
public:
    virtual ~Exchange_Store() = default;
    // Each throws std::system_error (a File_Error naming the file) as the disk's files would.
    virtual void Write_Url(std::string_view url) = 0;
    // Replaces `lines` with the web file's lines, as Read_Lines does into an empty list: a read
    // that fails midway keeps the lines read so far.
    virtual void Read_Web_Lines(std::vector<std::string>& lines) = 0;
    virtual void Erase_Web() = 0;
};

// The files themselves, in the monitor's working directory.
class Disk_Exchange : public Exchange_Store {
public:
    explicit Disk_Exchange(std::filesystem::path dir) : dir_(std::move(dir)) {}
    void Write_Url(std::string_view url) override;
    void Read_Web_Lines(std::vector<std::string>& lines) override;
    void Erase_Web() override;

private:
    std::filesystem::path dir_;
};

// The files' bytes held in memory, for a directory that no fetcher shares. It starts as the
// directory's files stand and can leave them as a tick on disk would have.
class Memory_Exchange : public Exchange_Store {
public:
    // Takes the web file as `dir` holds it now: a later read fails as that file's did.
    explicit Memory_Exchange(std::filesystem::path dir);

    void Write_Url(std::string_view url) override;
    void Read_Web_Lines(std::vector<std::string>& lines) override;
    void Erase_Web() override;

    // The web file's next bytes, as a fetch would leave them; nothing: the file is not there.
    void Set_Web_Bytes(std::optional<std::string> bytes);
    // Writes both files to the directory as they stand in memory (a web file not there is
    // removed). Throws std::system_error.
    void Write_To_Disk() const;

private:
    std::filesystem::path dir_;
    std::optional<std::string> url_;        // bytes, once a tick has written them
    std::optional<std::string> web_;        // bytes; nothing while the file is not there
    std::optional<File_Error> web_failure_; // a web file there at the start that could not be read
};

} // namespace tazel
