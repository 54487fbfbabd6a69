// The feeds' settings: every key of Tazel_Morvish_Settings.ini with its default and its check,
// in one table that the reading, the README's example and the tests all walk. A feed whose
// section holds a bad value or an unknown key stays off; the monitor itself never depends on
// the file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tazel {

inline constexpr std::string_view Settings_File_Name = "Tazel_Morvish_Settings.ini";
inline constexpr std::string_view Default_Discovery_Prefix = "homeassistant";
inline constexpr std::string_view Default_Topic_Prefix = "tazel_morvish";

struct Mqtt_Settings {
    bool Enabled = false;
    std::string Host;
    int Port = 0;          // 1883, or 8883 with TLS, unless set
    std::string Client_Id; // empty: the broker is asked for one of its own
    std::string Topic_Prefix;
    std::string Discovery_Prefix{Default_Discovery_Prefix}; // where Home Assistant looks
    std::string Web_Url; // the history's web view, for the device's link; empty: none
    int Keepalive = 0;   // seconds
    bool Tls = false;
    std::string Ca_File;
    std::string Cert_File;
    std::string Key_File;
    std::string Username;
    // Where the password is; the password itself is read only when connecting, so it never sits
    // in these settings, which are shown in reports.
    std::string Password_File;
};

struct Alert_Settings {
    bool Enabled = false;
    int Excursion_Holdoff_Minutes = 0;
    int Failed_Ticks = 0;
    int Stale_Minutes = 0;
};

struct Feed_Settings {
    Mqtt_Settings Mqtt;
    Alert_Settings Alerts;
};

// One key: its section and name, its default as the file would write it, what it does (for the
// README), and the reader that checks a value and stores it; a reader returns what is wrong, or
// nothing.
struct Setting_Key {
    std::string_view Section;
    std::string_view Key;
    std::string_view Default;
    std::string_view Meaning;
    std::string (*Read)(Feed_Settings& settings, std::string_view value);
};

extern const std::vector<Setting_Key> Setting_Keys;

// "section/key" and its text, as the file held them ("General" for keys before any section).
using Setting_Entries = std::vector<std::pair<std::string, std::string>>;

// The settings with every key at its default, then the entries over them. Each problem is one
// line for the standard error naming the key and what is wrong; a section with a problem has
// its feed turned off. Files named by the mqtt keys are checked here too, so a typing error
// shows at start and not at the first connection.
Feed_Settings Read_Feed_Settings(const Setting_Entries& entries,
                                 std::vector<std::string>& problems);

} // namespace tazel
