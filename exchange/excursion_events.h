// Excursion events: the minutes the monitor lists one by one, joined into runs. An event is a
// longest run of consecutive recorded minutes (no minute missing between them) whose frequency
// is outside the band by the monitor's own test, all on one side of it. A missing minute, a
// minute back in the band or a minute on the other side ends it.
#pragma once

#include "record_line.h"
#include "record_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tazel {

// Low: at or below the band's low limit; high: at or above its high limit.
enum class Band_Side : std::uint8_t { Low, High };

// "low" or "high".
std::string_view Side_Text(Band_Side side);

struct Excursion_Event {
    Band_Side Side = Band_Side::Low;
    Record_Time First; // the first and the last record of the run
    Record_Time Last;
    std::int64_t First_Minute = 0; // their Minute_Key
    std::int64_t Last_Minute = 0;
    int Minutes = 0; // records in the run
    // The lowest frequency of a low event, the highest of a high one, as the record wrote it,
    // and the first minute that reached it.
    std::string Extreme_Text;
    float Extreme = 0;
    Record_Time Extreme_At;

    // The days it shows on: every page day from the first record's to the last record's, so an
    // event across midnight shows on both.
    Day_Key First_Day() const { return Day_Of(First); }
    Day_Key Last_Day() const { return Day_Of(Last); }
};

// Follows the records one at a time, in time order, and says at each whether an event ended
// and whether one started: a record can end the open event (a gap before it, back in the band,
// or the other side) and start another in the same step; the ended one comes first. An event's
// end is known only when the next record comes (or Finish is called): until then it is open,
// and Open() shows it as far as it goes.
class Excursion_Tracker {
public:
    struct Step {
        bool Ended = false;   // Ended() is the event that ended
        bool Started = false; // Open() is the event that started
    };

    Step Add(const Record& record);
    // The same from the pieces the tracker uses; `minute` is Minute_Key(time). A record whose
    // minute is not after the last one taken is out of order and changes nothing.
    Step Add(const Record_Time& time, std::int64_t minute, float frequency,
             std::string_view frequency_text);

    const std::optional<Excursion_Event>& Open() const { return open_; }
    // The last event that ended, valid until the next step.
    const Excursion_Event& Ended() const { return ended_; }
    // Ends the open event, if any, as where the records stop: for a batch that has no next
    // record, or a monitor that stopped.
    std::optional<Excursion_Event> Finish();

    // Goes on as `later` does: a tracker that took, from a fresh start, the records that come
    // after this one's. `joined` takes the place of its open event: the same event, begun in
    // this one's records.
    void Take_Over(Excursion_Tracker&& later, const Excursion_Event* joined);

private:
    std::optional<Excursion_Event> open_;
    Excursion_Event ended_;
    std::optional<std::int64_t> last_minute_;
};

} // namespace tazel
