/*
 * Checks and stores each key of the settings file through one table of readers, then applies rules
 * that span several keys. Read_Feed_Settings first runs every reader on its own default, then on
 * each entry from the file. It then checks key combinations and the named files, but only when
 * MQTT is enabled and its section has no problem yet. Each failing key becomes one problem line,
 * and a problem in a section turns that section's feed off while the other feed keeps what was
 * read.
 */
#include "feed_settings.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace tazel {

namespace {

// Wraps a value in double quotes for a problem line and replaces each control byte and DEL with
// '?', so a value from the file cannot split or garble the line that reports it.
std::string Quoted(std::string_view value) {
    std::string text = "\"";
    for (unsigned char c : value)
        text += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    return text + "\"";
}

// The comparison ignores case, so TRUE and True are accepted. Any other text, including an empty
// value or one with surrounding blanks, leaves the field unchanged and returns the reason.
std::string Read_Bool(bool& field, std::string_view value) {
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "true") {
        field = true;
        return {};
    }
    if (lower == "false") {
        field = false;
        return {};
    }
    return Quoted(value) + " is neither true nor false";
}

// Accepts only a whole decimal number within [low, high]. from_chars refuses leading blanks and
// '+', reports text that overflows int, and the end check refuses trailing text, so "5m" fails
// while "5" passes. On failure the field keeps its earlier value.
std::string Read_Int(int& field, std::string_view value, int low, int high) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        number < low || number > high)
        return Quoted(value) + " is not a whole number from " + std::to_string(low) + " to " +
               std::to_string(high);
    field = number;
    return {};
}

// Text that goes into a connection or a topic: no control bytes and no blanks, which no host
// name, file name we would accept or topic level needs.
std::string Read_Word(std::string& field, std::string_view value, bool may_be_empty) {
    // may_be_empty lets client_id and username stay empty, which means none; host and the prefixes
    // must hold something.
    if (value.empty() && !may_be_empty)
        return "must not be empty";
    // Unlike Read_Path, this refuses the space 0x20 as well as the control bytes.
    for (unsigned char c : value)
        if (c <= 0x20 || c == 0x7F)
            return Quoted(value) + " holds a blank or a control character";
    field = value;
    return {};
}

// A path may hold blanks but not control bytes, and an empty value means no file. Whether the file
// exists is checked later by Readable_File, and only for an enabled MQTT feed.
std::string Read_Path(std::string& field, std::string_view value) {
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7F)
            return Quoted(value) + " holds a control character";
    field = value;
    return {};
}

// Topics are published under the prefix, so it may not hold a wildcard, and empty levels at its
// ends would make topics like "/state" that some tools treat apart. The same holds for Home
// Assistant's discovery prefix: it reads the component, node and object from what follows
// "PREFIX/", which an empty last level would shift.
std::string Read_Topic_Prefix(std::string& field, std::string_view value) {
    if (std::string why = Read_Word(field, value, false); !why.empty())
        return why;
    if (value.find_first_of("+#") != std::string_view::npos)
        return Quoted(value) + " holds an MQTT wildcard (+ or #)";
    // value is never empty here because Read_Word refused empty text, so front() and back() are
    // valid. "grid/", "/grid" and "a//b" all fail.
    if (value.front() == '/' || value.back() == '/' || value.find("//") != std::string_view::npos)
        return Quoted(value) + " has an empty topic level";
    return {};
}

// An address Home Assistant shows as a link: http or https, nothing that would break the JSON
// or the link.
std::string Read_Web_Url(std::string& field, std::string_view value) {
    // An empty value means no link, and it clears any value read earlier.
    if (value.empty()) {
        field.clear();
        return {};
    }
    if (std::string why = Read_Word(field, value, false); !why.empty())
        return why;
    // Only the scheme is checked: "grid.local:8095" fails because it has none.
    if (!value.starts_with("http://") && !value.starts_with("https://"))
        return Quoted(value) + " is not an http:// or https:// address";
    return {};
}

// A file that will be opened when connecting: checked now, so a typing error is told at start.
std::string Readable_File(const std::string& path) {
    // The error_code overload keeps a missing path or a permission error from throwing; both are
    // reported as not a file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return Quoted(path) + " is not a file";
    // Opening the file catches one that exists but cannot be opened for reading; nothing is read
    // from it here.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Quoted(path) + " cannot be read";
    return {};
}

} // namespace

// clang-format off
const std::vector<Setting_Key> Setting_Keys = {
    {"mqtt", "enabled", "false", "publish every update over MQTT",
     [](Feed_Settings& s, std::string_view v) { return Read_Bool(s.Mqtt.Enabled, v); }},
    {"mqtt", "host", "127.0.0.1", "the broker's host name or address",
     [](Feed_Settings& s, std::string_view v) { return Read_Word(s.Mqtt.Host, v, false); }},
    {"mqtt", "port", "", "the broker's port (default 1883, or 8883 with TLS)",
     [](Feed_Settings& s, std::string_view v) {
         // An empty port leaves Port at 0, which Read_Feed_Settings later turns into 1883 or 8883
         // depending on TLS. That is why this key's default is empty rather than a number.
         return v.empty() ? std::string() : Read_Int(s.Mqtt.Port, v, 1, 65535); }},
    {"mqtt", "client_id", "", "the MQTT client id (default: one the library makes up)",
     [](Feed_Settings& s, std::string_view v) { return Read_Word(s.Mqtt.Client_Id, v, true); }},
    {"mqtt", "topic_prefix", Default_Topic_Prefix, "the topics' first levels: PREFIX/state, ...",
     [](Feed_Settings& s, std::string_view v) { return Read_Topic_Prefix(s.Mqtt.Topic_Prefix, v); }},
    {"mqtt", "discovery_prefix", Default_Discovery_Prefix, "Home Assistant's discovery prefix, as set there",
     [](Feed_Settings& s, std::string_view v) { return Read_Topic_Prefix(s.Mqtt.Discovery_Prefix, v); }},
    {"mqtt", "web_url", "", "the history's web view, linked from the Home Assistant device",
     [](Feed_Settings& s, std::string_view v) { return Read_Web_Url(s.Mqtt.Web_Url, v); }},
    {"mqtt", "keepalive", "60", "seconds between the broker's signs of life",
     [](Feed_Settings& s, std::string_view v) { return Read_Int(s.Mqtt.Keepalive, v, 5, 3600); }},
    {"mqtt", "tls", "false", "connect over TLS, checking the broker's certificate and name",
     [](Feed_Settings& s, std::string_view v) { return Read_Bool(s.Mqtt.Tls, v); }},
    {"mqtt", "ca_file", "", "the PEM certificate authority the broker's certificate must chain to",
     [](Feed_Settings& s, std::string_view v) { return Read_Path(s.Mqtt.Ca_File, v); }},
    {"mqtt", "cert_file", "", "the PEM client certificate, for brokers that ask for one",
     [](Feed_Settings& s, std::string_view v) { return Read_Path(s.Mqtt.Cert_File, v); }},
    {"mqtt", "key_file", "", "the PEM key of the client certificate (unencrypted)",
     [](Feed_Settings& s, std::string_view v) { return Read_Path(s.Mqtt.Key_File, v); }},
    {"mqtt", "username", "", "the user name given to the broker",
     [](Feed_Settings& s, std::string_view v) { return Read_Word(s.Mqtt.Username, v, true); }},
    {"mqtt", "password_file", "", "a file whose first line is the password",
     [](Feed_Settings& s, std::string_view v) { return Read_Path(s.Mqtt.Password_File, v); }},

    {"alerts", "enabled", "false", "show desktop alerts in the tray",
     [](Feed_Settings& s, std::string_view v) { return Read_Bool(s.Alerts.Enabled, v); }},
    {"alerts", "excursion_holdoff_minutes", "10",
     "page minutes after an alert before the same side alerts again",
     [](Feed_Settings& s, std::string_view v) {
         // Zero minutes is allowed here, whereas failed_ticks and stale_minutes start at 1.
         return Read_Int(s.Alerts.Excursion_Holdoff_Minutes, v, 0, 1440); }},
    {"alerts", "failed_ticks", "10", "failed ticks in a row before an alert",
     [](Feed_Settings& s, std::string_view v) { return Read_Int(s.Alerts.Failed_Ticks, v, 1, 100000); }},
    {"alerts", "stale_minutes", "5", "minutes of processed updates with one timestamp before an alert",
     [](Feed_Settings& s, std::string_view v) { return Read_Int(s.Alerts.Stale_Minutes, v, 1, 1440); }},
};
// clang-format on

Feed_Settings Read_Feed_Settings(const Setting_Entries& entries,
                                 std::vector<std::string>& problems) {
    // Running each reader on its own default fills fields the struct leaves at zero or empty, such
    // as Host and Keepalive. The reasons returned here are dropped; the test that writes every
    // default back checks them.
    Feed_Settings settings;
    for (const auto& key : Setting_Keys)
        key.Read(settings, key.Default);

    // problem() sets these as lines are reported. Later steps use them to choose which feed to
    // turn off and whether to run the MQTT cross-checks.
    bool mqtt_bad = false;
    bool alerts_bad = false;
    // Builds "Tazel_Morvish_Settings.ini: [section] key: why" and appends which feed stays off. A
    // section other than mqtt or alerts, such as "alert" or "General", gets no suffix and turns
    // nothing off.
    auto problem = [&](std::string_view section, std::string_view key, const std::string& why) {
        std::string line(Settings_File_Name);
        line.append(": [").append(section).append("] ").append(key).append(": ").append(why);
        if (section == "mqtt") {
            mqtt_bad = true;
            line += "; MQTT publishing stays off";
        } else if (section == "alerts") {
            alerts_bad = true;
            line += "; desktop alerts stay off";
        }
        problems.push_back(line);
    };

    for (const auto& [name, value] : entries) {
        const auto slash = name.find('/');
        // A name without '/' came before any section and is filed under "General", which no table
        // key uses, so it is always reported as unknown.
        const std::string section = slash == std::string::npos ? "General" : name.substr(0, slash);
        const std::string key = slash == std::string::npos ? name : name.substr(slash + 1);
        const auto known = std::find_if(Setting_Keys.begin(), Setting_Keys.end(), [&](auto& k) {
            return k.Section == section && k.Key == key;
        });
        if (known == Setting_Keys.end()) {
            // Separates a typo in the key from one in the section: "mqtt/verify" is an unknown
            // key, while "alert/enabled" is an unknown section or key.
            const bool section_known = std::any_of(Setting_Keys.begin(), Setting_Keys.end(),
                                                   [&](auto& k) { return k.Section == section; });
            problem(section, key, section_known ? "unknown key" : "unknown section or key");
            continue;
        }
        // A key given twice runs its reader twice, so a later valid value replaces the earlier
        // one.
        if (std::string why = known->Read(settings, value); !why.empty())
            problem(section, key, why);
    }

    auto& mqtt = settings.Mqtt;
    // Port 0 means the port was left empty, and the final TLS setting picks the port. For example,
    // tls = true with no port gives 8883, while port = 9000 stays 9000.
    if (mqtt.Port == 0)
        mqtt.Port = mqtt.Tls ? 8883 : 1883;
    // These checks run only for a feed that is on and has no problem yet. A disabled feed with
    // stray file paths is not checked, and a feed already marked bad gets no further lines from
    // here.
    if (mqtt.Enabled && !mqtt_bad) {
        if (mqtt.Tls && mqtt.Ca_File.empty())
            problem("mqtt", "ca_file",
                    "TLS needs the certificate authority the broker's certificate is checked "
                    "against");
        // The fault is having exactly one of the two set; the key reported is the one left empty.
        if (mqtt.Cert_File.empty() != mqtt.Key_File.empty())
            problem("mqtt", mqtt.Cert_File.empty() ? "cert_file" : "key_file",
                    "a client certificate needs both cert_file and key_file");
        if (!mqtt.Tls && !mqtt.Cert_File.empty())
            problem("mqtt", "cert_file", "a client certificate needs tls = true");
        if (!mqtt.Password_File.empty() && mqtt.Username.empty())
            problem("mqtt", "password_file", "a password needs a username");
        // Pointers into settings let the loop see the values just read. Each non-empty path is
        // opened once, and a failure is reported under its own key.
        const std::pair<std::string_view, const std::string*> files[] = {
            {"ca_file", &mqtt.Ca_File},
            {"cert_file", &mqtt.Cert_File},
            {"key_file", &mqtt.Key_File},
            {"password_file", &mqtt.Password_File},
        };
        for (const auto& [key, path] : files)
            if (!path->empty())
                if (std::string why = Readable_File(*path); !why.empty())
                    problem("mqtt", key, why);
    }
    // Turning features off comes last so that the cross-check problems above, which also set
    // mqtt_bad, disable the feed too.
    if (mqtt_bad)
        mqtt.Enabled = false;
    if (alerts_bad)
        settings.Alerts.Enabled = false;
    return settings;
}

} // namespace tazel
