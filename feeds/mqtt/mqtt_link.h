// The monitor's connection to an MQTT broker (libmosquitto). The window's thread only hands
// messages over (Publish takes a lock, queues and returns). One network thread of the link's own
// makes every call into the library: it starts a connection without waiting for it, waits on the
// socket and the queue together, gives the library the waiting messages between rounds of its
// loop, and after any failure (refused, lost, no answer, a TLS handshake that fails) tries again
// with a growing wait.
// Every new connection gets the availability, the discovery configs and the latest state again,
// so a broker restarted without its retained messages is whole at once.
#pragma once

#include "discovery.h"
#include "feed_settings.h"
#include "outgoing_queue.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tazel {

// A setting the library would not take (a certificate file it cannot load): the link does not
// start. The message names the setting and never holds the password.
class Mqtt_Setup_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Mqtt_Link {
public:
    using Report = std::function<void(const std::string&)>;

    static constexpr std::size_t Queue_Capacity = 256;
    // Messages given to the library and not yet sent (QoS 0) or acknowledged (QoS 1): beyond
    // this they wait in the link's own queue, where its policy holds.
    static constexpr std::size_t Max_In_Flight = 16;

    // Starts connecting at once; throws Mqtt_Setup_Error. `report` gets one line per change of
    // the connection's state, from the network thread, and never after the link is gone.
    // `discovery` is what every connection sends after the availability, in its order (by
    // default the settings' discovery configs).
    Mqtt_Link(const Mqtt_Settings& settings, Report report)
        : Mqtt_Link(
              settings,
              Discovery_Configs(settings.Topic_Prefix, settings.Discovery_Prefix, settings.Web_Url),
              std::move(report)) {}
    Mqtt_Link(const Mqtt_Settings& settings, std::vector<Discovery_Config> discovery,
              Report report);
    // Tells the broker "offline" and disconnects, and returns within 1.3 s whatever the broker
    // or the name service does.
    ~Mqtt_Link();
    Mqtt_Link(const Mqtt_Link&) = delete;
    Mqtt_Link& operator=(const Mqtt_Link&) = delete;

    // From the window's thread: queues and returns.
    void Publish(Outgoing_Message message);

    bool Connected() const;
    // While the link is not connected: the last line it told about the connection ("mqtt:
    // cannot connect to ...: the broker refused: not authorised; ...") and how long the broker
    // has been away; nothing while connected, or before the first attempt has ended.
    struct Trouble {
        std::string Line;
        std::chrono::seconds Lasted;
    };
    std::optional<Trouble> Connection_Trouble() const;
    std::size_t Queued() const;
    // Nothing queued and nothing given to the library that it has not sent.
    bool Idle() const;

private:
    struct Core;
    // Shared with the network thread, so that a thread still inside a name lookup when the link
    // goes can be left to finish on its own without touching anything freed.
    std::shared_ptr<Core> core_;
    std::thread network_;
};

} // namespace tazel
