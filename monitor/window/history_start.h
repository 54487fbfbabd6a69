// Opening the history of what the monitor wrote, from the monitor's window.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace tazel {

inline constexpr std::string_view History_Program_Name = "Tazel_Morvish_History";

// Starts `program_dir`/Tazel_Morvish_History in `work_dir`, which it opens (see Start_Beside).
std::optional<std::string> Start_History(const std::filesystem::path& program_dir,
                                         const std::filesystem::path& work_dir);

// Gives `window` Ctrl+H and an entry in its context menu, over the window and every box already
// on it, that start the history (which raises its window instead where one is open). A history
// that cannot be started is told in a message that waits for no answer: the monitor's ticks go
// on meanwhile.
void Add_History_Action(QWidget* window, std::filesystem::path program_dir,
                        std::filesystem::path work_dir);

} // namespace tazel
