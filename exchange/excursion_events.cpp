/*
 * Implements the tracker's step. Each Add records the minute it took, tests the frequency against
 * the band, and closes the open event when the run breaks. It then starts a new event, or extends
 * the open one and its extreme. Finish hands out the open event, and Take_Over replaces the whole
 * state with a later tracker's.
 */
#include "excursion_events.h"

#include "frequency_band.h"

#include <utility>

namespace tazel {

std::string_view Side_Text(Band_Side side) {
    return side == Band_Side::Low ? "low" : "high";
}

Excursion_Tracker::Step Excursion_Tracker::Add(const Record& record) {
    return Add(record.Time, record.Minute, record.Frequency, record.Text(Record_Field::Frequency));
}

Excursion_Tracker::Step Excursion_Tracker::Add(const Record_Time& time, std::int64_t minute,
                                               float frequency, std::string_view frequency_text) {
    Step step;
    // This is tested before last_minute_ moves, so a repeated or earlier minute neither moves it
    // nor counts as a gap for the minute after it.
    if (last_minute_ && minute <= *last_minute_)
        return step;
    const bool follows = last_minute_ && minute == *last_minute_ + 1;
    last_minute_ = minute;

    const bool outside = Outside_Band(frequency);
    if (!outside && !open_)
        return step;
    // Below the band's middle is the low side: the test above puts every frequency outside on
    // one side of 60 Hz or the other.
    const Band_Side side = frequency < 60.0f ? Band_Side::Low : Band_Side::High;
    // A run breaks on an inside minute, a gap or a change of side. The event goes to ended_ first,
    // so Ended() still gives it when this same step opens the next event.
    if (open_ && (!outside || !follows || side != open_->Side)) {
        ended_ = std::move(*open_);
        open_.reset();
        step.Ended = true;
    }
    if (!outside)
        return step;

    if (!open_) {
        auto& event = open_.emplace();
        event.Side = side;
        event.First = time;
        event.First_Minute = minute;
        event.Last = time;
        event.Last_Minute = minute;
        event.Minutes = 1;
        event.Extreme_Text.assign(frequency_text);
        event.Extreme = frequency;
        event.Extreme_At = time;
        step.Started = true;
        return step;
    }
    auto& event = *open_;
    event.Last = time;
    event.Last_Minute = minute;
    ++event.Minutes;
    // Strictly beyond: an equal frequency later keeps the first minute that reached it.
    const bool beyond =
        side == Band_Side::Low ? frequency < event.Extreme : frequency > event.Extreme;
    if (beyond) {
        event.Extreme_Text.assign(frequency_text);
        event.Extreme = frequency;
        event.Extreme_At = time;
    }
    return step;
}

std::optional<Excursion_Event> Excursion_Tracker::Finish() {
    auto event = std::move(open_);
    open_.reset();
    return event;
}

void Excursion_Tracker::Take_Over(Excursion_Tracker&& later, const Excursion_Event* joined) {
    *this = std::move(later);
    // With nothing open in `later`, `joined` is dropped.
    if (joined && open_)
        open_ = *joined;
}

} // namespace tazel
