// One list of the window as the replay prints it. The lists are long (a day's records by late
// evening) and change little from tick to tick, so each item's JSON text is made once and kept,
// and what changed since the last tick is known for the lines that print only that.
#pragma once

#include "form_model.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tazel::replay {

class List_Output {
public:
    explicit List_Output(List_Kind kind) : kind_(kind) {}

    // Takes the list as it stands after a tick and works out the change from the one before.
    void Update(const std::vector<std::string>& items);

    // Appends the JSON array of every item, as the whole list prints.
    void Append_Items(std::string& out) const;

    // Appends the change of the last Update as a JSON object. "cleared": the list was emptied
    // first. "removed": for a cut-back list the number of oldest items cut from the front, for
    // a list in byte order the items taken out (one equal item each). "added": the new items in
    // order, at the end; for a list in byte order each as [place, item], its place counted in
    // the list as it stands after the change, in ascending order of place.
    void Append_Change(std::string& out) const;

private:
    void Take_Sorted(const std::vector<std::string>& items);
    void Join_Texts();

    List_Kind kind_;
    std::vector<std::string> items_;
    std::vector<std::string> texts_; // each item as a JSON string
    std::string joined_;             // texts_ joined by commas
    bool cleared_ = false;
    std::size_t removed_count_ = 0;
    std::vector<std::string> removed_texts_;
    std::vector<std::size_t> added_; // places in items_ of the items the change added
};

// One item as its JSON string, as the whole line's writer would escape it.
std::string Json_String(const std::string& item);

} // namespace tazel::replay
