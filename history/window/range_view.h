// A span of days at a glance: one row per day with the day's summary, and a bar chart of the
// minutes outside the band on each day, to tell a one-off from something that recurs.
#pragma once

#include "history.h"

#include <QWidget>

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

private:
    void Span_Changed();

    const History* history_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTableWidget* table_ = nullptr;
    QChartView* bars_ = nullptr;
};

} // namespace tazel
