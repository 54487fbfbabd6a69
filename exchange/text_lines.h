// The line rules that every text file of the system follows, and the file operations built on
// them. Text is bytes: nothing here converts an encoding.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tazel {

// A file operation that failed. It names the file a user knows, never the hidden temporary one
// that a replacement writes first: "cannot write 'Tazel_Morvish_URL.txt': No space left on
// device". Operation() and Path() let a caller say more about the file.
class File_Error : public std::system_error {
public:
    File_Error(int error_number, std::string operation, std::filesystem::path path);
    const std::string& Operation() const { return operation_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::string operation_;
    std::filesystem::path path_;
};

// A reader splits at CR LF or at a lone CR; a lone LF stays inside its line; a last line
// without a line end is a line all the same; an empty text has no lines.
std::vector<std::string> Split_Lines(std::string_view bytes);
// The same, appending each line to `lines`.
void Append_Lines(std::string_view bytes, std::vector<std::string>& lines);
// The same, in place of what `lines` held, whose strings keep their room for the new lines: a
// page read at every tick is not allocated again line by line.
void Assign_Lines(std::string_view bytes, std::vector<std::string>& lines);

// Every line a program of the system writes ends with CR LF.
inline constexpr std::string_view Line_End = "\r\n";

// Reads a whole file. Throws File_Error when it cannot be opened or read.
std::string Read_File_Bytes(const std::filesystem::path& path);

// Reads a file's lines, appending each whole line to `lines` as it is read, so that a read
// that fails midway leaves the lines read so far. Throws File_Error.
void Read_Lines(const std::filesystem::path& path, std::vector<std::string>& lines);

// Replaces `path` whole: the bytes go to a name unique to this process in the same folder,
// which then takes the place of `path`. A reader in another process sees the old file or the
// new one, never a part. With `durable` the bytes reach the disk before the rename, so a power
// cut cannot leave an empty file under the final name. Without it nothing is forced out: a
// regular file is swapped with the new one by name and then removed, and a power cut may leave
// it empty (the files rewritten every tick need no more). Throws File_Error naming `path`; the
// temporary file does not outlive a failure.
void Replace_File(const std::filesystem::path& path, std::string_view bytes, bool durable = false);

// Writes `path` in place, created or emptied first: for a file that no other program reads while
// it is written. Throws File_Error.
void Write_File(const std::filesystem::path& path, std::string_view bytes);

// The bytes of `lines`, each followed by CR LF.
std::string Join_Lines(const std::vector<std::string>& lines);

} // namespace tazel
