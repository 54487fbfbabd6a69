#include "web_server.h"

#include "stop_signals.h"
#include "web_site.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <httplib.h>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>

namespace tazel {

namespace {

constexpr const char* Program = "Tazel_Morvish_History: ";

std::string Url_Host(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

} // namespace

int Serve_History(const std::filesystem::path& dir, const Web_Server_Options& options,
                  std::ostream& err) {
    std::optional<Web_Credentials> credentials;
    if (options.Auth_File) {
        try {
            credentials = Web_Credentials::Read_File(*options.Auth_File);
        } catch (const std::runtime_error& e) {
            err << Program << e.what() << '\n';
            return 2;
        }
    }

    const sigset_t stop_signals = Block_Stop_Signals();

    Web_Site site(dir, std::move(credentials));
    // Years of logs take seconds to read: the server listens at once, its pages answer, and the
    // data waits for the first reading, which the follow makes first thing. A directory that
    // cannot be listed is said here, before anything listens.
    std::error_code listing;
    std::filesystem::directory_iterator{dir, listing};
    if (listing) {
        err << Program << "cannot read '" << dir.string() << "': " << listing.message() << '\n';
        return 3;
    }
    if (!site.Has_Chart_Library())
        err << Program << "warning: " << Chart_Library_File
            << " is missing (Debian package libjs-chart.js): the pages will show no charts\n";

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(Web_Workers); };
    server.set_read_timeout(Web_Read_Timeout_Seconds, 0);
    server.set_write_timeout(Web_Read_Timeout_Seconds, 0);
    server.set_keep_alive_timeout(Web_Keep_Alive_Seconds);
    server.set_keep_alive_max_count(100);
    // httplib writes the head and the body of an answer separately; with Nagle's algorithm the
    // body then waits for the client's delayed acknowledgement: 40 ms on every kept-alive
    // request, which a polling page and a scraper make all day.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(0);
    // Every answer is made here, before any routing of the library's own: it never maps a
    // request to a file, and a body a client sends is never read.
    server.set_pre_routing_handler(
        [&](const httplib::Request& request, httplib::Response& response) {
            Web_Response answer;
            if (request.headers.size() > static_cast<size_t>(Web_Header_Count_Max)) {
                answer.Status = 431;
                answer.Content_Type = "text/plain; charset=utf-8";
                answer.Body = "too many header fields\n";
                answer.Headers = Web_Common_Headers;
            } else {
                std::optional<std::string_view> authorization;
                const auto found = request.headers.find("Authorization");
                if (found != request.headers.end())
                    authorization = found->second;
                answer = site.Answer(request.method, request.target, authorization);
            }
            response.status = answer.Status;
            for (const auto& [name, value] : answer.Headers)
                response.set_header(name, value);
            response.set_content(std::move(answer.Body), answer.Content_Type);
            return httplib::Server::HandlerResponse::Handled;
        });

    // The library listens with a queue of 5, and a burst of clients beyond it waits on the
    // kernel's retries for seconds: the socket is told a longer queue once it listens.
    int listening_socket = -1;
    server.set_socket_options([&](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening_socket = socket;
    });
    const auto& listen = options.Listen;
    int port = listen.Port;
    if (port == 0)
        port = server.bind_to_any_port(listen.Address);
    else if (!server.bind_to_port(listen.Address, port))
        port = -1;
    if (port >= 0 && listening_socket >= 0)
        ::listen(listening_socket, Web_Listen_Queue);
    if (port < 0) {
        err << Program << "cannot listen on " << Url_Host(listen.Address) << ':' << listen.Port
            << " (in use, or not an address of this machine)\n";
        return 1;
    }
    err << Program << "serving '" << dir.string() << "' at http://" << Url_Host(listen.Address)
        << ':' << port << "/\n";
    if (!Is_Loopback_Address(listen.Address)) {
        err << Program << "listening on " << listen.Address << ", beyond this machine, as asked\n";
        if (!options.Auth_File)
            err << Program
                << "warning: anyone who can reach this address can read the records: give "
                   "--auth-file for a password\n";
    }
    // The port alone on the standard output, for whoever started the server on port 0.
    std::cout << port << std::endl;

    std::mutex follow_mutex;
    std::condition_variable_any follow_wake;
    std::jthread follow([&](std::stop_token stop) {
        std::unique_lock lock(follow_mutex);
        for (;;) {
            try {
                site.Follow();
            } catch (const std::system_error& e) {
                // The directory gone for a moment (a disk remounted): what was read stays
                // served, and the next second tries again.
                err << Program << "cannot read '" << dir.string() << "': " << e.what() << '\n';
            }
            // Wakes early only for a stop.
            follow_wake.wait_for(lock, stop, options.Follow_Interval, [] { return false; });
            if (stop.stop_requested())
                return;
        }
    });
    std::atomic<bool> listening_ended = false;
    std::jthread stopper([&] {
        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        // A stop before the server runs is lost on it: ask until it has ended.
        while (!listening_ended) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    server.listen_after_bind();
    listening_ended = true;
    follow.request_stop();
    follow.join();
    // A stop that came from elsewhere than a signal leaves the signal thread waiting: wake it.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}

} // namespace tazel
