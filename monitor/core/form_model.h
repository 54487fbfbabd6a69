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

// The window's boxes by name, in one table that everything showing them walks: the window builds
// a control for each text box, the replay tool prints them in this order. "GO WIND!" is a label
// whose visibility alone changes.
struct Form1_Box {
    std::string_view Name;
    Text_Box Form1_Model::*Box = nullptr;
    bool Form1_Model::*Visible = nullptr;
};

inline constexpr Form1_Box Form1_Boxes[] = {
    {"SUCCESS_Textbox", &Form1_Model::SUCCESS_Textbox},
    {"Morvish_URL_Textbox", &Form1_Model::Morvish_URL_Textbox},
    {"Day_Time_Textbox", &Form1_Model::Day_Time_Textbox},
    {"Load_Textbox", &Form1_Model::Load_Textbox},
    {"Wind_Textbox", &Form1_Model::Wind_Textbox},
    {"Percent_Textbox", &Form1_Model::Percent_Textbox},
    {"Capacity_Textbox", &Form1_Model::Capacity_Textbox},
    {"Freq_Textbox", &Form1_Model::Freq_Textbox},
    {"TIME_Textbox", &Form1_Model::TIME_Textbox},
    {"DC_Textbox", &Form1_Model::DC_Textbox},
    {"Go_Wind_Textbox", nullptr, &Form1_Model::Go_Wind_Visible},
    {"MaxMin_Daily_Load_Textbox", &Form1_Model::MaxMin_Daily_Load_Textbox},
    {"MaxMin_DL_Time_Textbox", &Form1_Model::MaxMin_DL_Time_Textbox},
    {"MaxMin_Daily_Wind_Textbox", &Form1_Model::MaxMin_Daily_Wind_Textbox},
    {"MaxMin_DW_Time_Textbox", &Form1_Model::MaxMin_DW_Time_Textbox},
    {"MaxMin_Daily_Wind_Percent_Textbox", &Form1_Model::MaxMin_Daily_Wind_Percent_Textbox},
    {"MaxMin_DWP_Time_Textbox", &Form1_Model::MaxMin_DWP_Time_Textbox},
    {"MaxMin_Daily_Freq_Textbox", &Form1_Model::MaxMin_Daily_Freq_Textbox},
    {"MaxMin_DF_Time_Textbox", &Form1_Model::MaxMin_DF_Time_Textbox},
    {"Listbox_ListCount_Textbox", &Form1_Model::Listbox_ListCount_Textbox},
    {"Minute_Old_Textbox", &Form1_Model::Minute_Old_Textbox},
    {"Minute_Textbox", &Form1_Model::Minute_Textbox},
};

// How the update cycle changes a list between two ticks, for whatever follows a list's changes
// rather than its whole contents.
enum class List_Kind {
    Appended,  // items are added at the end; the list may be cleared
    Cut_Back,  // also the oldest items may be cut from the front
    Byte_Order // kept in ascending byte order: items are inserted and removed anywhere
};

struct Form1_List {
    std::string_view Name;
    // A function rather than a member pointer: the sorted list is a type of its own.
    const List_Box& (*Of)(const Form1_Model&);
    List_Kind Kind;
};

inline constexpr Form1_List Form1_Lists[] = {
    {"Windconds_Save_Listbox",
     [](const Form1_Model& f) -> const List_Box& { return f.Windconds_Save_Listbox; },
     List_Kind::Appended},
    {"Tazel_Wind_File_Listbox",
     [](const Form1_Model& f) -> const List_Box& { return f.Tazel_Wind_File_Listbox; },
     List_Kind::Appended},
    {"Freq_Listbox", [](const Form1_Model& f) -> const List_Box& { return f.Freq_Listbox; },
     List_Kind::Cut_Back},
    {"Freq_Sorted_Listbox",
     [](const Form1_Model& f) -> const List_Box& { return f.Freq_Sorted_Listbox; },
     List_Kind::Byte_Order},
};

} // namespace tazel
