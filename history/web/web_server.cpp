#include "web_server.h"

#include "stop_signals.h"
#include "web_gzip.h"
#include "web_site.h"

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <microhttpd.h>
#include <mutex>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace tazel {

namespace {

using Clock = std::chrono::steady_clock;

std::string Url_Host(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

// A few threads that make the answers which read the records, so that the loop that talks to
// every client never waits on the history.
class Worker_Pool {
public:
    explicit Worker_Pool(int workers) {
        for (int i = 0; i < workers; ++i)
            threads_.emplace_back([this] { Run(); });
    }
    ~Worker_Pool() { Stop(); }

    void Submit(std::function<void()> job) {
        {
            std::lock_guard lock(lock_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    // Runs what was handed in, then ends the threads.
    void Stop() {
        {
            std::lock_guard lock(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        threads_.clear();
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(lock_);
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

struct Server;

// One request, from its request line to its answer's last byte.
struct Request_State {
    std::string Target; // as it came, before the library splits or decodes anything
    bool Large_Slot = false;
    bool Head_Checked = false;
    bool Working = false;
    std::optional<Web_Response> Ready;
    bool Gzip = false;
};

// A streamed answer: pieces made on the workers, one at a time and a little ahead of the
// client, taken by the loop as the socket drains.
struct Stream_State {
    Server* Owner = nullptr;
    MHD_Connection* Connection = nullptr;
    std::shared_ptr<Web_Body_Source> Source;
    std::unique_ptr<Gzip_Stream> Gzip;

    std::mutex Lock;
    std::deque<std::string> Pieces;
    std::string Current;
    size_t Offset = 0;
    bool Making = false;  // a worker is making the next piece
    bool Waiting = false; // the connection is suspended until it comes
    bool Ended = false;
    bool Failed = false;
};

// A connection not yet done with its request head: cut when its time is up, however slowly it
// keeps sending.
struct Connection_Entry {
    int Fd = -1;
    bool Head_Done = false;
    bool Cut = false;
    Clock::time_point Deadline;
};

struct Server {
    const Web_Site& Site;
    Worker_Pool Workers{Web_Workers};
    std::atomic<int> Large_Answers = 0;
    std::atomic<int> Suspended = 0;
    std::atomic<bool> Stopping = false;

    std::mutex Connections_Lock;
    std::unordered_map<MHD_Connection*, Connection_Entry> Connections;

    explicit Server(const Web_Site& site) : Site(site) {}

    void Head_Deadline_From_Now(MHD_Connection* connection) {
        std::lock_guard lock(Connections_Lock);
        const auto found = Connections.find(connection);
        if (found == Connections.end())
            return;
        found->second.Head_Done = false;
        found->second.Deadline = Clock::now() + std::chrono::seconds(Web_Head_Seconds);
    }

    void Head_Done(MHD_Connection* connection) {
        std::lock_guard lock(Connections_Lock);
        const auto found = Connections.find(connection);
        if (found != Connections.end())
            found->second.Head_Done = true;
    }

    // The fd is shut, never closed: the library closes it after telling us the connection
    // ended, and the entry goes under the same lock then, so a number reused by a later
    // connection is never touched.
    void Cut_Late_Heads() {
        const auto now = Clock::now();
        std::lock_guard lock(Connections_Lock);
        for (auto& [connection, entry] : Connections) {
            if (entry.Head_Done || entry.Cut || now < entry.Deadline)
                continue;
            entry.Cut = true;
            ::shutdown(entry.Fd, SHUT_RDWR);
        }
    }
};

void Add_Headers(MHD_Response* response, const Web_Response& answer, bool gzip) {
    MHD_add_response_header(response, "Content-Type", answer.Content_Type.c_str());
    for (const auto& [name, value] : answer.Headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    // One range of a file is all any client of ours needs, and many of them made answers of
    // hundreds of megabytes from a few bytes of request: none is served.
    MHD_add_response_header(response, "Accept-Ranges", "none");
    if (Worth_Compressing(answer.Content_Type))
        MHD_add_response_header(response, "Vary", "Accept-Encoding");
    if (gzip)
        MHD_add_response_header(response, "Content-Encoding", "gzip");
}

void Free_String(void* text) {
    delete static_cast<std::string*>(text);
}

MHD_Response* Whole_Response(std::string body) {
    auto* held = new std::string(std::move(body));
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        held->size(), held->data(), Free_String, held);
    if (!response)
        delete held;
    return response;
}

// Answers below this are sent as they are: compressing them saves less than a packet.
constexpr size_t Gzip_Min_Bytes = 1024;

bool Worth_Gzip(const Web_Response& answer, bool client_takes_gzip) {
    return client_takes_gzip && Worth_Compressing(answer.Content_Type) &&
           (answer.Stream || answer.Gzip_Body || answer.Body.size() >= Gzip_Min_Bytes);
}

// Compresses a whole answer where it is made: on a worker for the answers from the records.
void Compress_If_Wanted(Web_Response& answer, bool client_takes_gzip) {
    if (!Worth_Gzip(answer, client_takes_gzip) || answer.Stream || answer.Gzip_Body)
        return;
    answer.Gzip_Body = std::make_shared<const std::string>(Gzip(answer.Body));
    answer.Body.clear();
}

void Make_Next_Piece(const std::shared_ptr<Stream_State>& stream);

ssize_t Read_Stream(void* cls, uint64_t, char* buffer, size_t max) {
    auto& stream = **static_cast<std::shared_ptr<Stream_State>*>(cls);
    std::lock_guard lock(stream.Lock);
    while (stream.Offset == stream.Current.size() && !stream.Pieces.empty()) {
        stream.Current = std::move(stream.Pieces.front());
        stream.Pieces.pop_front();
        stream.Offset = 0;
    }
    const bool make_more = !stream.Making && !stream.Ended && !stream.Failed &&
                           stream.Pieces.empty() && !stream.Owner->Stopping;
    if (make_more) {
        stream.Making = true;
        Make_Next_Piece(*static_cast<std::shared_ptr<Stream_State>*>(cls));
    }
    if (stream.Offset < stream.Current.size()) {
        const size_t n = std::min(max, stream.Current.size() - stream.Offset);
        std::memcpy(buffer, stream.Current.data() + stream.Offset, n);
        stream.Offset += n;
        return static_cast<ssize_t>(n);
    }
    if (stream.Ended)
        return MHD_CONTENT_READER_END_OF_STREAM;
    if (stream.Failed || stream.Owner->Stopping)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    // Nothing yet: the connection rests until the worker has the piece. Suspended under the
    // stream's lock, so the worker cannot resume it before it is suspended.
    stream.Waiting = true;
    ++stream.Owner->Suspended;
    MHD_suspend_connection(stream.Connection);
    return 0;
}

void Make_Next_Piece(const std::shared_ptr<Stream_State>& stream) {
    stream->Owner->Workers.Submit([stream] {
        std::string piece;
        bool end = false;
        bool failed = false;
        try {
            // A compressor may give nothing for a piece: go on until it gives something.
            while (piece.empty() && !end) {
                std::string made = stream->Source->Next();
                end = made.empty();
                if (!stream->Gzip)
                    piece = std::move(made);
                else
                    piece = end ? stream->Gzip->Finish() : stream->Gzip->Add(made);
            }
        } catch (const std::exception&) {
            failed = true;
        }
        bool resume = false;
        {
            std::lock_guard lock(stream->Lock);
            if (!piece.empty())
                stream->Pieces.push_back(std::move(piece));
            stream->Ended = end && !failed;
            stream->Failed = failed;
            stream->Making = false;
            resume = stream->Waiting;
            stream->Waiting = false;
        }
        if (resume) {
            MHD_resume_connection(stream->Connection);
            --stream->Owner->Suspended;
        }
    });
}

void Free_Stream(void* cls) {
    delete static_cast<std::shared_ptr<Stream_State>*>(cls);
}

MHD_Response* Make_Response(Server& server, MHD_Connection* connection, Web_Response& answer,
                            bool gzip) {
    MHD_Response* response = nullptr;
    if (answer.Stream) {
        auto stream = std::make_shared<Stream_State>();
        stream->Owner = &server;
        stream->Connection = connection;
        stream->Source = std::move(answer.Stream);
        if (gzip)
            stream->Gzip = std::make_unique<Gzip_Stream>();
        auto* held = new std::shared_ptr<Stream_State>(std::move(stream));
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 64 * 1024, Read_Stream, held,
                                                     Free_Stream);
        if (!response)
            delete held;
    } else if (gzip && answer.Gzip_Body) {
        // Shared with the site's copy, kept alive by the response.
        auto* held = new std::shared_ptr<const std::string>(answer.Gzip_Body);
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            (*held)->size(), const_cast<char*>((*held)->data()),
            [](void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }, held);
        if (!response)
            delete held;
    } else {
        response = Whole_Response(std::move(answer.Body));
    }
    if (response)
        Add_Headers(response, answer, gzip);
    return response;
}

MHD_Result Queue(Server& server, MHD_Connection* connection, Web_Response& answer, bool gzip,
                 bool close = false) {
    MHD_Response* response = Make_Response(server, connection, answer, gzip);
    if (!response)
        return MHD_NO;
    if (close)
        MHD_add_response_header(response, "Connection", "close");
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(answer.Status), response);
    MHD_destroy_response(response);
    return queued;
}

Web_Response Plain(int status, std::string reason,
                   std::vector<std::pair<std::string, std::string>> headers = {}) {
    Web_Response answer;
    answer.Status = status;
    answer.Content_Type = "text/plain; charset=utf-8";
    answer.Body = std::move(reason) + "\n";
    answer.Headers = std::move(headers);
    answer.Headers.insert(answer.Headers.end(), Web_Common_Headers.begin(),
                          Web_Common_Headers.end());
    return answer;
}

struct Header_Count {
    int All = 0;
    int Content_Length = 0;
    int Transfer_Encoding = 0;
};

MHD_Result Count_Header(void* cls, MHD_ValueKind, const char* key, const char*) {
    auto& count = *static_cast<Header_Count*>(cls);
    ++count.All;
    if (strcasecmp(key, "Content-Length") == 0)
        ++count.Content_Length;
    if (strcasecmp(key, "Transfer-Encoding") == 0)
        ++count.Transfer_Encoding;
    return MHD_YES;
}

void* Take_Request_Line(void* cls, const char* uri, MHD_Connection*) {
    (void)cls;
    auto* state = new Request_State;
    state->Target = uri;
    return state;
}

void Request_Ended(void* cls, MHD_Connection* connection, void** con_cls,
                   MHD_RequestTerminationCode) {
    auto& server = *static_cast<Server*>(cls);
    auto* state = static_cast<Request_State*>(*con_cls);
    if (state && state->Large_Slot)
        --server.Large_Answers;
    delete state;
    *con_cls = nullptr;
    // A kept-alive connection has the same few seconds for its next request's head.
    server.Head_Deadline_From_Now(connection);
}

void Connection_Changed(void* cls, MHD_Connection* connection, void**,
                        MHD_ConnectionNotificationCode code) {
    auto& server = *static_cast<Server*>(cls);
    std::lock_guard lock(server.Connections_Lock);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info)
            server.Connections[connection] = {info->connect_fd, false, false,
                                              Clock::now() +
                                                  std::chrono::seconds(Web_Head_Seconds)};
    } else {
        server.Connections.erase(connection);
    }
}

// What is wrong with a request's head that no answer of the site's should see: the framing of
// a body, too many headers, a method we do not answer.
std::optional<Web_Response> Refuse_Head(MHD_Connection* connection, std::string_view verb) {
    Header_Count count;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, Count_Header, &count);
    // A body is never taken: one on a GET or HEAD is refused and the connection ends, so that
    // no byte of it is ever read as a request of its own.
    if (count.Content_Length > 1 || (count.Content_Length && count.Transfer_Encoding) ||
        count.Transfer_Encoding > 1)
        return Plain(400, "the request's length is given more than once");
    if ((verb == "GET" || verb == "HEAD") && (count.Transfer_Encoding || count.Content_Length)) {
        const char* length =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
        if (count.Transfer_Encoding || !length || std::strcmp(length, "0") != 0)
            return Plain(400, "a GET or HEAD carries no body");
    }
    if (count.All > Web_Header_Count_Max)
        return Plain(431, "too many header fields");
    if (verb != "GET" && verb != "HEAD")
        return Plain(405, "only GET and HEAD are answered", {{"Allow", "GET, HEAD"}});
    return std::nullopt;
}

MHD_Result Take_Request(void* cls, MHD_Connection* connection, const char*, const char* method,
                        const char*, const char*, size_t* upload_size, void** con_cls) {
    auto& server = *static_cast<Server*>(cls);
    auto* state = static_cast<Request_State*>(*con_cls);
    if (!state)
        return MHD_NO;
    if (!state->Head_Checked) {
        state->Head_Checked = true;
        server.Head_Done(connection);
        // A refusal goes out at once, and the library then ends the connection without reading
        // on; an answer waits for the next call, after the (empty) body, so that the connection
        // may be kept alive.
        if (auto refusal = Refuse_Head(connection, method))
            return Queue(server, connection, *refusal, false, true);
        return MHD_YES;
    }
    if (*upload_size != 0) {
        *upload_size = 0; // none comes past Refuse_Head
        return MHD_YES;
    }
    if (state->Ready) {
        // Back from a worker.
        Web_Response answer = std::move(*state->Ready);
        state->Ready.reset();
        return Queue(server, connection, answer, state->Gzip && Worth_Gzip(answer, true));
    }
    if (state->Working)
        return MHD_YES;
    state->Working = true;

    std::optional<std::string_view> authorization;
    if (const char* value =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Authorization"))
        authorization = value;
    const char* accept =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Accept-Encoding");
    state->Gzip = accept && Accepts_Gzip(accept);

    if (auto answer = server.Site.Answer_At_Once(method, state->Target, authorization)) {
        Compress_If_Wanted(*answer, state->Gzip);
        return Queue(server, connection, *answer, Worth_Gzip(*answer, state->Gzip));
    }
    if (server.Stopping) {
        auto answer = Plain(503, "the server is stopping");
        return Queue(server, connection, answer, false, true);
    }
    if (Web_Site::Is_Large_Answer(state->Target)) {
        if (++server.Large_Answers > Web_Large_Answers_Max) {
            --server.Large_Answers;
            auto answer = Plain(503, "busy with other exports: try again in a few seconds",
                                {{"Retry-After", std::to_string(Web_Retry_After_Seconds)}});
            return Queue(server, connection, answer, false);
        }
        state->Large_Slot = true;
    }
    // The answer waits on the records: made on a worker while the connection rests.
    ++server.Suspended;
    MHD_suspend_connection(connection);
    server.Workers.Submit([&server, connection, state, verb = std::string(method),
                           authorization = std::optional<std::string>(authorization)] {
        Web_Response answer;
        try {
            answer = server.Site.Answer(verb, state->Target, authorization);
        } catch (const std::exception&) {
            answer = Plain(500, "the records could not be read");
        }
        Compress_If_Wanted(answer, state->Gzip);
        state->Ready = std::move(answer);
        MHD_resume_connection(connection);
        --server.Suspended;
    });
    return MHD_YES;
}

// The old server stopped reading the logs at 1,024 descriptors: the soft limit is raised to
// the hard one, and the connections kept well below it.
unsigned Connection_Limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Room for the logs, the listening socket and the library's own.
    constexpr rlim_t Kept_Back = 128;
    const rlim_t room =
        limit.rlim_cur > 2 * Kept_Back ? limit.rlim_cur - Kept_Back : limit.rlim_cur / 2;
    return static_cast<unsigned>(std::min<rlim_t>(room, Web_Connections_Max));
}

// The listening socket, bound to the address and port asked for: -1 when it cannot be.
int Listen_Socket(const Listen_Address& listen, int& port, bool& ipv6) {
    sockaddr_storage address{};
    socklen_t length = 0;
    const std::string host = listen.Address == "localhost" ? "127.0.0.1" : listen.Address;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(listen.Port));
        length = sizeof *v4;
        ipv6 = false;
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(listen.Port));
        length = sizeof *v6;
        ipv6 = true;
    } else {
        return -1;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (ipv6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, Web_Listen_Queue) != 0) {
        ::close(fd);
        return -1;
    }
    length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(ipv6 ? v6->sin6_port : v4->sin_port);
    return fd;
}

// The library's loop on the listening socket, with every bound on what a client can hold;
// null when it cannot start.
MHD_Daemon* Start_Daemon(Server& server, int listening, bool ipv6) {
    unsigned flags =
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC;
    if (ipv6)
        flags |= MHD_USE_IPv6;
    return MHD_start_daemon(
        flags, 0, nullptr, nullptr, Take_Request, &server,                               //
        MHD_OPTION_LISTEN_SOCKET, listening,                                             //
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(Web_Request_Head_Bytes), //
        MHD_OPTION_CONNECTION_LIMIT, Connection_Limit(),                                 //
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(Web_Connections_Per_Address),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(Web_Idle_Seconds), //
        MHD_OPTION_URI_LOG_CALLBACK, Take_Request_Line, &server,                //
        MHD_OPTION_NOTIFY_COMPLETED, Request_Ended, &server,                    //
        MHD_OPTION_NOTIFY_CONNECTION, Connection_Changed, &server,              //
        MHD_OPTION_END);
}

// Where the server listens, on `err` for the user and the port alone on the standard output,
// for whoever started it on port 0.
void Announce(std::ostream& err, const std::string& program, const std::filesystem::path& dir,
              const Web_Server_Options& options, int port) {
    const auto& listen = options.Listen;
    err << program << "serving '" << dir.string() << "' at http://" << Url_Host(listen.Address)
        << ':' << port << "/\n";
    if (!Is_Loopback_Address(listen.Address)) {
        err << program << "listening on " << listen.Address << ", beyond this machine, as asked\n";
        if (!options.Auth_File)
            err << program
                << "warning: anyone who can reach this address can read the records: give "
                   "--auth-file for a password\n";
    }
    std::cout << port << std::endl;
}

// Reads the logs (the first time every one, then what they gained) each interval until
// stopped.
std::jthread Follow_Logs(Web_Site& site, const std::filesystem::path& dir,
                         std::chrono::milliseconds interval, std::ostream& err,
                         const std::string& program) {
    return std::jthread([&site, dir, interval, &err, program](std::stop_token stop) {
        std::mutex idle;
        std::unique_lock lock(idle);
        std::condition_variable_any wake;
        for (;;) {
            try {
                site.Follow();
            } catch (const std::system_error& e) {
                // The directory gone for a moment (a disk remounted): what was read stays
                // served, and the next second tries again.
                err << program << "cannot read '" << dir.string() << "': " << e.what() << '\n';
            }
            // Wakes early only for a stop; the wait says only whether its condition held,
            // never whether it was stopped.
            wake.wait_for(lock, stop, interval, [] { return false; });
            if (stop.stop_requested())
                return;
        }
    });
}

// Cuts the connections whose request heads come too slowly, four times a second until stopped.
std::jthread Reap_Late_Heads(Server& server) {
    return std::jthread([&server](std::stop_token stop) {
        std::mutex idle;
        std::unique_lock lock(idle);
        std::condition_variable_any tick;
        for (;;) {
            tick.wait_for(lock, stop, std::chrono::milliseconds(250), [] { return false; });
            if (stop.stop_requested())
                return;
            server.Cut_Late_Heads();
        }
    });
}

// Stops taking connections, lets the resting ones go back to the library, stops it and the
// workers, then the two threads beside. Whatever is stuck (a reading of years of logs, a file
// that never answers), the program ends within the time a service manager gives it: it only
// reads, so nothing is lost.
void Stop_Serving(Server& server, MHD_Daemon* daemon, std::jthread& reaper, std::jthread& follow) {
    std::atomic<bool> ended = false;
    std::thread guard([&] {
        const auto limit = Clock::now() + std::chrono::milliseconds(Web_Stop_Milliseconds);
        while (!ended && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ended)
            std::_Exit(0);
    });
    server.Stopping = true;
    const int quiet = MHD_quiesce_daemon(daemon);
    if (quiet >= 0)
        ::close(quiet);
    // The library must not be stopped with a connection resting: wait for the workers to
    // hand back theirs.
    while (server.Suspended > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    MHD_stop_daemon(daemon);
    reaper.request_stop();
    reaper.join();
    server.Workers.Stop();
    follow.request_stop();
    follow.join();
    ended = true;
    guard.join();
}

} // namespace

int Serve_History(const std::filesystem::path& dir, const Web_Server_Options& options,
                  std::ostream& err) {
    const std::string program = options.Program_Name + ": ";
    std::optional<Web_Credentials> credentials;
    if (options.Auth_File) {
        try {
            credentials = Web_Credentials::Read_File(*options.Auth_File);
        } catch (const std::runtime_error& e) {
            err << program << e.what() << '\n';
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
        err << program << "cannot read '" << dir.string() << "': " << listing.message() << '\n';
        return 3;
    }
    if (!site.Has_Chart_Library())
        err << program << "warning: " << Chart_Library_File
            << " is missing (Debian package libjs-chart.js): the pages will show no charts\n";

    const auto& listen = options.Listen;
    int port = -1;
    bool ipv6 = false;
    const int listening = Listen_Socket(listen, port, ipv6);
    if (listening < 0) {
        err << program << "cannot listen on " << Url_Host(listen.Address) << ':' << listen.Port
            << " (in use, or not an address of this machine)\n";
        return 1;
    }
    Server server(site);
    MHD_Daemon* daemon = Start_Daemon(server, listening, ipv6);
    if (!daemon) {
        ::close(listening);
        err << program << "cannot start serving on " << Url_Host(listen.Address) << ':' << port
            << '\n';
        return 1;
    }
    Announce(err, program, dir, options, port);

    std::jthread follow = Follow_Logs(site, dir, options.Follow_Interval, err, program);
    std::jthread reaper = Reap_Late_Heads(server);
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    Stop_Serving(server, daemon, reaper, follow);
    return 0;
}

} // namespace tazel
