/*
 * Reads the arguments left to right into Monitor_Options and throws Monitor_Usage_Error with a
 * one-line message at the first problem. --workdir and --metrics take the next argument and may
 * appear once. --help ends parsing at once. The --workdir and --data-dir conflict is checked only
 * after every argument is read.
 */
#include "monitor_options.h"

#include <arpa/inet.h>
#include <charconv>

namespace tazel {

namespace {

// "8096" or "127.0.0.1:8096"; only an address this machine can bind is any use, and the
// server checks that when it starts.
Metrics_Address Read_Metrics_Address(const std::string& text) {
    // Without a colon the host stays at the struct's default, 127.0.0.1.
    Metrics_Address address;
    std::string port = text;
    // The last colon splits host from port. "[::1]:80" gives the host "[::1]", which inet_pton
    // rejects as IPv4.
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        address.Host = text.substr(0, colon);
        port = text.substr(colon + 1);
        in_addr parsed{};
        if (inet_pton(AF_INET, address.Host.c_str(), &parsed) != 1)
            throw Monitor_Usage_Error("--metrics: '" + address.Host +
                                      "' is not an IPv4 address such as 127.0.0.1");
    }
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.Port);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || address.Port < 1 ||
        address.Port > 65535)
        throw Monitor_Usage_Error("--metrics: '" + port + "' is not a port from 1 to 65535");
    return address;
}

} // namespace

Monitor_Options Parse_Monitor_Arguments(const std::vector<std::string>& args) {
    Monitor_Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Returning here skips every later argument, even one that would be refused.
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return options;
        } else if (arg == "--workdir") {
            // The next argument is taken as the directory even when it begins with a dash.
            if (i + 1 >= args.size() || args[i + 1].empty())
                throw Monitor_Usage_Error("--workdir needs a directory");
            if (options.Work_Dir)
                throw Monitor_Usage_Error("--workdir given twice");
            options.Work_Dir = args[++i];
        } else if (arg == "--data-dir") {
            // --data-dir, --no-window and --help may repeat harmlessly; they only set a flag.
            options.Data_Dir = true;
        } else if (arg == "--metrics") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                throw Monitor_Usage_Error("--metrics needs a port, or an address and a port");
            if (options.Metrics)
                throw Monitor_Usage_Error("--metrics given twice");
            options.Metrics = Read_Metrics_Address(args[++i]);
        } else if (arg == "--no-window") {
            options.No_Window = true;
        } else if (arg.starts_with("-")) {
            throw Monitor_Usage_Error("unknown option '" + arg + "'");
        } else {
            throw Monitor_Usage_Error("unexpected argument '" + arg + "'");
        }
    }
    // Checked after the loop, so the refusal comes in either order.
    if (options.Work_Dir && options.Data_Dir)
        throw Monitor_Usage_Error("--workdir and --data-dir each name the directory: give one");
    return options;
}

} // namespace tazel
