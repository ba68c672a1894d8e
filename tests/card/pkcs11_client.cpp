/*
 * Gives test tools a thin layer over a PKCS#11 module. Pkcs11Library loads the module and fetches
 * its function list, and Cryptoki keeps C_Initialize in effect for its lifetime. Slots are chosen
 * by token label or by uninitialised state. A Session then logs in, searches, reads attributes,
 * creates objects and signs. Template owns attribute bytes and lends CK_ATTRIBUTE views to
 * Session. Each checked return value goes through check, so failures become exceptions naming the
 * function and hex code.
 */
#include "tests/card/pkcs11_client.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace cardtest {

using namespace crypto::pkcs11;

void check(CK_RV rv, std::string_view function)
{
    if (rv == CKR_OK)
        return;
    char code[24];
    // 24 chars hold "0x", up to 16 hex digits of a 64-bit CK_ULONG and the NUL; rv 5 gives "0x5".
    std::snprintf(code, sizeof code, "0x%lx", rv);
    throw std::runtime_error(std::string(function) + " failed: " + code);
}

std::string trimmed(const unsigned char* field, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(field), size);
    // The view has length 2, so both blank and NUL are stripped. "abc  " keeps indices 0..2 and
    // becomes "abc". An all-blank field gives npos, which wraps to 0 after +1 and empties the
    // string.
    text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
    return text;
}

Pkcs11Library::Pkcs11Library(const std::string& path) : library_(platform::DynamicLibrary::open(path))
{
    if (!library_)
        throw std::runtime_error("cannot load " + path + ": " + platform::DynamicLibrary::lastError());
    const auto getFunctionList = library_.function<CK_C_GetFunctionList>("C_GetFunctionList");
    if (getFunctionList == nullptr)
        throw std::runtime_error(path + " has no C_GetFunctionList");
    const CK_RV rv = getFunctionList(&functions_);
    // A module returning CKR_OK with a null list is treated as CKR_GENERAL_ERROR, so api() never
    // dereferences null.
    check(rv == CKR_OK && functions_ == nullptr ? CKR_GENERAL_ERROR : rv, "C_GetFunctionList");
}

Cryptoki::Cryptoki(const Pkcs11Library& library) : api_(library.api())
{
    check(api_.C_Initialize(nullptr), "C_Initialize");
}

Cryptoki::~Cryptoki()
{
    // The result is ignored because a destructor must not throw.
    api_.C_Finalize(nullptr);
}

CK_SLOT_ID findTokenSlot(const CK_FUNCTION_LIST& api, std::string_view label)
{
    CK_ULONG count = 0;
    // The first call only counts present tokens, and the second fills the vector.
    check(api.C_GetSlotList(CK_TRUE, nullptr, &count), "C_GetSlotList");
    std::vector<CK_SLOT_ID> slots(count);
    check(api.C_GetSlotList(CK_TRUE, slots.data(), &count), "C_GetSlotList");
    // The second call rewrites count, which may be smaller than the first.
    slots.resize(count);
    for (const CK_SLOT_ID slot : slots) {
        CK_TOKEN_INFO info {};
        // A slot whose token info cannot be read is skipped, and the first matching label wins.
        if (api.C_GetTokenInfo(slot, &info) == CKR_OK && trimmed(info.label, sizeof info.label) == label)
            return slot;
    }
    throw std::runtime_error("no token labelled \"" + std::string(label) + "\"");
}

CK_SLOT_ID findBlankTokenSlot(const CK_FUNCTION_LIST& api)
{
    CK_ULONG count = 0;
    check(api.C_GetSlotList(CK_TRUE, nullptr, &count), "C_GetSlotList");
    std::vector<CK_SLOT_ID> slots(count);
    check(api.C_GetSlotList(CK_TRUE, slots.data(), &count), "C_GetSlotList");
    slots.resize(count);
    for (const CK_SLOT_ID slot : slots) {
        CK_TOKEN_INFO info {};
        if (api.C_GetTokenInfo(slot, &info) == CKR_OK && !(info.flags & CKF_TOKEN_INITIALIZED))
            return slot;
    }
    throw std::runtime_error("no blank token");
}

Template& Template::number(CK_ATTRIBUTE_TYPE type, CK_ULONG value)
{
    // Stored as the raw CK_ULONG bytes in host byte order.
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    values_.emplace_back(type, std::move(bytes));
    return *this;
}

Template& Template::flag(CK_ATTRIBUTE_TYPE type, bool value)
{
    values_.emplace_back(type, Bytes {value ? CK_TRUE : CK_FALSE});
    return *this;
}

Template& Template::text(CK_ATTRIBUTE_TYPE type, std::string_view value)
{
    values_.emplace_back(type, Bytes(value.begin(), value.end()));
    return *this;
}

Template& Template::bytes(CK_ATTRIBUTE_TYPE type, const Bytes& value)
{
    values_.emplace_back(type, value);
    return *this;
}

std::vector<CK_ATTRIBUTE> Template::attributes()
{
    std::vector<CK_ATTRIBUTE> attributes;
    for (auto& [type, value] : values_)
        attributes.push_back(CK_ATTRIBUTE {type, value.data(), value.size()});
    return attributes;
}

Session::Session(const CK_FUNCTION_LIST& api, CK_SLOT_ID slot, CK_FLAGS flags) : api_(api)
{
    check(api_.C_OpenSession(slot, flags, nullptr, nullptr, &handle_), "C_OpenSession");
}

Session::~Session()
{
    api_.C_CloseSession(handle_);
}

void Session::login(std::string_view pin, CK_USER_TYPE user)
{
    Bytes code(pin.begin(), pin.end());
    // C_Login takes a non-const pointer, hence the mutable copy.
    check(api_.C_Login(handle_, user, code.data(), code.size()), "C_Login");
}

std::vector<CK_OBJECT_HANDLE> Session::find(Template& search)
{
    auto attributes = search.attributes();
    check(api_.C_FindObjectsInit(handle_, attributes.data(), attributes.size()), "C_FindObjectsInit");
    std::vector<CK_OBJECT_HANDLE> found;
    CK_OBJECT_HANDLE batch[16];
    CK_ULONG count = 0;
    CK_RV rv = CKR_OK;
    // Collects batches of up to 16 until a call returns none or fails.
    while ((rv = api_.C_FindObjects(handle_, batch, std::size(batch), &count)) == CKR_OK && count > 0)
        found.insert(found.end(), batch, batch + count);
    // The search is finalised even after an error, and only then is the error reported.
    api_.C_FindObjectsFinal(handle_);
    check(rv, "C_FindObjects");
    return found;
}

Bytes Session::attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type)
{
    CK_ATTRIBUTE query {type, nullptr, 0};
    // A null pValue asks only for the length, which the second call fills.
    check(api_.C_GetAttributeValue(handle_, object, &query, 1), "C_GetAttributeValue");
    Bytes value(query.ulValueLen);
    query.pValue = value.data();
    check(api_.C_GetAttributeValue(handle_, object, &query, 1), "C_GetAttributeValue");
    value.resize(query.ulValueLen);
    return value;
}

CK_OBJECT_HANDLE Session::create(Template& object)
{
    auto attributes = object.attributes();
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    check(api_.C_CreateObject(handle_, attributes.data(), attributes.size(), &handle), "C_CreateObject");
    return handle;
}

Bytes Session::sign(CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE key, const Bytes& data)
{
    CK_MECHANISM how {mechanism, nullptr, 0};
    check(api_.C_SignInit(handle_, &how, key), "C_SignInit");
    // C_Sign takes a non-const pointer, so the input is copied.
    Bytes input = data;
    // A signature longer than 512 bytes makes C_Sign fail, and check turns that into an exception.
    Bytes signature(512);
    CK_ULONG length = signature.size();
    check(api_.C_Sign(handle_, input.data(), input.size(), signature.data(), &length), "C_Sign");
    signature.resize(length);
    return signature;
}

} // namespace cardtest
