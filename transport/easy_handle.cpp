/*
 * Creates and frees libcurl easy handles and grows header lists, turning libcurl's null results
 * into exceptions.
 */
#include "transport/easy_handle.h"

#include "transport/curl_calls.h"

#include <new>
#include <stdexcept>

namespace transport {

EasyHandle EasyHandle::create()
{
    CURL* handle = curl().easyInit();
    if (!handle)
        throw std::runtime_error("curl_easy_init failed");
    return EasyHandle(handle);
}

EasyHandle::~EasyHandle()
{
    if (handle_)
        curl_easy_cleanup(handle_);
}

HeaderList::~HeaderList() { curl_slist_free_all(list_); }

void HeaderList::append(const std::string& header)
{
    curl_slist* longer = curl().appendHeader(list_, header.c_str());
    if (!longer)
        throw std::bad_alloc();
    // list_ is replaced only on success, so after a throw the destructor still frees the old list.
    list_ = longer;
}

} // namespace transport
