/*
 * Decides from request headers whether to gzip an answer, and compresses with zlib's deflate,
 * either in one call or as a stream fed piece by piece. The stream owns one z_stream, set up in
 * the constructor and ended in the destructor. Add may be called any number of times and Finish
 * once at the end, which writes the gzip trailer. Gzip is a stream with one Add and a Finish.
 */
#include "web_gzip.h"

#include <stdexcept>
#include <zlib.h>

namespace tazel {

namespace {

// 16 added to the window bits asks zlib for the gzip wrapper rather than its own.
constexpr int Gzip_Window_Bits = 15 + 16;
constexpr int Fast_Level = 1;

} // namespace

bool Accepts_Gzip(std::string_view accept_encoding) {
    // Walks the comma-separated items, and the first gzip or x-gzip item decides. Example:
    // "identity, x-gzip" skips "identity" and returns true at "x-gzip", which has no parameter.
    for (size_t start = 0; start < accept_encoding.size();) {
        size_t end = accept_encoding.find(',', start);
        if (end == std::string_view::npos)
            end = accept_encoding.size();
        std::string_view item = accept_encoding.substr(start, end - start);
        start = end + 1;
        const auto Trim = [](std::string_view s) {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
                s.remove_prefix(1);
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
                s.remove_suffix(1);
            return s;
        };
        const size_t semicolon = item.find(';');
        const std::string_view coding = Trim(item.substr(0, semicolon));
        // Only the exact coding name matches, so "gzipped" is skipped.
        if (coding != "gzip" && coding != "x-gzip")
            continue;
        if (semicolon == std::string_view::npos)
            return true;
        const std::string_view parameter = Trim(item.substr(semicolon + 1));
        // "q=0", "q=0.0", "q=0.000": refused; any other weight takes it.
        if (!parameter.starts_with("q=") && !parameter.starts_with("Q="))
            return true;
        const std::string_view weight = parameter.substr(2);
        // find_first_not_of finds a digit other than 0 only in a weight that is not zero: "0.5" is
        // taken and "0.000" refused. An empty weight after "q=" also comes out as false.
        return weight.find_first_not_of("0.") != std::string_view::npos;
    }
    return false;
}

bool Worth_Compressing(std::string_view content_type) {
    return content_type.starts_with("text/") || content_type.starts_with("application/json");
}

// The z_stream lives here, so that only this file includes zlib.h.
struct Gzip_Stream::State {
    z_stream Z{};
};

Gzip_Stream::Gzip_Stream() : state_(std::make_unique<State>()) {
    // Window bits 15+16 and memory level 8. When the set-up fails the constructor throws, so the
    // destructor never runs deflateEnd on a stream that never started.
    if (deflateInit2(&state_->Z, Fast_Level, Z_DEFLATED, Gzip_Window_Bits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("zlib cannot start a stream");
}

Gzip_Stream::~Gzip_Stream() {
    deflateEnd(&state_->Z);
}

namespace {

// Points zlib at the input and drains its output through a 32 KiB buffer. A call that fills the
// buffer may have more to give, so the loop repeats until a call leaves room. With Z_NO_FLUSH the
// output can be empty while zlib holds input back. With Z_FINISH the loop goes on until the
// trailer has been written.
std::string Deflate(z_stream& z, std::string_view text, int flush) {
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    char buffer[32768];
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        deflate(&z, flush);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
    return out;
}

} // namespace

std::string Gzip_Stream::Add(std::string_view text) {
    return Deflate(state_->Z, text, Z_NO_FLUSH);
}

std::string Gzip_Stream::Finish() {
    return Deflate(state_->Z, {}, Z_FINISH);
}

std::string Gzip(std::string_view text) {
    Gzip_Stream stream;
    std::string out = stream.Add(text);
    out += stream.Finish();
    return out;
}

} // namespace tazel
