// A monitor in a fresh working directory, with a fetcher that is only counted: tests drive the
// real update cycle tick by tick.
#pragma once

#include "exchange_files.h"
#include "pages.h"
#include "temp_dir.h"
#include "update_cycle.h"

#include <gtest/gtest.h>

namespace tazel::testing {

class Cycle_Fixture : public ::testing::Test {
protected:
    static constexpr const char* Url = TAZEL_DEFAULT_URL;

    Temp_Dir dir;
    int fetcher_starts = 0;
    Monitor m{dir.Path(), [this] { ++fetcher_starts; }};
    Tick_Outcome last; // what the last tick did

    Cycle_Fixture() { m.Form.Morvish_URL_Textbox.Text = Url; }

    // Leaves `page` as a fetcher would, then ticks.
    void Tick(const std::string& page) {
        Write_Fetched_Web_File(dir.Path(), Url, page);
        last = Timer1_Timer(m);
    }
    void Tick(const Page_Values& values) { Tick(Page(values)); }
    // A tick on whatever the web file holds.
    void Tick_As_Is() { last = Timer1_Timer(m); }

    std::string Running_Log() const { return dir.Read("Tazel_System_Conditions_Output.txt"); }
    const std::string& Failed_Count() const { return m.Form.SUCCESS_Textbox.Text; }
    bool Green() const { return m.Form.SUCCESS_Textbox.Back_Colour == Green_Colour(); }
    static Colour Green_Colour() { return tazel::Green; }
};

} // namespace tazel::testing
