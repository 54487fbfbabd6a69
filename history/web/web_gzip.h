// gzip for the answers: level 1, which keeps up with the network where a slower level would
// hold an answer for seconds, and a stream form for answers made a piece at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tazel {

// Whether an Accept-Encoding header takes gzip ("gzip", "gzip;q=0.5"; not "gzip;q=0").
bool Accepts_Gzip(std::string_view accept_encoding);

// Whether answers of this type shrink when compressed: text, JSON and scripts.
bool Worth_Compressing(std::string_view content_type);

std::string Gzip(std::string_view text);

class Gzip_Stream {
public:
    Gzip_Stream();
    ~Gzip_Stream();
    Gzip_Stream(const Gzip_Stream&) = delete;
    Gzip_Stream& operator=(const Gzip_Stream&) = delete;

    // What the compressor gives out for `text`; often nothing until enough has come.
    std::string Add(std::string_view text);
    // The rest, with the gzip trailer.
    std::string Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tazel
