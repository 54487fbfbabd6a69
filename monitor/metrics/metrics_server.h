// GET /metrics for the monitor, served by libmicrohttpd on a thread of its own. The tick hands
// over the finished text with Publish; a request takes the text last handed over. Neither waits
// on the other beyond the swap of one pointer: a slow or stuck client never delays a tick, and
// a tick never keeps a scrape waiting.
#pragma once

#include "monitor_options.h"

#include <memory>
#include <mutex>
#include <string>

struct MHD_Daemon;

namespace tazel {

class Metrics_Server {
public:
    // Listens on the address; nothing, with the reason in `why`, when it cannot.
    static std::unique_ptr<Metrics_Server> Start(const Metrics_Address& address, std::string& why);
    ~Metrics_Server();
    Metrics_Server(const Metrics_Server&) = delete;
    Metrics_Server& operator=(const Metrics_Server&) = delete;

    // The text every request gets from now on.
    void Publish(std::string text);
    // The text last published; what a request answers with.
    std::shared_ptr<const std::string> Current() const;

private:
    Metrics_Server() = default;

    MHD_Daemon* daemon_ = nullptr;
    mutable std::mutex mutex_;
    std::shared_ptr<const std::string> text_ = std::make_shared<const std::string>();
};

} // namespace tazel
