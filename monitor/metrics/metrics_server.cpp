#include "metrics_server.h"

#include <arpa/inet.h>
#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>

namespace tazel {

namespace {

constexpr const char* Exposition_Type = "text/plain; version=0.0.4; charset=utf-8";

// A scraper sends one short request; anything else is a client to be rid of quickly.
constexpr unsigned Connection_Limit = 16;
constexpr unsigned Idle_Seconds = 10;
constexpr size_t Connection_Memory = 16 * 1024;

MHD_Result Reply(MHD_Connection* connection, unsigned status, const std::string& body,
                 const char* type) {
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    const MHD_Result result = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* /*upload_data*/, size_t* upload_data_size,
                  void** request_state) {
    const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 ||
                     std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    // Refused at once, with the headers, so that a body is never waited for.
    if (!get)
        return Reply(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n",
                     "text/plain; charset=utf-8");
    // A GET's first call only announces the headers; the answer goes with the second.
    static int seen;
    if (*request_state != &seen) {
        *request_state = &seen;
        return MHD_YES;
    }
    if (*upload_data_size != 0)
        return MHD_NO;
    if (std::strcmp(url, "/metrics") != 0)
        return Reply(connection, MHD_HTTP_NOT_FOUND, "the monitor answers /metrics only\n",
                     "text/plain; charset=utf-8");
    const auto text = static_cast<const Metrics_Server*>(cls)->Current();
    return Reply(connection, MHD_HTTP_OK, *text, Exposition_Type);
}

} // namespace

std::unique_ptr<Metrics_Server> Metrics_Server::Start(const Metrics_Address& address,
                                                      std::string& why) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(address.Port));
    if (inet_pton(AF_INET, address.Host.c_str(), &where.sin_addr) != 1) {
        why = "--metrics: '" + address.Host + "' is not an IPv4 address";
        return nullptr;
    }
    std::unique_ptr<Metrics_Server> server(new Metrics_Server);
    // Every error of the library would go to the standard error unasked; the one that matters
    // (the port is taken) is told by the caller.
    server->daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO, 0, nullptr, nullptr, &Answer, server.get(),
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&where),
        MHD_OPTION_CONNECTION_LIMIT, Connection_Limit, MHD_OPTION_CONNECTION_TIMEOUT, Idle_Seconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, Connection_Memory, MHD_OPTION_END);
    if (!server->daemon_) {
        why = "--metrics: cannot listen on " + address.Host + ":" + std::to_string(address.Port) +
              " (the port may be in use)";
        return nullptr;
    }
    return server;
}

Metrics_Server::~Metrics_Server() {
    if (daemon_)
        MHD_stop_daemon(daemon_);
}

void Metrics_Server::Publish(std::string text) {
    auto published = std::make_shared<const std::string>(std::move(text));
    std::lock_guard lock(mutex_);
    text_.swap(published);
    // The old text is released outside the lock, when `published` goes, unless a request
    // still holds it.
}

std::shared_ptr<const std::string> Metrics_Server::Current() const {
    std::lock_guard lock(mutex_);
    return text_;
}

} // namespace tazel
