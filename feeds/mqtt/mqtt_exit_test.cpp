// The real monitor, its clock sped up, publishing to a broker in each state it can be found in,
// then asked to stop by a signal: it exits within 2 s with status 0, and a subscriber of a broker
// that can still hear it finds it "offline".
#include "child_process.h"
#include "mqtt_broker.h"
#include "temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tazel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Child;
using testing::Mqtt_Broker;
using testing::Mqtt_Subscriber;

enum class Broker_State {
    Up,
    Refusing,           // nothing listens on the port
    Name_Not_Answered,  // the only name server takes the question and never answers
    Accept_Queue_Full,  // the TCP handshake never completes
    Tls_Not_Answered,   // TCP is taken, the TLS handshake never answered
    Stopped_Mid_Session // connected, then SIGSTOP
};

struct Case {
    const char* name;
    Broker_State state;
    int signal;
    // The monitor's connection line by the time the signal comes; empty: no line at all, the
    // link still inside its first attempt.
    const char* line_before;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case Cases[] = {
    {"Up_Term", Broker_State::Up, SIGTERM, "mqtt: connected to"},
    {"Up_Int", Broker_State::Up, SIGINT, "mqtt: connected to"},
    {"Up_Hup", Broker_State::Up, SIGHUP, "mqtt: connected to"},
    {"Refusing", Broker_State::Refusing, SIGTERM, ": Connection refused"},
    {"Name_Not_Answered", Broker_State::Name_Not_Answered, SIGTERM, ""},
    {"Accept_Queue_Full", Broker_State::Accept_Queue_Full, SIGTERM, ""},
    {"Tls_Not_Answered", Broker_State::Tls_Not_Answered, SIGTERM, ""},
    {"Stopped_Mid_Session", Broker_State::Stopped_Mid_Session, SIGTERM, "mqtt: connected to"},
};

// The command line that runs `program` in a network and mount namespace of its own, whose
// /etc/resolv.conf names a name server on its loopback that a socket holds and never reads;
// nothing when this machine gives a test no such namespace.
std::optional<std::vector<std::string>> With_Unanswered_Name_Server(const testing::Temp_Dir& dir,
                                                                    const std::string& program) {
    std::string unshare;
    for (const char* flags : {"--mount --net", "--map-root-user --mount --net"})
        if (std::system(
                (TAZEL_UNSHARE_PROGRAM " " + std::string(flags) + " true 2>/dev/null").c_str()) ==
            0) {
            unshare = flags;
            break;
        }
    if (unshare.empty())
        return std::nullopt;
    // The longest waits the resolver takes: it asks for minutes.
    dir.Write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
    // Plain DNS only: a local resolver service would carry the question off the machine.
    dir.Write("nsswitch.conf", "hosts: files dns\n");
    // The socket is bound before the monitor starts and handed down to it, so the questions
    // wait in its buffer and no "port unreachable" ends them.
    const std::string hold_port_53 = "import os, socket, sys\n"
                                     "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                     "s.bind(('127.0.0.1', 53))\n"
                                     "os.set_inheritable(s.fileno(), True)\n"
                                     "os.execv(sys.argv[1], sys.argv[1:])\n";
    std::vector<std::string> argv = {TAZEL_UNSHARE_PROGRAM};
    for (size_t at = 0; at != std::string::npos;) {
        const size_t space = unshare.find(' ', at);
        argv.push_back(unshare.substr(at, space == std::string::npos ? space : space - at));
        at = space == std::string::npos ? space : space + 1;
    }
    for (const std::string& arg :
         {std::string("sh"), std::string("-c"),
          std::string("ip link set lo up && mount --bind \"$0/resolv.conf\" /etc/resolv.conf && "
                      "mount --bind \"$0/nsswitch.conf\" /etc/nsswitch.conf && exec \"$@\""),
          dir.Path().string(), std::string(TAZEL_PYTHON_PROGRAM), std::string("-c"), hold_port_53,
          program})
        argv.push_back(arg);
    return argv;
}

class Mqtt_Exit : public ::testing::TestWithParam<Case> {};

TEST_P(Mqtt_Exit, TheMonitorStopsWithin2sWhateverTheBrokerDoes) {
    const Case& c = GetParam();
    testing::Temp_Dir dir;
    std::filesystem::create_directory(dir / "run");

    std::unique_ptr<Mqtt_Broker> broker;
    std::unique_ptr<testing::Full_Listener> full;
    std::unique_ptr<testing::Silent_Listener> silent;
    std::string host = "127.0.0.1";
    int port = 0;
    switch (c.state) {
    case Broker_State::Up:
    case Broker_State::Stopped_Mid_Session:
        broker = std::make_unique<Mqtt_Broker>();
        port = broker->Port();
        break;
    case Broker_State::Refusing:
        port = testing::Free_Port();
        break;
    case Broker_State::Name_Not_Answered:
        host = "broker.example";
        port = 1883;
        break;
    case Broker_State::Accept_Queue_Full:
        full = std::make_unique<testing::Full_Listener>();
        port = full->Port();
        break;
    case Broker_State::Tls_Not_Answered:
        silent = std::make_unique<testing::Silent_Listener>();
        port = silent->Port();
        break;
    }
    // The longest keepalive: at 60 times the real speed a shorter one would end a stalled attempt
    // during the test, and the stop would not come while the link waits on it.
    std::string settings = "[mqtt]\nenabled = true\nhost = " + host +
                           "\nport = " + std::to_string(port) + "\nkeepalive = 3600\n";
    if (c.state == Broker_State::Tls_Not_Answered) {
        // An authority of its own, that signed nothing the listener could show.
        ASSERT_EQ(std::system((TAZEL_OPENSSL_PROGRAM
                               " req -x509 -newkey ec -pkeyopt "
                               "ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=Test_CA "
                               "-keyout " +
                               (dir / "ca.key").string() + " -out " + (dir / "ca.pem").string() +
                               " 2>/dev/null")
                                  .c_str()),
                  0);
        settings += "tls = true\nca_file = " + (dir / "ca.pem").string() + "\n";
    }
    dir.Write("run/Tazel_Morvish_Settings.ini", settings);

    std::vector<std::string> argv = {TAZEL_MONITOR_PROGRAM};
    if (c.state == Broker_State::Name_Not_Answered) {
        auto wrapped = With_Unanswered_Name_Server(dir, TAZEL_MONITOR_PROGRAM);
        if (!wrapped)
            GTEST_SKIP() << "no network namespace for a name server of the test's own";
        argv = *wrapped;
    }
    std::optional<Mqtt_Subscriber> subscriber;
    if (broker)
        subscriber.emplace(broker->Port());
    Child monitor(argv, {.work_dir = dir / "run",
                         .stderr_file = dir / "monitor.err",
                         .environment = {"QT_QPA_PLATFORM=offscreen",
                                         "TAZEL_MORVISH_URL=http://127.0.0.1:9/none",
                                         "LD_PRELOAD=" TAZEL_FAKETIME_LIBRARY, "FAKETIME=+0 x60",
                                         // See start_monitor_sped_up in scripts/lib/programs.sh.
                                         "NO_FAKE_STAT=1"}});
    const auto err = [&] { return dir.Read("monitor.err"); };

    if (subscriber) {
        // Online, and ticking: states come every half second.
        ASSERT_TRUE(subscriber->Wait_For([](const auto& all) {
            size_t states = 0;
            for (const auto& m : all)
                states += m.Topic == "tazel_morvish/state";
            const auto online = Mqtt_Subscriber::Last_On(all, "tazel_morvish/availability");
            return online && online->Payload == "online" && states >= 3;
        })) << err();
        if (c.state == Broker_State::Stopped_Mid_Session) {
            broker->Pause();
            std::this_thread::sleep_for(1s); // more ticks, their states sent to a broker asleep
        }
    } else {
        // Ticking (the first tick writes the URL file), and the link inside its attempt.
        const auto deadline = Clock::now() + 20s;
        while (!std::filesystem::exists(dir / "run/Tazel_Morvish_URL.txt") &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        // Not long: libfaketime speeds up the resolver's waits too, and the name lookup, begun at
        // the start, gives up after 150 s of the monitor's time, 2.5 s of the test's.
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_FALSE(monitor.Wait_Until(Clock::now())) << "the monitor stopped early: " << err();
    const std::string before = err();
    if (*c.line_before)
        EXPECT_NE(before.find(c.line_before), std::string::npos) << before;
    else
        EXPECT_EQ(before.find("mqtt:"), std::string::npos) << before;

    const auto asked = Clock::now();
    monitor.Signal(c.signal);
    const auto status = monitor.Wait_Until(asked + 2s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    ASSERT_TRUE(status) << "still running 2 s after the signal: " << err();
    EXPECT_EQ(*status, 0) << err();
    std::printf("%s: exit %lld ms after the signal\n", c.name,
                static_cast<long long>(took.count()));

    if (subscriber) {
        if (c.state == Broker_State::Stopped_Mid_Session)
            broker->Resume();
        EXPECT_TRUE(subscriber->Wait_For([](const auto& all) {
            const auto last = Mqtt_Subscriber::Last_On(all, "tazel_morvish/availability");
            return last && last->Payload == "offline";
        })) << err();
    }
}

INSTANTIATE_TEST_SUITE_P(Broker_States, Mqtt_Exit, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tazel
