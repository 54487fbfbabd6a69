// The monitor window's controls that the update cycle reads or writes, held as plain data. The
// Qt window copies the two boxes a user can edit into it before a tick and shows it afterwards;
// the replay tool prints it; tests look at it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tazel {

// Colours as the system writes them: 0x00BBGGRR. The high bit marks a system colour.
using Colour = std::uint32_t;
inline constexpr Colour Window_Background = 0x80000005;
inline constexpr Colour White = 0x00FFFFFF;
inline constexpr Colour Green = 0x0000FF00;
inline constexpr Colour Red = 0x000000FF;
inline constexpr Colour Light_Green = 0x00C0FFC0;
inline constexpr Colour Light_Red = 0x008080FF;

inline constexpr int Narrow_Width = 9810; // outer widths of the three views, twips
inline constexpr int Middle_Width = 12225;
inline constexpr int Full_Width = 15300;

struct Text_Box {
    std::string Text;
    Colour Back_Colour = Window_Background;
};

struct List_Box {
    std::vector<std::string> Items;
    int List_Index = -1; // the selected item, -1 for none

    void Add_Item(std::string item) { Items.push_back(std::move(item)); }
    void Clear() {
        Items.clear();
        List_Index = -1;
    }
};

// Keeps its items in ascending byte order; an item equal to others goes after them.
struct Sorted_List_Box : List_Box {
    void Add_Item(std::string item);
    // Removes one item equal to `item`, if any.
    void Remove_Item(std::string_view item);
};

struct Form1_Model {
    // Status, URL and date.
    Text_Box SUCCESS_Textbox{"0", White};
    Text_Box Morvish_URL_Textbox;
    Text_Box Day_Time_Textbox{"Year-Mon-Day, Hr:Min, DOY="};

    // Readings.
    Text_Box Load_Textbox{"LOAD"};
    Text_Box Wind_Textbox{"WIND"};
    Text_Box Percent_Textbox{"%"};
    Text_Box Capacity_Textbox{"CAP"};
    Text_Box Freq_Textbox{"FREQ"};
    Text_Box TIME_Textbox{"TIME"};
    Text_Box DC_Textbox{"DC", White};
    bool Go_Wind_Visible = false;

    // Daily max/min panel.
    Text_Box MaxMin_Daily_Load_Textbox;
    Text_Box MaxMin_DL_Time_Textbox;
    Text_Box MaxMin_Daily_Wind_Textbox;
    Text_Box MaxMin_DW_Time_Textbox;
    Text_Box MaxMin_Daily_Wind_Percent_Textbox;
    Text_Box MaxMin_DWP_Time_Textbox;
    Text_Box MaxMin_Daily_Freq_Textbox;
    Text_Box MaxMin_DF_Time_Textbox;

    // Boxes beyond the right edge.
    Text_Box Listbox_ListCount_Textbox;
    Text_Box Minute_Old_Textbox;
    Text_Box Minute_Textbox;

    // Lists.
    List_Box Windconds_Save_Listbox;
    List_Box Tazel_Wind_File_Listbox;
    List_Box Freq_Listbox;
    Sorted_List_Box Freq_Sorted_Listbox;

    // View: which option is selected, and the outer width the cycle last set (none until it
    // sets one; the window then keeps its stored size).
    int View_Option = 0;
    std::optional<int> Window_Width;

    // Why the last update failed, for the status box's tooltip; empty after a processed one.
    std::string Failure_Reason;
};

} // namespace tazel
