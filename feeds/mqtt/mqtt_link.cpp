#include "mqtt_link.h"

#include "connection_report.h"
#include "discovery.h"
#include "state_message.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mosquitto.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <set>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tazel {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The longest wait for the socket between two rounds of the library's loop, which keeps the
// connection alive; a queued message or a request to stop ends the wait at once.
constexpr int Loop_Wait_Ms = 1000;
// How long the "offline" message and the disconnect may take on the way out, and how long the
// link waits in all for its thread: a stop must never wait on a broker.
constexpr auto Farewell_Wait = 1000ms;
constexpr auto Stop_Wait = 1300ms;
// A name lookup inside the library cannot be interrupted; a thread still in one this long after
// the stop is left to end on its own.
constexpr auto Lookup_Grace = 200ms;
// After a publish that failed for a passing reason (no memory, a socket error), before trying
// again: never a busy loop.
constexpr auto Publish_Retry_Wait = 1000ms;

void Library_Init() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// The first line of the password file, without its line end. Read once, handed to the library
// and wiped: it is never kept by the link, reported, or published.
std::string Read_Password(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string password;
    if (!in || !std::getline(in, password))
        throw Mqtt_Setup_Error("[mqtt] password_file: \"" + path + "\" cannot be read");
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return password;
}

void Wipe(std::string& secret) {
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

std::string Library_Error(int rc) {
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mosquitto_strerror(rc);
}

// A publish the library refuses for the message itself: trying it again can only fail again.
bool Refused_For_Good(int rc) {
    switch (rc) {
    case MOSQ_ERR_INVAL:
    case MOSQ_ERR_PAYLOAD_SIZE:
    case MOSQ_ERR_MALFORMED_UTF8:
    case MOSQ_ERR_OVERSIZE_PACKET:
    case MOSQ_ERR_QOS_NOT_SUPPORTED:
    case MOSQ_ERR_NOT_SUPPORTED:
        return true;
    default:
        return false;
    }
}

// An eventfd that says "now": the waits below are a poll() with a relative timeout, because a
// wait for a moment on the steady clock cannot be interrupted by a pipe and would wait for ever
// under a clock that someone moves (libfaketime moves it in the tests).
class Wake_Up {
public:
    Wake_Up() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (fd_ < 0)
            throw Mqtt_Setup_Error(std::string("the MQTT link cannot start: ") +
                                   std::strerror(errno));
    }
    ~Wake_Up() { ::close(fd_); }
    Wake_Up(const Wake_Up&) = delete;
    Wake_Up& operator=(const Wake_Up&) = delete;

    int Fd() const { return fd_; }
    void Signal() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
    }
    void Clear() {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(fd_, &count, sizeof count);
    }
    // Until signalled or `timeout` has passed; the signal stays, so every later wait ends at once.
    void Wait(Clock::duration timeout) {
        const auto end = Clock::now() + timeout;
        for (auto left = timeout; left > Clock::duration::zero(); left = end - Clock::now()) {
            pollfd p{fd_, POLLIN, 0};
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            const int ready = ::poll(&p, 1, static_cast<int>(ms));
            if (ready > 0 || (ready < 0 && errno != EINTR))
                return;
        }
    }

private:
    int fd_;
};

// The last state as a stopped monitor leaves it: its readings kept for whoever reads them, but
// not processed, so nothing shows them as current. Empty (which takes the retained state away)
// when there was no state to change.
std::string Stopped_State(const std::string& payload) {
    auto state = nlohmann::ordered_json::parse(payload, nullptr, false);
    if (!state.is_object())
        return {};
    state["status"] = "stopped";
    state["reason"] = "the monitor was stopped";
    state["excursion"] = nullptr;
    return Json_Payload(state);
}

} // namespace

struct Mqtt_Link::Core {
    Core(const Mqtt_Settings& settings, std::vector<Discovery_Config> discovery, Report report)
        : settings(settings), report(std::move(report)),
          availability_topic(Feed_Topic(settings.Topic_Prefix, "availability")),
          state_topic(Feed_Topic(settings.Topic_Prefix, "state")),
          home_assistant_status(settings.Discovery_Prefix + "/status"),
          discovery(std::move(discovery)),
          connection(settings.Host + ":" + std::to_string(settings.Port)) {}
    ~Core() {
        // A thread left in a name lookup may end this after main has returned: it then calls
        // nothing more in the library, whose globals may be going away.
        if (mosq != nullptr && !abandoned)
            mosquitto_destroy(mosq);
    }

    void Set_Up();
    void Run();
    bool Wait_Before_Attempt(Clock::duration wait);
    void Session_Ended(int rc);
    int Loop_Round();
    void Send_Due();
    bool Send(const Outgoing_Message& message);
    void Farewell();
    void Tell(const std::optional<std::string>& line);

    static Core& Core_Of(void* self) { return *static_cast<Core*>(self); }
    static void On_Connect(mosquitto*, void* self, int rc);
    static void On_Disconnect(mosquitto*, void* self, int rc);
    static void On_Publish(mosquitto*, void* self, int mid);
    static void On_Log(mosquitto*, void* self, int level, const char* text);
    static void On_Message(mosquitto*, void* self, const mosquitto_message* message);

    const Mqtt_Settings settings;
    const Report report;
    const std::string availability_topic;
    const std::string state_topic;
    // Home Assistant says "online" here when it starts, and wants the discovery configs again.
    const std::string home_assistant_status;
    const std::vector<Discovery_Config> discovery;
    mosquitto* mosq = nullptr;

    // Shared with the window's thread and the link's destructor.
    mutable std::mutex mutex;
    Wake_Up stop_asked; // from the destructor to the network thread
    Wake_Up ended;      // from the network thread to the destructor
    Wake_Up queued;     // from Publish to the network thread
    Outgoing_Queue queue{Queue_Capacity};
    std::optional<Outgoing_Message> latest_state;
    bool connect_set_due = false;
    std::map<int, int> in_flight; // message id to QoS
    bool stop = false;
    bool in_connect = false; // inside the library's connect, perhaps in a name lookup
    bool finished = false;
    std::atomic<bool> connected{false};
    // Since when the broker has been away, and the last line said about it; for the window.
    std::optional<Clock::time_point> away_since;
    std::string away_line;

    // Held while a line is reported, apart from `mutex` so that a slow standard error never
    // holds up Publish; once `silenced`, the link is gone and nothing more is reported.
    std::mutex report_mutex;
    bool silenced = false;
    std::atomic<bool> abandoned{false};

    // The network thread's own: the library calls the callbacks on it, from its loop.
    Connection_Report connection;
    Back_Off back_off;
    bool up_this_round = false;
    std::string refusal;     // why the broker refused, from its answer
    std::string tls_error;   // the library's last error line, for a failed handshake
    std::string dead_socket; // why the socket died before the connection was up
    // Reported sent before the publish that made them returned, should the library ever do so.
    std::set<int> sent_early;
    std::size_t events_lost_told = 0;
    Clock::time_point publish_retry_at{};
};

void Mqtt_Link::Core::Set_Up() {
    Library_Init();
    mosq = mosquitto_new(settings.Client_Id.empty() ? nullptr : settings.Client_Id.c_str(), true,
                         this);
    if (mosq == nullptr)
        throw Mqtt_Setup_Error(std::string("the MQTT library cannot start: ") +
                               std::strerror(errno));
    // Only the network thread calls the library; with this it also writes only from its loop,
    // so a publish never reports itself sent before it has returned its id.
    mosquitto_threaded_set(mosq, true);
    mosquitto_connect_callback_set(mosq, &Core::On_Connect);
    mosquitto_disconnect_callback_set(mosq, &Core::On_Disconnect);
    mosquitto_message_callback_set(mosq, &Core::On_Message);
    mosquitto_publish_callback_set(mosq, &Core::On_Publish);
    mosquitto_log_callback_set(mosq, &Core::On_Log);

    const std::string offline(Offline);
    if (int rc = mosquitto_will_set(mosq, availability_topic.c_str(),
                                    static_cast<int>(offline.size()), offline.data(), 1, true))
        throw Mqtt_Setup_Error("[mqtt] topic_prefix: the broker's last will cannot be set: " +
                               Library_Error(rc));

    if (!settings.Username.empty()) {
        std::string password;
        if (!settings.Password_File.empty())
            password = Read_Password(settings.Password_File);
        const int rc =
            mosquitto_username_pw_set(mosq, settings.Username.c_str(),
                                      settings.Password_File.empty() ? nullptr : password.c_str());
        Wipe(password);
        if (rc != MOSQ_ERR_SUCCESS)
            throw Mqtt_Setup_Error("[mqtt] username: the library does not take it: " +
                                   Library_Error(rc));
    }

    if (settings.Tls) {
        const char* cert = settings.Cert_File.empty() ? nullptr : settings.Cert_File.c_str();
        const char* key = settings.Key_File.empty() ? nullptr : settings.Key_File.c_str();
        if (int rc = mosquitto_tls_set(mosq, settings.Ca_File.c_str(), nullptr, cert, key, nullptr))
            throw Mqtt_Setup_Error(
                "[mqtt] ca_file, cert_file, key_file: the TLS files cannot be loaded: " +
                Library_Error(rc));
        // The broker's certificate must chain to ca_file and name the host connected to; there
        // is no way to turn either check off.
        if (int rc = mosquitto_tls_opts_set(mosq, 1, nullptr, nullptr))
            throw Mqtt_Setup_Error("[mqtt] tls: " + Library_Error(rc));
        mosquitto_tls_insecure_set(mosq, false);
    }
}

Mqtt_Link::Mqtt_Link(const Mqtt_Settings& settings, std::vector<Discovery_Config> discovery,
                     Report report)
    : core_(std::make_shared<Core>(settings, std::move(discovery), std::move(report))) {
    core_->Set_Up();
    network_ = std::thread([core = core_] { core->Run(); });
}

Mqtt_Link::~Mqtt_Link() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stop = true;
    }
    core_->stop_asked.Signal();
    const auto asked = Clock::now();
    bool finished = false;
    for (;;) {
        {
            std::lock_guard lock(core_->mutex);
            const auto waited = Clock::now() - asked;
            finished = core_->finished;
            if (finished || waited >= Stop_Wait || (core_->in_connect && waited >= Lookup_Grace)) {
                core_->abandoned = !finished;
                break;
            }
        }
        core_->ended.Wait(20ms);
    }
    {
        std::lock_guard quiet(core_->report_mutex);
        core_->silenced = true;
    }
    if (finished)
        network_.join();
    else
        network_.detach();
}

void Mqtt_Link::Publish(Outgoing_Message message) {
    std::lock_guard lock(core_->mutex);
    if (message.Kind == Message_Kind::State)
        core_->latest_state = message;
    core_->queue.Push(std::move(message));
    core_->queued.Signal();
}

bool Mqtt_Link::Connected() const {
    return core_->connected;
}

std::optional<Mqtt_Link::Trouble> Mqtt_Link::Connection_Trouble() const {
    std::lock_guard lock(core_->mutex);
    if (core_->connected || !core_->away_since || core_->away_line.empty())
        return std::nullopt;
    return Trouble{core_->away_line, std::chrono::duration_cast<std::chrono::seconds>(
                                         Clock::now() - *core_->away_since)};
}

std::size_t Mqtt_Link::Queued() const {
    std::lock_guard lock(core_->mutex);
    return core_->queue.Size();
}

bool Mqtt_Link::Idle() const {
    std::lock_guard lock(core_->mutex);
    return core_->queue.Empty() && core_->in_flight.empty() && !core_->connect_set_due;
}

void Mqtt_Link::Core::Tell(const std::optional<std::string>& line) {
    if (!line || !report)
        return;
    std::lock_guard lock(report_mutex);
    if (!silenced)
        report(*line);
}

// Connects without waiting for the broker, then, while the connection lasts, hands the library
// the waiting messages and runs its loop on whatever is ready; after the connection ends, waits
// and connects again. Running the loop here rather than on the library's own thread
// keeps the retries going after a failed TLS handshake, which ends the library's thread for good.
void Mqtt_Link::Core::Run() {
    bool first = true;
    bool in_session = false;
    Clock::duration wait{};
    for (;;) {
        if (!in_session) {
            if (!Wait_Before_Attempt(wait))
                break;
            up_this_round = false;
            refusal.clear();
            tls_error.clear();
            dead_socket.clear();
            // The host's name is looked up in here, the one call that may wait on the network.
            const int rc = first ? mosquitto_connect_async(mosq, settings.Host.c_str(),
                                                           settings.Port, settings.Keepalive)
                                 : mosquitto_reconnect_async(mosq);
            {
                std::lock_guard lock(mutex);
                in_connect = false;
                if (stop)
                    break;
            }
            first = first && rc != MOSQ_ERR_SUCCESS;
            if (rc != MOSQ_ERR_SUCCESS) {
                Session_Ended(rc);
                wait = std::chrono::seconds(back_off.Next());
                continue;
            }
            in_session = true;
        }
        Send_Due();
        const int rc = Loop_Round();
        bool stopping = false;
        {
            std::lock_guard lock(mutex);
            stopping = stop;
        }
        if (stopping) {
            Farewell();
            break;
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            in_session = false;
            Session_Ended(rc);
            wait = std::chrono::seconds(back_off.Next());
        }
    }
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    ended.Signal();
}

// Waits before the next attempt; false when the link is to stop instead.
bool Mqtt_Link::Core::Wait_Before_Attempt(Clock::duration wait) {
    stop_asked.Wait(wait);
    std::lock_guard lock(mutex);
    if (stop)
        return false;
    in_connect = true;
    return true;
}

void Mqtt_Link::Core::Session_Ended(int rc) {
    const std::string why = !refusal.empty()       ? refusal
                            : !dead_socket.empty() ? dead_socket
                            : !tls_error.empty()   ? "TLS: " + tls_error
                            : rc == MOSQ_ERR_KEEPALIVE
                                ? "the broker did not answer within the keepalive"
                                : Library_Error(rc);
    const auto line = up_this_round ? connection.Lost(why) : connection.Attempt_Failed(why);
    Tell(line);
    std::lock_guard lock(mutex);
    if (!away_since)
        away_since = Clock::now();
    if (line)
        away_line = *line;
    connected = false;
    sent_early.clear();
    // The library drops unsent QoS 0 messages with the connection and sends the QoS 1 ones
    // again on the next, so only those stay counted.
    std::erase_if(in_flight, [](const auto& entry) { return entry.second == 0; });
}

// Waits for the socket, a queued message or a stop, then lets the library do what is ready. The
// library's own loop would wait on its socket alone, and a message queued meanwhile would wait
// with it.
int Mqtt_Link::Core::Loop_Round() {
    const short socket_events = mosquitto_want_write(mosq) ? POLLIN | POLLOUT : POLLIN;
    pollfd ready[] = {{mosquitto_socket(mosq), socket_events, 0},
                      {queued.Fd(), POLLIN, 0},
                      {stop_asked.Fd(), POLLIN, 0}};
    if (::poll(ready, std::size(ready), Loop_Wait_Ms) > 0 && ready[1].revents != 0)
        queued.Clear();
    const int rc = mosquitto_loop(mosq, 0, 1);
    // A TLS handshake on a socket that has died (a port that refused, a broker that hung up)
    // is taken by the library for one still under way, and tried again at once until the
    // keepalive: a busy loop of up to an hour. It ends here instead.
    if (rc == MOSQ_ERR_SUCCESS && !connected && (ready[0].revents & (POLLERR | POLLHUP)) != 0) {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(ready[0].fd, SOL_SOCKET, SO_ERROR, &error, &size);
        dead_socket =
            error != 0 ? std::strerror(error) : "the connection ended before the broker answered";
        mosquitto_disconnect(mosq);
        return MOSQ_ERR_CONN_LOST;
    }
    return rc;
}

// Gives the library what is due: after a new connection the connection's set, then queued
// messages while fewer than Max_In_Flight are unsent.
void Mqtt_Link::Core::Send_Due() {
    std::unique_lock lock(mutex);
    if (!connected || Clock::now() < publish_retry_at)
        return;
    if (queue.Events_Lost() != events_lost_told) {
        events_lost_told = queue.Events_Lost();
        const std::string line = "mqtt: the broker was away so long that " +
                                 std::to_string(events_lost_told) +
                                 " excursion messages were dropped";
        lock.unlock();
        Tell(line);
        lock.lock();
    }
    if (connect_set_due) {
        connect_set_due = false;
        std::vector<Outgoing_Message> set;
        const std::string online(Online);
        set.push_back({Message_Kind::State, availability_topic, online, true, 1});
        for (const auto& config : discovery)
            set.push_back({Message_Kind::State, config.Topic, config.Payload, true, 1});
        // The latest state goes out last of all: again now unless a state still waits in the
        // queue, which will leave the latest one retained when it goes.
        if (latest_state && !queue.Holds_State())
            set.push_back(*latest_state);
        lock.unlock();
        for (const auto& message : set)
            Send(message);
        return;
    }
    while (!queue.Empty() && in_flight.size() < Max_In_Flight) {
        auto message = queue.Pop();
        lock.unlock();
        const bool sent = Send(*message);
        lock.lock();
        if (!sent)
            return;
    }
}

// Hands one message to the library; false when it could not, and the rest should wait.
bool Mqtt_Link::Core::Send(const Outgoing_Message& message) {
    int mid = 0;
    const int rc = mosquitto_publish(mosq, &mid, message.Topic.c_str(),
                                     static_cast<int>(message.Payload.size()),
                                     message.Payload.data(), message.Qos, message.Retain);
    if (rc == MOSQ_ERR_SUCCESS) {
        // The library reports a message sent only from its loop, which runs on this thread, so
        // the id is noted before any report of it, and before a lost connection can clear it.
        std::lock_guard lock(mutex);
        if (sent_early.erase(mid) == 0)
            in_flight[mid] = message.Qos;
        return true;
    }
    if (Refused_For_Good(rc)) {
        // Kept, it would stand at the head of the queue for ever and hold back every event
        // behind it.
        Tell("mqtt: a message for " + message.Topic + " is dropped: " + Library_Error(rc));
        return true;
    }
    // Not sent for now (the connection just went, or no memory): an event waits for another
    // try, a state is kept as the latest anyway. The pause keeps a failure that lasts from
    // turning the loop into a busy one.
    std::lock_guard lock(mutex);
    if (message.Kind == Message_Kind::Event)
        queue.Push_Front(message);
    publish_retry_at = Clock::now() + Publish_Retry_Wait;
    return false;
}

// "offline" and a clean disconnect, for as long as the broker takes them within Farewell_Wait.
void Mqtt_Link::Core::Farewell() {
    if (!connected)
        return;
    // The retained state must not say "processed" while the monitor is away: Home Assistant, or
    // the monitor's own next start before its first tick, would show its readings as current.
    std::string last_state;
    {
        std::lock_guard lock(mutex);
        if (latest_state && latest_state->Topic == state_topic)
            last_state = Stopped_State(latest_state->Payload);
    }
    const std::string offline(Offline);
    int last_words[2] = {0, 0};
    mosquitto_publish(mosq, &last_words[0], state_topic.c_str(),
                      static_cast<int>(last_state.size()), last_state.data(), 1, true);
    mosquitto_publish(mosq, &last_words[1], availability_topic.c_str(),
                      static_cast<int>(offline.size()), offline.data(), 1, true);
    // The library may still hold messages of its own queue (Home Assistant's answer, say) that
    // a disconnect would drop, last words included: they go first, as far as the time allows.
    // Not counted in flight, so the library's report of each lands among the early ones.
    auto acknowledged = [&] {
        std::lock_guard lock(mutex);
        for (int& mid : last_words)
            if (mid != 0 && sent_early.erase(mid) != 0)
                mid = 0;
        return last_words[0] == 0 && last_words[1] == 0;
    };
    const auto end = Clock::now() + Farewell_Wait;
    while (connected && Clock::now() < end && !acknowledged())
        if (mosquitto_loop(mosq, 50, 1) != MOSQ_ERR_SUCCESS)
            break;
    mosquitto_disconnect(mosq);
    while (connected && Clock::now() < end)
        if (mosquitto_loop(mosq, 50, 1) != MOSQ_ERR_SUCCESS)
            break;
}

void Mqtt_Link::Core::On_Connect(mosquitto*, void* self, int rc) {
    auto& core = Core_Of(self);
    if (rc != 0) {
        core.refusal = std::string("the broker refused: ") + mosquitto_connack_string(rc);
        return;
    }
    core.up_this_round = true;
    core.back_off.Reset();
    core.Tell(core.connection.Connected());
    // A subscription that fails only costs the answer to Home Assistant's restarts.
    mosquitto_subscribe(core.mosq, nullptr, core.home_assistant_status.c_str(), 1);
    std::lock_guard lock(core.mutex);
    core.connected = true;
    core.away_since.reset();
    core.away_line.clear();
    core.connect_set_due = true;
    core.publish_retry_at = {};
}

void Mqtt_Link::Core::On_Disconnect(mosquitto*, void* self, int) {
    auto& core = Core_Of(self);
    std::lock_guard lock(core.mutex);
    core.connected = false;
    std::erase_if(core.in_flight, [](const auto& entry) { return entry.second == 0; });
}

void Mqtt_Link::Core::On_Publish(mosquitto*, void* self, int mid) {
    auto& core = Core_Of(self);
    std::lock_guard lock(core.mutex);
    if (core.in_flight.erase(mid) == 0)
        core.sent_early.insert(mid);
}

void Mqtt_Link::Core::On_Message(mosquitto*, void* self, const mosquitto_message* message) {
    auto& core = Core_Of(self);
    const std::string_view payload(static_cast<const char*>(message->payload),
                                   static_cast<std::size_t>(std::max(message->payloadlen, 0)));
    // A retained "online" is only what the broker kept; the connection's own set has just gone
    // out anyway. A live one is Home Assistant starting (or its MQTT integration reloading).
    if (message->retain || message->topic != core.home_assistant_status || payload != Online)
        return;
    std::lock_guard lock(core.mutex);
    core.connect_set_due = true;
}

void Mqtt_Link::Core::On_Log(mosquitto*, void* self, int level, const char* text) {
    if (level == MOSQ_LOG_ERR)
        Core_Of(self).tls_error = text;
}

} // namespace tazel
