#include "form_model.h"

#include <algorithm>

namespace tazel {

void Sorted_List_Box::Add_Item(std::string item) {
    // std::string compares as unsigned bytes through char_traits<char>::compare (memcmp).
    auto place = std::upper_bound(Items.begin(), Items.end(), item);
    Items.insert(place, std::move(item));
}

void Sorted_List_Box::Remove_Item(std::string_view item) {
    auto found = std::lower_bound(Items.begin(), Items.end(), item);
    if (found != Items.end() && *found == item)
        Items.erase(found);
}

} // namespace tazel
