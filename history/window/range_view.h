// A span of days at a glance: one row per day with the day's summary, and a bar chart of the
// minutes outside the band on each day, to tell a one-off from something that recurs.
#pragma once

#include "history.h"
#include "range_buckets.h"

#include <QWidget>
#include <vector>

class QChartView;
class QDateEdit;
class QTableWidget;

namespace tazel {

class Range_View : public QWidget {
public:
    explicit Range_View(QWidget* parent = nullptr);

    // Shows the days of `history` from `from` to `to`, and remembers the history for later
    // changes of the span.
    void Show_Range(const History& history, Day_Key from, Day_Key to);
    // A span that ended on the last day, `old_last`, goes on to `new_last`: one that ends
    // "today" stays so. Another span is left as chosen.
    void Follow_New_Day(Day_Key old_last, Day_Key new_last);
    // Shows the span chosen in the boxes again, with what the history holds now.
    void Refresh();

    QTableWidget* Table() const { return table_; }
    QChartView* Bars() const { return bars_; }

    // The bars drawn: a day's, a week's or a month's each.
    int Bar_Count() const { return static_cast<int>(buckets_.size()); }

private:
    void Span_Changed();
    void Draw_Bars(const std::vector<Day_Summary>& rows, Day_Key from, Day_Key to);
    // The dates under the bars, as many as fit the plot's width.
    void Label_Dates();

    const History* history_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTableWidget* table_ = nullptr;
    QChartView* bars_ = nullptr;
    std::vector<Range_Bucket> buckets_;
    Bucket_Size size_ = Bucket_Size::Day;
};

// Where the range view opens over the days from `first` to `last`: the last year of them. Ten
// years of days at once tell nothing a year does not.
Day_Key Default_Range_From(Day_Key first, Day_Key last);

} // namespace tazel
