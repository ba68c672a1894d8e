#pragma once
// A small PKCS#11 client for test tools: loads a module, opens sessions, searches, reads, creates and
// signs. Every failure is a std::runtime_error naming the function and its return value.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/pkcs11_types.h"
#include "platform/dynamic_library.h"

namespace cardtest {

namespace p11 = crypto::pkcs11;
using Bytes = std::vector<unsigned char>;

// Throws "<function> failed: 0x<rv>" when rv is not CKR_OK.
void check(p11::CK_RV rv, std::string_view function);

// Text of a blank-padded Cryptoki field without its trailing blanks.
std::string trimmed(const unsigned char* field, std::size_t size);

// A module loaded from its file and reached through C_GetFunctionList; unloaded on destruction.
class Pkcs11Library {
public:
    explicit Pkcs11Library(const std::string& path);

    const p11::CK_FUNCTION_LIST& api() const
    {
        return *functions_;
    }

private:
    platform::DynamicLibrary library_;
    p11::CK_FUNCTION_LIST* functions_ = nullptr;
};

// C_Initialize for the object's lifetime, C_Finalize at its end.
class Cryptoki {
public:
    explicit Cryptoki(const Pkcs11Library& library);
    Cryptoki(const Cryptoki&) = delete;
    Cryptoki& operator=(const Cryptoki&) = delete;
    ~Cryptoki();

    const p11::CK_FUNCTION_LIST& api() const
    {
        return api_;
    }

private:
    const p11::CK_FUNCTION_LIST& api_;
};

// The slot whose token label, without trailing blanks, is label.
p11::CK_SLOT_ID findTokenSlot(const p11::CK_FUNCTION_LIST& api, std::string_view label);
// The first slot holding a token not yet initialised.
p11::CK_SLOT_ID findBlankTokenSlot(const p11::CK_FUNCTION_LIST& api);

// An attribute template that owns its values.
class Template {
public:
    Template& number(p11::CK_ATTRIBUTE_TYPE type, p11::CK_ULONG value);
    Template& flag(p11::CK_ATTRIBUTE_TYPE type, bool value);
    Template& text(p11::CK_ATTRIBUTE_TYPE type, std::string_view value);
    Template& bytes(p11::CK_ATTRIBUTE_TYPE type, const Bytes& value);

    // Attributes pointing into this object; valid until the next add.
    std::vector<p11::CK_ATTRIBUTE> attributes();

private:
    std::vector<std::pair<p11::CK_ATTRIBUTE_TYPE, Bytes>> values_;
};

class Session {
public:
    Session(const p11::CK_FUNCTION_LIST& api, p11::CK_SLOT_ID slot, p11::CK_FLAGS flags);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    p11::CK_SESSION_HANDLE handle() const
    {
        return handle_;
    }
    void login(std::string_view pin, p11::CK_USER_TYPE user = p11::CKU_USER);
    std::vector<p11::CK_OBJECT_HANDLE> find(Template& search);
    Bytes attribute(p11::CK_OBJECT_HANDLE object, p11::CK_ATTRIBUTE_TYPE type);
    p11::CK_OBJECT_HANDLE create(Template& object);
    Bytes sign(p11::CK_MECHANISM_TYPE mechanism, p11::CK_OBJECT_HANDLE key, const Bytes& data);

private:
    const p11::CK_FUNCTION_LIST& api_;
    p11::CK_SESSION_HANDLE handle_ = 0;
};

} // namespace cardtest
