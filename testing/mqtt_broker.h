// A real mosquitto broker for a test, on a free loopback port with a configuration the test
// writes, stopped (and reaped) when it goes out of scope; a libmosquitto subscriber that keeps
// what it receives; a listener that takes connections and never answers, and one that takes none.
#pragma once

#include "temp_dir.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mosquitto.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tazel::testing {

// A port nobody listens on now: the kernel picks it, and it is let go at once.
inline int Free_Port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no free port");
    ::close(fd);
    return ntohs(address.sin_port);
}

inline bool Accepts_Connections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

struct Broker_Options {
    std::string password_file = {}; // mosquitto_passwd's format; empty: anonymous allowed
    std::string cafile = {};        // with certfile and keyfile: a TLS listener
    std::string certfile = {};
    std::string keyfile = {};
};

class Mqtt_Broker {
public:
    explicit Mqtt_Broker(const Broker_Options& options = {}) : port_(Free_Port()) {
        std::string config = "listener " + std::to_string(port_) + " 127.0.0.1\n";
        // Run as root, the broker would change to its own user, who cannot read the test's
        // private directory.
        if (::geteuid() == 0)
            config += "user root\n";
        if (options.password_file.empty())
            config += "allow_anonymous true\n";
        else
            config += "allow_anonymous false\npassword_file " + options.password_file + "\n";
        if (!options.certfile.empty())
            config += "cafile " + options.cafile + "\ncertfile " + options.certfile + "\nkeyfile " +
                      options.keyfile + "\n";
        dir_.Write("mosquitto.conf", config);
        Start();
    }
    ~Mqtt_Broker() { Stop(); }
    Mqtt_Broker(const Mqtt_Broker&) = delete;
    Mqtt_Broker& operator=(const Mqtt_Broker&) = delete;

    int Port() const { return port_; }
    std::string Log() const { return dir_.Read("mosquitto.log"); }

    // Starts it on its port, without what it held before (no persistence).
    void Start() {
        const std::string config = (dir_ / "mosquitto.conf").string();
        const std::string log = (dir_ / "mosquitto.log").string();
        std::vector<char*> args = {const_cast<char*>(TAZEL_MOSQUITTO_PROGRAM),
                                   const_cast<char*>("-c"), const_cast<char*>(config.c_str()),
                                   nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int error = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            throw std::runtime_error(std::string("cannot start mosquitto: ") +
                                     std::strerror(error));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Accepts_Connections(port_)) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("mosquitto did not start: " + Log());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // A broker that stops answering in the middle of a session, and one that goes on.
    void Pause() { ::kill(pid_, SIGSTOP); }
    void Resume() { ::kill(pid_, SIGCONT); }

    void Stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    Temp_Dir dir_;
    int port_;
    pid_t pid_ = -1;
};

// Takes connections into its backlog and never reads or writes: a broker that has stalled.
class Silent_Listener {
public:
    explicit Silent_Listener(int backlog = 16) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address_;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address_), size) != 0 ||
            ::listen(fd_, backlog) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &size) != 0)
            throw std::runtime_error("cannot listen");
    }
    ~Silent_Listener() { ::close(fd_); }
    Silent_Listener(const Silent_Listener&) = delete;
    Silent_Listener& operator=(const Silent_Listener&) = delete;
    int Port() const { return ntohs(address_.sin_port); }
    const sockaddr_in& Address() const { return address_; }

private:
    int fd_ = -1;
    sockaddr_in address_{};
};

// A listener whose accept queue is full: a connection to it never completes its handshake, as
// with a broker too busy to take one more.
class Full_Listener {
public:
    Full_Listener() {
        const auto* address = reinterpret_cast<const sockaddr*>(&listener_.Address());
        // Fills the queue until a connection stays pending, then keeps it pending.
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            fillers_.push_back(fd);
            if (::connect(fd, address, sizeof(sockaddr_in)) == 0)
                continue;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0)
                return;
        }
        Close_Fillers();
        throw std::runtime_error("the accept queue does not fill");
    }
    ~Full_Listener() { Close_Fillers(); }
    Full_Listener(const Full_Listener&) = delete;
    Full_Listener& operator=(const Full_Listener&) = delete;
    int Port() const { return listener_.Port(); }

private:
    void Close_Fillers() {
        for (const int fd : fillers_)
            ::close(fd);
        fillers_.clear();
    }

    Silent_Listener listener_{0}; // a backlog of 0 still queues one connection, never accepted
    std::vector<int> fillers_;
};

struct Received {
    std::string Topic;
    std::string Payload;
    bool Retained = false;
    std::chrono::steady_clock::time_point At;
};

// Subscribes to everything on the broker and keeps each message, retained ones included.
class Mqtt_Subscriber {
public:
    explicit Mqtt_Subscriber(int port, const std::string& cafile = {},
                             const std::string& host = "127.0.0.1") {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void*, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr, "#", 1);
        });
        mosquitto_message_callback_set(
            mosq_, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto* me = static_cast<Mqtt_Subscriber*>(self);
                std::lock_guard lock(me->mutex_);
                me->received_.push_back({message->topic,
                                         std::string(static_cast<const char*>(message->payload),
                                                     static_cast<size_t>(message->payloadlen)),
                                         message->retain, std::chrono::steady_clock::now()});
                me->changed_.notify_all();
            });
        if (!cafile.empty())
            mosquitto_tls_set(mosq_, cafile.c_str(), nullptr, nullptr, nullptr, nullptr);
        mosquitto_loop_start(mosq_);
        mosquitto_connect_async(mosq_, host.c_str(), port, 10);
    }
    ~Mqtt_Subscriber() {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, true);
        mosquitto_destroy(mosq_);
    }

    std::vector<Received> All() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Waits until `done` holds for what was received, or the deadline; returns whether it did.
    bool Wait_For(const std::function<bool(const std::vector<Received>&)>& done,
                  std::chrono::seconds within = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return done(received_); });
    }
    // Publishes at QoS 1, as Home Assistant publishes its own status.
    void Publish(const std::string& topic, const std::string& payload, bool retain) {
        mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, retain);
    }
    // The last message on `topic`, or nothing.
    std::optional<Received> Last(const std::string& topic) const {
        std::lock_guard lock(mutex_);
        return Last_On(received_, topic);
    }
    static std::optional<Received> Last_On(const std::vector<Received>& all,
                                           const std::string& topic) {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->Topic == topic)
                return *it;
        return std::nullopt;
    }

private:
    mosquitto* mosq_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> received_;
};

} // namespace tazel::testing
