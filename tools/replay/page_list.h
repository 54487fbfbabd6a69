// The pages of a replay in the order their ticks run. A year of them is a million names, more
// than a command line holds, so they also come from a list file; they are kept in one block.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tazel::replay {

inline constexpr std::string_view Keep_Word = ":keep";
inline constexpr std::string_view Missing_Word = ":missing";

// A page or a list that cannot be read: the message names it.
class Page_List_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Page_List {
public:
    void Add(std::string_view name);
    std::size_t Size() const { return starts_.size(); }
    bool Empty() const { return starts_.empty(); }
    std::string_view operator[](std::size_t i) const;

private:
    std::string names_; // every name, each followed by a NUL
    std::vector<std::size_t> starts_;
};

// Whether `name` is one of the words that stand for no file.
bool Is_Special(std::string_view name);

// Throws Page_List_Error unless `name` is a special word or names something other than a
// folder.
void Check_Page_File(std::string_view name);

// Adds the names of a list, one a line, and checks each file. Lines end at LF, and a CR before
// it is dropped; blank lines are skipped; a name is taken whole, blanks included, relative to
// the current directory. `list_name` names the list in messages. Throws Page_List_Error for a
// list that cannot be read (or that holds a NUL byte: no file name does) and for a file that
// cannot, giving the line.
void Read_Page_List(std::istream& in, std::string_view list_name, Page_List& pages);

} // namespace tazel::replay
