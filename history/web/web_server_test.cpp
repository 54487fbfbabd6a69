// The built program serving a directory, asked as a browser, a script and an attacker would.
#include "child_process.h"
#include "http_client.h"
#include "temp_dir.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <thread>
#include <zlib.h>

namespace tazel {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::Http_Answer;
using testing::Http_Exchange;
using testing::Http_Get;
using testing::Temp_Dir;

constexpr const char* Running = "Tazel_System_Conditions_Output.txt";
constexpr const char* Dated = "TAZEL_MORVISH_LOG_2013_362_Dec_28_12649_5988.txt";
constexpr const char* Canary = "CANARY-outside-the-directory";

std::string Rec(std::string_view day, std::string_view clock, std::string_view freq,
                std::string_view zone = "CST") {
    return "2013,362,12," + std::string(day) + "," + std::string(clock.substr(0, 2)) + "," +
           std::string(clock.substr(3, 2)) + ",15," + std::string(zone) + "," + std::string(freq) +
           ",-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
}

std::string Gunzip(std::string_view gz) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    std::string out;
    char buffer[4096];
    for (int status = Z_OK; status == Z_OK;) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return out;
}

void Append(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

// A server over a directory with a day in a dated log and the next in the running log, an
// event across their midnight, a line that is not a record and a zone text made to be escaped.
class Web_Server : public ::testing::Test {
protected:
    Temp_Dir outer;
    std::filesystem::path dir = outer / "work";
    std::unique_ptr<Child> server;
    int port = 0;

    Web_Server() {
        std::filesystem::create_directory(dir);
        Append(outer / "secret.txt", Canary);
        Append(dir / Dated, "Begin 2013,362\r\n" + Rec("28", "23:57", "60.010") +
                                Rec("28", "23:58", "59.940") + Rec("28", "23:59", "59.930"));
        Append(dir / Running, "Begin 2013,363\r\nRESTART\r\n" + Rec("29", "00:00", "59.920") +
                                  Rec("29", "00:01", "60.000") + "not a record\r\n" +
                                  Rec("29", "00:02", "60.060", "<b>X&Y</b>") +
                                  Rec("29", "00:04", "60.000"));
    }

    void Start(std::vector<std::string> options = {}) {
        std::vector<std::string> argv{TAZEL_HISTORY_PROGRAM, dir.string(), "--serve",
                                      "127.0.0.1:0"};
        argv.insert(argv.end(), options.begin(), options.end());
        // No display at all: serving must not need one.
        server = std::make_unique<Child>(
            argv,
            Child::Options{.pipe_stdout = true,
                           .stderr_file = outer / "server.err",
                           .environment = {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="}});
        const auto line = server->Read_Line(std::chrono::steady_clock::now() + 20s);
        ASSERT_TRUE(line) << outer.Read("server.err");
        port = std::stoi(*line);
    }

    std::string Export(std::vector<std::string> options) {
        options.insert(options.begin(), {TAZEL_HISTORY_PROGRAM, dir.string()});
        Child exporter(options, {.pipe_stdout = true});
        std::string out;
        while (auto line = exporter.Read_Line(std::chrono::steady_clock::now() + 20s))
            out += *line + "\n";
        EXPECT_EQ(exporter.Wait_Until(std::chrono::steady_clock::now() + 20s), 0);
        return out;
    }
};

TEST_F(Web_Server, Downloads_Equal_The_Exports_Byte_For_Byte) {
    Start();
    struct Span {
        std::string Query;
        std::vector<std::string> Options;
    } spans[] = {
        {"", {}},
        {"?from=2013-12-29", {"--from", "2013-12-29"}},
        {"?to=2013-12-28", {"--to", "2013-12-28"}},
        {"?from=2013-12-28&to=2013-12-28", {"--from", "2013-12-28", "--to", "2013-12-28"}},
        {"?from=2014-01-01", {"--from", "2014-01-01"}},
    };
    for (const auto& span : spans) {
        for (const std::string kind : {"records", "events"}) {
            SCOPED_TRACE(kind + span.Query);
            const Http_Answer download = Http_Get(port, "/export/" + kind + ".csv" + span.Query);
            ASSERT_EQ(download.Status, 200);
            auto options = span.Options;
            options.insert(options.begin(), {"--" + kind + "-csv", "-"});
            // Read_Line splits at LF only: the CR of each CR LF stays in the text compared.
            EXPECT_EQ(download.Body, Export(options));
        }
    }
}

// The span's statistics are --stats-json's, kept while the logs stay as they are and made again
// once a record is added; the address refuses what it does not know.
TEST_F(Web_Server, Statistics_Equal_The_Export_And_Are_Kept_Until_The_Logs_Change) {
    Start();
    struct Span {
        std::string Query;
        std::vector<std::string> Options;
    } spans[] = {
        {"", {}},
        {"?from=2013-12-29", {"--from", "2013-12-29"}},
        {"?from=2013-12-28&to=2013-12-28", {"--from", "2013-12-28", "--to", "2013-12-28"}},
        {"?from=2014-01-01", {"--from", "2014-01-01"}},
    };
    for (const auto& span : spans) {
        SCOPED_TRACE(span.Query);
        const Http_Answer first = Http_Get(port, "/api/stats" + span.Query);
        ASSERT_EQ(first.Status, 200) << first.Body;
        EXPECT_NE(first.Head.find("application/json"), std::string::npos);
        auto options = span.Options;
        options.insert(options.begin(), {"--stats-json", "-"});
        EXPECT_EQ(first.Body, Export(options));
        // The kept answer, gzipped too for who takes it.
        EXPECT_EQ(Http_Get(port, "/api/stats" + span.Query).Body, first.Body);
        const Http_Answer gzipped =
            Http_Get(port, "/api/stats" + span.Query, "Accept-Encoding: gzip\r\n");
        EXPECT_EQ(Gunzip(gzipped.Body), first.Body);
    }

    struct Refused {
        std::string Target;
        int Status;
    } refused[] = {
        {"/api/stats?from=2013-12-28&x=1", 400},
        {"/api/stats?from", 400},
        {"/api/stats?to=2013-12-29&to=2013-12-29", 400},
        {"/api/stats?from=2013-12-29&to=2013-12-28", 400},
        {"/api/stats?from=2013-02-29", 400},
        {"/api/stats/2013", 404},
    };
    for (const auto& r : refused)
        EXPECT_EQ(Http_Get(port, r.Target).Status, r.Status) << r.Target;

    const std::string before = Http_Get(port, "/api/stats").Body;
    ASSERT_NE(before.find("\"records\":7,"), std::string::npos) << before;
    Append(dir / Running, Rec("29", "00:05", "59.990"));
    std::string after = before;
    for (int i = 0; i < 50 && after == before; ++i) {
        std::this_thread::sleep_for(100ms);
        after = Http_Get(port, "/api/stats").Body;
    }
    EXPECT_NE(after.find("\"records\":8,"), std::string::npos) << after;
    EXPECT_EQ(after, Export({"--stats-json", "-"}));
}

TEST_F(Web_Server, Answers_Hostile_Requests_In_Bounds_And_Goes_On_Serving) {
    Start();
    const std::string many_headers = [] {
        std::string h;
        for (int i = 0; i < 500; ++i)
            h += "X-Many-" + std::to_string(i) + ": 1\r\n";
        return h;
    }();
    const std::string many_parameters = [] {
        std::string q = "?";
        for (int i = 0; i < 40; ++i)
            q += "p" + std::to_string(i) + "=1&";
        return q;
    }();
    // Each closes its connection once answered, so no case waits for the keep-alive to end.
    auto get = [](std::string target, std::string headers = "") {
        return "GET " + target + " HTTP/1.1\r\nConnection: close\r\n" + headers + "\r\n";
    };
    struct Case {
        std::string Name;
        std::string Request;
        int Status;
    } cases[] = {
        {"parent steps", get("/../secret.txt"), 400},
        {"parent steps under assets", get("/assets/../../secret.txt"), 400},
        {"encoded parent steps", get("/%2e%2e/%2e%2e/secret.txt"), 400},
        {"encoded slash", get("/assets/..%2f..%2fsecret.txt"), 400},
        {"double encoding", get("/assets/%252e%252e/secret.txt"), 400},
        {"backslashes", get("/assets\\..\\..\\secret.txt"), 400},
        {"absolute path", get("//etc/passwd"), 400},
        {"a log by name", get("/Tazel_System_Conditions_Output.txt"), 404},
        {"overlong UTF-8 dot", get("/%c0%ae%c0%ae/secret.txt"), 400},
        {"NUL byte", get("/day/2013-12-29%00.txt"), 400},
        {"no such day", get("/day/2013-02-30"), 400},
        {"year out of range", get("/api/day/99999-01-01"), 400},
        {"day without records", get("/api/day/2013-12-27"), 404},
        {"reversed span", get("/export/records.csv?from=2013-12-29&to=2013-12-28"), 400},
        {"many parameters", get("/api/range" + many_parameters), 400},
        {"very long query", get("/range?from=" + std::string(20000, '1')), 414},
        // The library refuses a request head past its memory itself.
        {"huge header", get("/", "X-Huge: " + std::string(100000, 'h') + "\r\n"), 431},
        {"many headers", get("/", many_headers), 431},
        {"POST", "POST /metrics HTTP/1.1\r\nConnection: close\r\nContent-Length: 5\r\n\r\nhello",
         405},
        {"DELETE", "DELETE / HTTP/1.1\r\nConnection: close\r\n\r\n", 405},
        // Not a request line at all: the library closes the connection without a word.
        {"not HTTP", "HELLO\r\n\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Http_Answer answer = Http_Exchange(port, c.Request);
        EXPECT_EQ(answer.Status, c.Status) << answer.Head;
        EXPECT_LT(answer.Took, 3s);
        EXPECT_EQ(answer.Body.find(Canary), std::string::npos);
        // One line, saying why, where the server's own reading refused it (the library's
        // refusals of a head too big for it are a line of HTML).
        if (answer.Header("Content-Type").starts_with("text/plain")) {
            EXPECT_EQ(answer.Body.find('\n'), answer.Body.size() - 1) << answer.Body;
        }
    }
    // Clients that hang up at once, with a reset, while their answers are being written.
    for (int i = 0; i < 20; ++i) {
        const int fd = testing::Connect_Loopback(port);
        const std::string request = get("/export/records.csv");
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
    }
    EXPECT_EQ(Http_Get(port, "/api/days").Status, 200);
}

TEST_F(Web_Server, Lets_Go_Of_A_Client_That_Never_Finishes_And_Serves_Others_Meanwhile) {
    Start();
    const int slow = testing::Connect_Loopback(port);
    ASSERT_GE(slow, 0);
    const std::string part = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ASSERT_EQ(::send(slow, part.data(), part.size(), MSG_NOSIGNAL), ssize_t(part.size()));
    EXPECT_EQ(Http_Get(port, "/metrics").Status, 200);
    // The server closes the slow connection when its read time runs out, at most with a
    // status.
    const auto start = std::chrono::steady_clock::now();
    std::string said;
    char buffer[4096];
    for (pollfd p{slow, POLLIN, 0}; ::poll(&p, 1, 15000) == 1;) {
        const ssize_t n = ::recv(slow, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        said.append(buffer, size_t(n));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(said.empty() || said.starts_with("HTTP/1.1 4")) << said;
    ::close(slow);
}

TEST_F(Web_Server, Answers_Two_Hundred_Clients_At_Once) {
    Start();
    constexpr int Clients = 200;
    std::vector<Http_Answer> answers(Clients);
    {
        std::vector<std::jthread> clients;
        for (int i = 0; i < Clients; ++i)
            clients.emplace_back([&, i] {
                answers[size_t(i)] = Http_Get(port, i % 2 ? "/metrics" : "/api/day/2013-12-29");
            });
    }
    for (const auto& answer : answers) {
        EXPECT_EQ(answer.Status, 200);
        EXPECT_LT(answer.Took, 10s);
    }
    EXPECT_EQ(Http_Get(port, "/").Status, 200);
}

TEST_F(Web_Server, Follows_The_Running_Log_And_Stops_Cleanly) {
    Start();
    const auto before = Http_Get(port, "/api/live");
    EXPECT_NE(before.Body.find("\"records_total\":7"), std::string::npos) << before.Body;
    Append(dir / Running, Rec("29", "00:05", "59.990"));
    std::string metrics;
    for (int i = 0; i < 50 && metrics.find("frequency_hertz 59.99\n") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        metrics = Http_Get(port, "/metrics").Body;
    }
    EXPECT_NE(metrics.find("tazel_morvish_frequency_hertz 59.99\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("tazel_morvish_records_read_total 8\n"), std::string::npos);
    EXPECT_NE(metrics.find("tazel_morvish_lines_skipped_total 1\n"), std::string::npos);
    // 2013-12-29 00:05:15 CST.
    EXPECT_NE(metrics.find("tazel_morvish_record_timestamp_seconds 1388297115\n"),
              std::string::npos);

    server->Signal(SIGTERM);
    EXPECT_EQ(server->Wait_Until(std::chrono::steady_clock::now() + 5s), 0);
}

TEST_F(Web_Server, Pages_Carry_The_Policy_And_No_Log_Text) {
    Start();
    const auto page = Http_Get(port, "/day/2013-12-29");
    ASSERT_EQ(page.Status, 200);
    EXPECT_EQ(page.Header("Content-Security-Policy").find("script-src 'self';"),
              page.Header("Content-Security-Policy").find("script-src"));
    EXPECT_EQ(page.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page.Body.find("<b>X"), std::string::npos);
    // The zone text reaches the page only through the JSON, escaped there.
    const auto day = Http_Get(port, "/api/day/2013-12-29");
    EXPECT_EQ(day.Body.find("<b>"), std::string::npos);
    EXPECT_NE(day.Body.find("\\u003cb\\u003eX\\u0026Y"), std::string::npos);

    const auto head = Http_Exchange(port, "HEAD /metrics HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(head.Status, 200);
    EXPECT_TRUE(head.Body.empty());
    for (std::string_view asset : {"/assets/web.js", "/assets/web.css", "/assets/chart.js"})
        EXPECT_EQ(Http_Get(port, asset).Status, 200) << asset;
}

TEST_F(Web_Server, Names_Its_Files_By_Content_And_Gzips_For_Who_Takes_It) {
    Start();
    const auto page = Http_Get(port, "/");
    const std::regex versioned("/assets/(web|chart)\\.[0-9a-f]{16}\\.(js|css)");
    int found = 0;
    for (auto it = std::sregex_iterator(page.Body.begin(), page.Body.end(), versioned);
         it != std::sregex_iterator(); ++it, ++found) {
        const std::string address = it->str();
        const std::string plain =
            "/assets/" + (*it)[1].str() + "." + (*it)[2].str(); // the same file's old address
        const auto kept = Http_Get(port, address);
        const auto fresh = Http_Get(port, plain);
        EXPECT_EQ(kept.Status, 200) << address;
        EXPECT_EQ(kept.Body, fresh.Body) << address;
        EXPECT_EQ(kept.Header("Cache-Control"), "public, max-age=31536000, immutable");
        EXPECT_EQ(fresh.Header("Cache-Control"), "no-store");
    }
    EXPECT_EQ(found, 3) << page.Body;

    for (std::string target : {"/export/records.csv", "/api/range", "/assets/chart.js", "/"}) {
        SCOPED_TRACE(target);
        const auto plain = Http_Get(port, target);
        const auto zipped = Http_Get(port, target, "Accept-Encoding: gzip, deflate, br\r\n");
        EXPECT_EQ(plain.Header("Content-Encoding"), "");
        EXPECT_EQ(zipped.Header("Content-Encoding"), "gzip");
        EXPECT_EQ(Gunzip(zipped.Body), plain.Body);
    }
}

TEST_F(Web_Server, Asks_Every_Request_For_The_Password_Of_The_Auth_File) {
    Append(outer / "auth", "grid:pa55word\n");
    Start({"--auth-file", (outer / "auth").string()});
    struct Case {
        std::string Headers;
        int Status;
    } cases[] = {
        {"", 401},
        {"Authorization: Basic Z3JpZDp3cm9uZw==\r\n", 401},   // grid:wrong
        {"Authorization: Basic Z3JpZDpwYTU1d29yZA\r\n", 401}, // unpadded
        {"Authorization: Basic Z3JpZDpwYTU1d29yZA==\r\n", 200},
    };
    for (const auto& c : cases) {
        for (std::string_view target : {"/", "/metrics", "/assets/web.js", "/nothing"}) {
            SCOPED_TRACE(c.Headers + std::string(target));
            const auto answer = Http_Get(port, target, c.Headers);
            EXPECT_EQ(answer.Status, target == "/nothing" && c.Status == 200 ? 404 : c.Status);
            if (c.Status == 401) {
                EXPECT_NE(answer.Header("WWW-Authenticate").find("Basic"), std::string::npos);
            }
        }
    }
}

TEST(Web_Server_Start, Refuses_Bad_Addresses_And_Warns_Beyond_Loopback) {
    Temp_Dir dir;
    Temp_Dir err_dir;
    struct Case {
        std::vector<std::string> Options;
        int Exit; // -1: serving
        std::string_view Said;
    } cases[] = {
        {{"--serve", "example.com:80"}, 2, "[ADDRESS:]PORT"},
        {{"--serve", "99999"}, 2, "[ADDRESS:]PORT"},
        {{"--serve", "0", "--auth-file", (dir / "missing").string()}, 2, "cannot read"},
        {{"--auth-file", "x"}, 2, "--auth-file goes with --serve"},
        {{"--serve", "0.0.0.0:0"}, -1, "warning: anyone who can reach this address"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{TAZEL_HISTORY_PROGRAM, dir.Path().string()};
        argv.insert(argv.end(), c.Options.begin(), c.Options.end());
        SCOPED_TRACE(argv.back());
        Child program(argv, {.pipe_stdout = true, .stderr_file = err_dir / "err"});
        if (c.Exit >= 0) {
            EXPECT_EQ(program.Wait_Until(std::chrono::steady_clock::now() + 10s), c.Exit);
        } else {
            EXPECT_TRUE(program.Read_Line(std::chrono::steady_clock::now() + 10s));
            program.Signal(SIGTERM);
            EXPECT_EQ(program.Wait_Until(std::chrono::steady_clock::now() + 5s), 0);
        }
        EXPECT_NE(err_dir.Read("err").find(c.Said), std::string::npos) << err_dir.Read("err");
    }
}

} // namespace
} // namespace tazel
