/*
 * Page_List stores every name in one string, each followed by a NUL, and keeps one start offset
 * per name; operator[] returns a view up to just before that NUL. Read_Page_List reads names one
 * per line, rejects a NUL, checks each file with one stat call unless the name is a special word,
 * and adds it only after the check passes.
 */
#include "page_list.h"

#include <cerrno>
#include <cstring>
#include <istream>
#include <sys/stat.h>

namespace tazel::replay {

void Page_List::Add(std::string_view name) {
    starts_.push_back(names_.size());
    names_ += name;
    names_ += '\0';
}

std::string_view Page_List::operator[](std::size_t i) const {
    const std::size_t start = starts_[i];
    // The end is the NUL just before the next start, or the final NUL of names_. A later Add may
    // reallocate names_ and so end the life of views taken earlier.
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] - 1 : names_.size() - 1;
    return std::string_view(names_).substr(start, end - start);
}

bool Is_Special(std::string_view name) {
    return name == Keep_Word || name == Missing_Word;
}

void Check_Page_File(std::string_view name) {
    if (Is_Special(name))
        return;
    const std::string path(name);
    // One look-up a name, for a year's million of them: a file there that the user may not read
    // stops the replay at its tick, named, with the ticks before it whole.
    struct stat st {};
    // A failure to stat, such as a missing name, throws with the system's errno text in the
    // message.
    if (::stat(path.c_str(), &st) != 0)
        throw Page_List_Error("cannot read '" + path + "': " + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw Page_List_Error("'" + path + "' is a directory");
}

void Read_Page_List(std::istream& in, std::string_view list_name, Page_List& pages) {
    const std::string where = "the list '" + std::string(list_name) + "'";
    std::string line;
    // Every line counts, blank ones included, so messages give the line number as it stands in the
    // file.
    for (long number = 1; std::getline(in, line); ++number) {
        // The CR is dropped before the blank test, so a line holding only a CR is skipped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.find('\0') != std::string::npos)
            throw Page_List_Error(where + ", line " + std::to_string(number) +
                                  ", holds a NUL byte: no file name does");
        try {
            Check_Page_File(line);
        } catch (const Page_List_Error& e) {
            throw Page_List_Error(where + ", line " + std::to_string(number) + ": " + e.what());
        }
        pages.Add(line);
    }
    // Only a read error sets bad(); reaching end of file after the last line is the normal end.
    if (in.bad())
        throw Page_List_Error("cannot read " + where);
}

} // namespace tazel::replay
