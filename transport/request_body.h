#pragma once
// The request's text as libcurl sends it. libcurl may send a body again from its start: a connection
// retried, a server that refuses a request on HTTP/2 and takes it on HTTP/1.1, a 417 answer. The text is
// handed to libcurl whole, with its length (Content-Length, no chunks), so that libcurl itself posts it
// again: libcurl 7.88 rewinds a body it reads through a callback for a retried connection, but after
// HTTP/2's HTTP_1_1_REQUIRED on TLS 1.3 it sends the headers again without the body. The read callback
// stays the client's (reading without consuming) for a libcurl that would call it anyway.

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace transport {

class RequestBody {
public:
    // Replaces the text; the next read starts at its beginning.
    void set(std::string text)
    {
        text_ = std::move(text);
        offset_ = 0;
    }
    void rewind() { offset_ = 0; }
    const std::string& text() const { return text_; }

    // libcurl's read callback, with a RequestBody as its data: copies what follows the position.
    static std::size_t read(char* buffer, std::size_t size, std::size_t count, void* body);

private:
    std::string text_;
    std::size_t offset_ = 0;
};

} // namespace transport
