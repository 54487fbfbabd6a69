// Texts met while reading, each kept once and named by its place: a record's zone, an event's
// zone and extreme. Logs hold a few of them for months on end, so the last one found is
// tried first.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tazel {

template <typename Place> class Text_Table {
public:
    // The place of `text`, added if new; nothing when the table is full.
    std::optional<Place> Index(std::string_view text) {
        if (!texts_.empty() && texts_[last_] == text)
            return last_;
        std::string key(text);
        auto found = index_.find(key);
        if (found == index_.end()) {
            if (texts_.size() > std::numeric_limits<Place>::max())
                return std::nullopt;
            const auto place = static_cast<Place>(texts_.size());
            texts_.push_back(key);
            found = index_.emplace(std::move(key), place).first;
        }
        last_ = found->second;
        return last_;
    }
    // The place of `text` if the table holds it; safe on several threads while none adds.
    std::optional<Place> Find(std::string_view text) const {
        const auto found = index_.find(std::string(text));
        if (found == index_.end())
            return std::nullopt;
        return found->second;
    }
    std::string_view Text(Place place) const { return texts_[place]; }
    size_t Count() const { return texts_.size(); }
    std::int64_t Bytes_Held() const {
        std::int64_t bytes = 0;
        for (const auto& text : texts_)
            bytes += static_cast<std::int64_t>(text.capacity() + sizeof text);
        return bytes;
    }

private:
    std::vector<std::string> texts_;
    std::unordered_map<std::string, Place> index_;
    Place last_ = 0;
};

} // namespace tazel
