// A feed that a setting turned off is said where a person looks, not only on the standard
// error: once, in a notice over the window that waits for no answer, so the ticks go on.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace tazel {

// Nothing when `lines` is empty.
void Show_Feed_Notice(QWidget& window, const std::vector<std::string>& lines);

// The same kind of notice for a broker that has stayed away: `line` says which and why.
void Show_Connection_Notice(QWidget& window, const std::string& line);

} // namespace tazel
