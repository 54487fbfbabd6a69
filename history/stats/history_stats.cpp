/*
 * Feeds a span of days into a Stats_Builder and returns its finished Span_Stats. The days come
 * either from a History's record store or from a Day_Stream read from the logs. Both paths pass
 * each day's records to Feed_Day in order, which gives the builder each record's time, minute,
 * float frequency and the frequency text as written.
 */
#include "history_stats.h"

namespace tazel {

void Feed_Day(Stats_Builder& builder, const Zone_Table& zones, const Day_Records& day) {
    for (const Stored_Record& r : day.Records)
        builder.Add(Time_Of(zones, day, r), r.Minute, r.Frequency,
                    Field_Text(zones, day, r, Record_Field::Frequency));
}

Span_Stats Stats_Of_History(const History& history, std::optional<Day_Key> from,
                            std::optional<Day_Key> to, const Stats_Options& options) {
    const Record_Store& store = history.Store();
    Stats_Builder builder(options, from, to);
    // An open end is replaced by a key below or above any real date, so every day on that side is
    // visited.
    store.For_Each_Day(from.value_or(Day_Key{0, 0, 0}), to.value_or(Day_Key{32767, 12, 31}),
                       [&](const Day_Records& day) { Feed_Day(builder, store.Zones(), day); });
    // Finish is called on an rvalue, so the builder cannot be used once its result is taken.
    return std::move(builder).Finish();
}

Span_Stats Stats_Of_Stream(Day_Stream& stream, std::optional<Day_Key> from,
                           std::optional<Day_Key> to, const Stats_Options& options) {
    Stats_Builder builder(options, from, to);
    stream.For_Each_Day(from, to, [&](const Day_Records& day) {
        Feed_Day(builder, stream.Zones(), day);
        // Returning true keeps the stream going through every day in the span.
        return true;
    });
    return std::move(builder).Finish();
}

} // namespace tazel
