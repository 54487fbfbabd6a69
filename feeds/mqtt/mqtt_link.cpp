#include "mqtt_link.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mosquitto.h>
#include <string.h>

namespace tazel {

namespace {

constexpr int Loop_Wait_Ms = 250; // how soon the network thread sees a request to stop
constexpr auto Farewell_Wait = std::chrono::seconds(2);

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

} // namespace

Mqtt_Link::Mqtt_Link(const Mqtt_Settings& settings, std::vector<Discovery_Config> discovery,
                     Report report)
    : settings_(settings), report_(std::move(report)),
      availability_topic_(Feed_Topic(settings.Topic_Prefix, "availability")),
      discovery_(std::move(discovery)),
      connection_(settings.Host + ":" + std::to_string(settings.Port)) {
    Library_Init();
    mosq_ = mosquitto_new(settings_.Client_Id.empty() ? nullptr : settings_.Client_Id.c_str(), true,
                          this);
    if (mosq_ == nullptr)
        throw Mqtt_Setup_Error(std::string("the MQTT library cannot start: ") +
                               std::strerror(errno));
    auto fail = [this](const std::string& why) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
        throw Mqtt_Setup_Error(why);
    };
    // Other threads publish while the network thread runs the loop: the library must lock.
    mosquitto_threaded_set(mosq_, true);
    mosquitto_connect_callback_set(mosq_, &Mqtt_Link::On_Connect);
    mosquitto_disconnect_callback_set(mosq_, &Mqtt_Link::On_Disconnect);
    mosquitto_publish_callback_set(mosq_, &Mqtt_Link::On_Publish);
    mosquitto_log_callback_set(mosq_, &Mqtt_Link::On_Log);

    const std::string offline(Offline);
    if (int rc = mosquitto_will_set(mosq_, availability_topic_.c_str(),
                                    static_cast<int>(offline.size()), offline.data(), 1, true))
        fail("[mqtt] topic_prefix: the broker's last will cannot be set: " + Library_Error(rc));

    if (!settings_.Username.empty()) {
        std::string password;
        if (!settings_.Password_File.empty()) {
            try {
                password = Read_Password(settings_.Password_File);
            } catch (const Mqtt_Setup_Error& e) {
                fail(e.what());
            }
        }
        const int rc =
            mosquitto_username_pw_set(mosq_, settings_.Username.c_str(),
                                      settings_.Password_File.empty() ? nullptr : password.c_str());
        Wipe(password);
        if (rc != MOSQ_ERR_SUCCESS)
            fail("[mqtt] username: the library does not take it: " + Library_Error(rc));
    }

    if (settings_.Tls) {
        const char* cert = settings_.Cert_File.empty() ? nullptr : settings_.Cert_File.c_str();
        const char* key = settings_.Key_File.empty() ? nullptr : settings_.Key_File.c_str();
        if (int rc =
                mosquitto_tls_set(mosq_, settings_.Ca_File.c_str(), nullptr, cert, key, nullptr))
            fail("[mqtt] ca_file, cert_file, key_file: the TLS files cannot be loaded: " +
                 Library_Error(rc));
        // The broker's certificate must chain to ca_file and name the host connected to; there
        // is no way to turn either check off.
        if (int rc = mosquitto_tls_opts_set(mosq_, 1, nullptr, nullptr))
            fail("[mqtt] tls: " + Library_Error(rc));
        mosquitto_tls_insecure_set(mosq_, false);
    }

    network_ = std::thread([this] { Network_Thread(); });
    sender_ = std::thread([this] { Sender_Thread(); });
}

Mqtt_Link::~Mqtt_Link() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    sender_.join();
    if (connected_) {
        const std::string offline(Offline);
        mosquitto_publish(mosq_, nullptr, availability_topic_.c_str(),
                          static_cast<int>(offline.size()), offline.data(), 1, true);
        mosquitto_disconnect(mosq_);
    }
    {
        std::lock_guard lock(mutex_);
        stop_network_ = true;
    }
    changed_.notify_all();
    network_.join();
    mosquitto_destroy(mosq_);
}

void Mqtt_Link::Publish(Outgoing_Message message) {
    {
        std::lock_guard lock(mutex_);
        if (message.Kind == Message_Kind::State)
            latest_state_ = message;
        queue_.Push(std::move(message));
    }
    changed_.notify_all();
}

std::size_t Mqtt_Link::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.Size();
}

bool Mqtt_Link::Idle() const {
    std::lock_guard lock(mutex_);
    return queue_.Empty() && in_flight_.empty() && !connect_set_due_;
}

void Mqtt_Link::Tell(const std::optional<std::string>& line) {
    if (line && report_)
        report_(*line);
}

// Connects, runs the library's loop while the connection lasts, and after it ends waits and
// connects again. Running the loop here rather than on the library's own thread keeps the
// retries going after a failed TLS handshake, which ends the library's thread for good.
void Mqtt_Link::Network_Thread() {
    const auto stop_now = [this](std::chrono::steady_clock::time_point farewell_end) {
        std::lock_guard lock(mutex_);
        return stop_network_ && (!connected_ || std::chrono::steady_clock::now() > farewell_end);
    };
    bool first = true;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_network_)
                return;
        }
        up_this_round_ = false;
        refusal_.clear();
        tls_error_.clear();
        int rc = first ? mosquitto_connect(mosq_, settings_.Host.c_str(), settings_.Port,
                                           settings_.Keepalive)
                       : mosquitto_reconnect(mosq_);
        first = rc != MOSQ_ERR_SUCCESS && first;
        if (rc == MOSQ_ERR_SUCCESS) {
            std::optional<std::chrono::steady_clock::time_point> farewell_end;
            for (;;) {
                {
                    std::lock_guard lock(mutex_);
                    if (stop_network_ && !farewell_end)
                        farewell_end = std::chrono::steady_clock::now() + Farewell_Wait;
                }
                if (farewell_end && stop_now(*farewell_end))
                    break;
                rc = mosquitto_loop(mosq_, Loop_Wait_Ms, 1);
                if (rc != MOSQ_ERR_SUCCESS)
                    break;
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (stop_network_)
                return;
        }
        std::string why = !refusal_.empty()     ? refusal_
                          : !tls_error_.empty() ? "TLS: " + tls_error_
                          : rc == MOSQ_ERR_KEEPALIVE
                              ? "the broker did not answer within the keepalive"
                              : Library_Error(rc);
        Tell(up_this_round_ ? connection_.Lost(why) : connection_.Attempt_Failed(why));
        if (connected_) {
            connected_ = false;
            changed_.notify_all();
        }
        Wait_Before_Retry(back_off_.Next());
    }
}

void Mqtt_Link::Wait_Before_Retry(int seconds) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stop_network_; });
}

void Mqtt_Link::On_Connect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<Mqtt_Link*>(self);
    if (rc != 0) {
        link->refusal_ = std::string("the broker refused: ") + mosquitto_connack_string(rc);
        return;
    }
    link->up_this_round_ = true;
    link->back_off_.Reset();
    link->Tell(link->connection_.Connected());
    {
        std::lock_guard lock(link->mutex_);
        link->connected_ = true;
        link->connect_set_due_ = true;
    }
    link->changed_.notify_all();
}

void Mqtt_Link::On_Disconnect(mosquitto*, void* self, int) {
    auto* link = static_cast<Mqtt_Link*>(self);
    {
        std::lock_guard lock(link->mutex_);
        link->connected_ = false;
        // The library drops unsent QoS 0 messages with the connection and sends the QoS 1 ones
        // again on the next, so only those stay counted.
        std::erase_if(link->in_flight_, [](const auto& entry) { return entry.second == 0; });
    }
    link->changed_.notify_all();
}

void Mqtt_Link::On_Publish(mosquitto*, void* self, int mid) {
    auto* link = static_cast<Mqtt_Link*>(self);
    {
        std::lock_guard lock(link->mutex_);
        if (link->in_flight_.erase(mid) == 0)
            link->sent_early_.insert(mid);
    }
    link->changed_.notify_all();
}

void Mqtt_Link::On_Log(mosquitto*, void* self, int level, const char* text) {
    if (level == MOSQ_LOG_ERR)
        static_cast<Mqtt_Link*>(self)->tls_error_ = text;
}

void Mqtt_Link::Send(const Outgoing_Message& message) {
    int mid = 0;
    {
        std::lock_guard lock(mutex_);
        // Noted before the library can report it sent; the id is known only afterwards.
        in_flight_[-1] = message.Qos;
    }
    const int rc = mosquitto_publish(mosq_, &mid, message.Topic.c_str(),
                                     static_cast<int>(message.Payload.size()),
                                     message.Payload.data(), message.Qos, message.Retain);
    std::lock_guard lock(mutex_);
    in_flight_.erase(-1);
    if (rc != MOSQ_ERR_SUCCESS) {
        // Not connected after all: an event waits for the next connection; a state is kept as
        // the latest anyway.
        if (message.Kind == Message_Kind::Event)
            queue_.Push_Front(message);
        return;
    }
    if (sent_early_.erase(mid) == 0)
        in_flight_[mid] = message.Qos;
}

void Mqtt_Link::Sender_Thread() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return stopping_ ||
                   (connected_ &&
                    (connect_set_due_ || (!queue_.Empty() && in_flight_.size() < Max_In_Flight)));
        });
        if (stopping_)
            return;
        if (queue_.Events_Lost() != events_lost_told_) {
            events_lost_told_ = queue_.Events_Lost();
            const std::string line = "mqtt: the broker was away so long that " +
                                     std::to_string(events_lost_told_) +
                                     " excursion messages were dropped";
            lock.unlock();
            Tell(line);
            lock.lock();
        }
        if (connect_set_due_) {
            connect_set_due_ = false;
            std::vector<Outgoing_Message> set;
            const std::string online(Online);
            set.push_back({Message_Kind::State, availability_topic_, online, true, 1});
            for (const auto& config : discovery_)
                set.push_back({Message_Kind::State, config.Topic, config.Payload, true, 1});
            // The latest state goes out last of all: again now unless a state still waits in
            // the queue, which will leave the latest one retained when it goes.
            if (latest_state_ && !queue_.Holds_State())
                set.push_back(*latest_state_);
            lock.unlock();
            for (const auto& message : set)
                Send(message);
            lock.lock();
            continue;
        }
        auto message = queue_.Pop();
        lock.unlock();
        if (message)
            Send(*message);
        lock.lock();
    }
}

} // namespace tazel
