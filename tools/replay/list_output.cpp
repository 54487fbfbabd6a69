/*
 * List_Output keeps the last tick's items with their JSON texts, and Update compares the new list
 * with them to record the change: whether it was cleared, what was removed (a count or the texts)
 * and the places of the added items. Appended and Cut_Back lists are matched as an old tail that
 * begins the new list, while Byte_Order lists are merged as two sorted sequences. `joined_` caches
 * the comma-joined texts, so Append_Items is a single append, and Append_Change reports the last
 * Update until the next one.
 */
#include "list_output.h"

#include "replay.h"

#include <algorithm>
#include <utility>

namespace tazel::replay {

std::string Json_String(const std::string& item) {
    std::string text;
    // Two more bytes for the quotes; escaped characters may still grow the text.
    text.reserve(item.size() + 2);
    Append_Json_Text(text, item, Line_Text);
    return text;
}

void List_Output::Update(const std::vector<std::string>& items) {
    cleared_ = false;
    removed_count_ = 0;
    removed_texts_.clear();
    added_.clear();
    if (kind_ == List_Kind::Byte_Order) {
        Take_Sorted(items);
        return;
    }
    // The fewest oldest items to cut so that the rest begin the new list: none when items were
    // only added, all of them when the list was cleared.
    const std::size_t old_size = items_.size();
    // True when the old items from `cut` on begin the new list. E.g. old {a,b,c} and new {c,d}:
    // cuts 0 and 1 fail, cut 2 leaves {c}, so removed is 2 and d is added.
    auto kept_after = [&](std::size_t cut) {
        return old_size - cut <= items.size() &&
               std::equal(items_.begin() + static_cast<std::ptrdiff_t>(cut), items_.end(),
                          items.begin());
    };
    std::size_t cut = 0;
    // An Appended list that is not extended is taken as cleared; only Cut_Back looks for the
    // smallest cut. A cut of old_size always matches and stands for the clear, so the loop stops
    // short of it.
    if (!kept_after(0)) {
        cut = old_size;
        if (kind_ == List_Kind::Cut_Back)
            for (std::size_t k = 1; k < old_size; ++k)
                if (kept_after(k)) {
                    cut = k;
                    break;
                }
    }
    // A cleared list keeps its old texts by place: the loaded page's lines are cleared every
    // tick and come back mostly unchanged.
    std::vector<std::string> old_items;
    std::vector<std::string> old_texts;
    if (cut == old_size && old_size > 0) {
        cleared_ = true;
        old_items.swap(items_);
        old_texts.swap(texts_);
    } else if (cut > 0) {
        removed_count_ = cut;
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(cut));
        texts_.erase(texts_.begin(), texts_.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    const bool appended_only = cut == 0;
    for (std::size_t i = items_.size(); i < items.size(); ++i) {
        added_.push_back(i);
        items_.push_back(items[i]);
        // When cleared, a text is reused only if the item at the same place is unchanged: {u,a,b}
        // then {u,a,c} keeps the texts of u and a and escapes only c.
        texts_.push_back(i < old_items.size() && old_items[i] == items[i] ? std::move(old_texts[i])
                                                                          : Json_String(items[i]));
        // With nothing cut, `joined_` already holds the old texts and is extended in place; any
        // cut or clear rebuilds it below.
        if (appended_only) {
            if (i > 0)
                joined_ += ',';
            joined_ += texts_.back();
        }
    }
    if (!appended_only)
        Join_Texts();
}

void List_Output::Take_Sorted(const std::vector<std::string>& items) {
    // Both in ascending byte order: one walk pairs every kept item with itself.
    std::vector<std::string> texts;
    texts.reserve(items.size());
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < items_.size() || j < items.size()) {
        // Both lists must be sorted by std::string's `<`, which compares bytes as unsigned char.
        // E.g. old {a,c,e} and new {b,c,e,f} remove a, keep c and e with their texts, and add b at
        // 0 and f at 3. Equal duplicates pair up one to one.
        if (j == items.size() || (i < items_.size() && items_[i] < items[j])) {
            removed_texts_.push_back(std::move(texts_[i++]));
        } else if (i == items_.size() || items[j] < items_[i]) {
            added_.push_back(j);
            texts.push_back(Json_String(items[j++]));
        } else {
            texts.push_back(std::move(texts_[i++]));
            ++j;
        }
    }
    // When no old item was kept, the change is reported as a clear with an empty removed list,
    // even if new items were added.
    if (!items_.empty() && removed_texts_.size() == items_.size()) {
        cleared_ = true;
        removed_texts_.clear();
    }
    items_ = items;
    texts_ = std::move(texts);
    Join_Texts();
}

void List_Output::Join_Texts() {
    joined_.clear();
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (i > 0)
            joined_ += ',';
        joined_ += texts_[i];
    }
}

void List_Output::Append_Items(std::string& out) const {
    out += '[';
    out += joined_;
    out += ']';
}

void List_Output::Append_Change(std::string& out) const {
    out += cleared_ ? R"({"cleared":true)" : R"({"cleared":false)";
    if (kind_ == List_Kind::Cut_Back) {
        out += R"(,"removed":)";
        out += std::to_string(removed_count_);
    } else if (kind_ == List_Kind::Byte_Order) {
        out += R"(,"removed":[)";
        for (std::size_t k = 0; k < removed_texts_.size(); ++k) {
            if (k > 0)
                out += ',';
            out += removed_texts_[k];
        }
        out += ']';
    }
    out += R"(,"added":[)";
    for (std::size_t k = 0; k < added_.size(); ++k) {
        if (k > 0)
            out += ',';
        if (kind_ == List_Kind::Byte_Order) {
            out += '[';
            out += std::to_string(added_[k]);
            out += ',';
            out += texts_[added_[k]];
            out += ']';
        } else {
            out += texts_[added_[k]];
        }
    }
    out += "]}";
}

} // namespace tazel::replay
