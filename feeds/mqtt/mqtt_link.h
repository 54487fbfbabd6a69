// The monitor's connection to an MQTT broker (libmosquitto). The window's thread only hands
// messages over (Publish takes a lock, queues and returns); a sender thread gives them to the
// library, and a network thread of the link's own runs the library's loop, connects, and after
// any failure (refused, lost, no answer, a TLS handshake that fails) tries again with a growing
// wait. Every new connection gets the availability, the discovery configs and the latest state
// again, so a broker restarted without its retained messages is whole at once.
#pragma once

#include "connection_report.h"
#include "discovery.h"
#include "feed_settings.h"
#include "outgoing_queue.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;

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
    // the connection's state, from the network thread. `discovery` is what every connection
    // sends after the availability, in its order (by default the settings' discovery configs).
    Mqtt_Link(const Mqtt_Settings& settings, Report report)
        : Mqtt_Link(settings, Discovery_Configs(settings.Topic_Prefix, settings.Discovery_Prefix),
                    std::move(report)) {}
    Mqtt_Link(const Mqtt_Settings& settings, std::vector<Discovery_Config> discovery,
              Report report);
    // Tells the broker "offline" and disconnects, waiting a moment at most for a broker that
    // does not read.
    ~Mqtt_Link();
    Mqtt_Link(const Mqtt_Link&) = delete;
    Mqtt_Link& operator=(const Mqtt_Link&) = delete;

    // From the window's thread: queues and returns.
    void Publish(Outgoing_Message message);

    bool Connected() const { return connected_; }
    std::size_t Queued() const;
    // Nothing queued and nothing given to the library that it has not sent.
    bool Idle() const;

private:
    static void On_Connect(mosquitto*, void* self, int rc);
    static void On_Disconnect(mosquitto*, void* self, int rc);
    static void On_Publish(mosquitto*, void* self, int mid);
    static void On_Log(mosquitto*, void* self, int level, const char* text);

    void Network_Thread();
    void Sender_Thread();
    void Send(const Outgoing_Message& message);
    void Wait_Before_Retry(int seconds);
    void Tell(const std::optional<std::string>& line);

    Mqtt_Settings settings_;
    Report report_;
    std::string availability_topic_;
    std::vector<Discovery_Config> discovery_;
    mosquitto* mosq_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Outgoing_Queue queue_{Queue_Capacity};
    std::optional<Outgoing_Message> latest_state_;
    bool connect_set_due_ = false;
    std::map<int, int> in_flight_; // message id to QoS
    std::set<int> sent_early_;     // acknowledged before their id was noted
    std::size_t events_lost_told_ = 0;
    bool stopping_ = false;
    bool stop_network_ = false;
    std::atomic<bool> connected_{false};

    // The network thread's own.
    Connection_Report connection_;
    Back_Off back_off_;
    bool up_this_round_ = false;
    std::string refusal_;   // why the broker refused, from its answer
    std::string tls_error_; // the library's last error line, for a failed handshake

    std::thread network_;
    std::thread sender_;
};

} // namespace tazel
