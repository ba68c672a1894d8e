#pragma once
// Owners of libcurl's handles: an easy handle and a header list, each released by its destructor.

#include <curl/curl.h>

#include <string>
#include <utility>

namespace transport {

class EasyHandle {
public:
    // A new easy handle; throws std::runtime_error when libcurl cannot make one.
    static EasyHandle create();

    EasyHandle(EasyHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    EasyHandle& operator=(EasyHandle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    ~EasyHandle();

    CURL* get() const { return handle_; }

private:
    explicit EasyHandle(CURL* handle) : handle_(handle) {}
    CURL* handle_;
};

class HeaderList {
public:
    HeaderList() = default;
    HeaderList(HeaderList&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}
    HeaderList& operator=(HeaderList&& other) noexcept
    {
        std::swap(list_, other.list_);
        return *this;
    }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList();

    // Throws std::bad_alloc when libcurl cannot add it.
    void append(const std::string& header);
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

} // namespace transport
