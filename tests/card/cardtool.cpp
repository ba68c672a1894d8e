// cardtool: puts keys, certificates and data objects on a PKCS#11 token (SoftHSM2, opencryptoki's soft
// token) and lists what the token holds, through the module's function list only.
//
//   cardtool [--module FILE] --token LABEL --pin PIN COMMAND [OPTIONS]
//     init-token --so-pin PIN                            the first blank token, labelled LABEL, user PIN
//     add-key --label TEXT --id HEX --pem FILE           RSA key pair (private: sensitive, signs)
//     add-certificate --label TEXT --id HEX --der FILE   X.509 certificate, public token object
//     add-data --label TEXT --value-hex HEX [--application TEXT] [--private]
//     list                                               one line per object, after login
//     slot                                               the token's slot description

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "tests/card/pkcs11_client.h"

namespace {

using namespace crypto::pkcs11;
using cardtest::Bytes;

// The module loaded when --module is not given.
constexpr const char* defaultModule = "/usr/lib/softhsm/libsofthsm2.so";

// The parsed command line: the single bare word, each --name value pair, and each bare --name that
// takes no value.
struct Arguments {
    std::string command;
    std::map<std::string, std::string> options;
    std::set<std::string> switches;

    // Throws invalid_argument, so main prints the usage text and exits with 2.
    const std::string& option(const std::string& name) const
    {
        const auto found = options.find(name);
        if (found == options.end())
            throw std::invalid_argument("missing --" + name);
        return found->second;
    }
};

Arguments parseArguments(int argc, char** argv)
{
    // Only names in this set are value-less. Any other --name takes the next word as its value
    // even if that word starts with "--", so "--label --private" sets label to "--private".
    static const std::set<std::string> switchNames {"private"};
    Arguments parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A word not starting with "--" is the command; a second such word is refused.
        if (word.rfind("--", 0) != 0) {
            if (!parsed.command.empty())
                throw std::invalid_argument("unexpected argument " + word);
            parsed.command = word;
        } else if (switchNames.count(word.substr(2)) != 0) {
            parsed.switches.insert(word.substr(2));
        } else if (i + 1 < argc) {
            // A repeated option keeps its last value.
            parsed.options[word.substr(2)] = argv[++i];
        } else {
            throw std::invalid_argument(word + " needs a value");
        }
    }
    if (parsed.command.empty())
        throw std::invalid_argument("no command");
    return parsed;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // Read in binary mode, so PEM and DER bytes arrive unchanged.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes fromHex(const std::string& hex)
{
    // Odd lengths and non-hex characters are refused before conversion, so stoul only ever sees
    // two valid digits. "0A1b" gives bytes 0x0a and 0x1b, "0a1" is refused, and an empty string
    // gives no bytes.
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::invalid_argument("not an even run of hexadecimal digits: " + hex);
    Bytes bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string toHex(const Bytes& bytes)
{
    std::string hex;
    // Two digits plus the terminator snprintf writes.
    char pair[3];
    for (const unsigned char byte : bytes) {
        // Lowercase and zero-padded: byte 10 becomes "0a".
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// DER encoding of one part of a certificate, through an i2d_ function of OpenSSL.
template <typename T> Bytes encoded(const T* part, int (*i2d)(const T*, unsigned char**))
{
    // With a null output pointer, the i2d function allocates the buffer itself and points der at
    // it.
    unsigned char* der = nullptr;
    const int length = i2d(part, &der);
    if (length <= 0)
        throw std::runtime_error("cannot encode a certificate field");
    // The buffer is freed with OPENSSL_free after the copy, including when building the vector
    // throws.
    const std::unique_ptr<unsigned char, void (*)(void*)> owner(der, [](void* p) { OPENSSL_free(p); });
    return Bytes(der, der + length);
}

void addCertificate(cardtest::Session& session, const Arguments& args)
{
    const Bytes der = readFile(args.option("der"));
    // d2i_X509 advances the pointer it is given past the parsed bytes, so it gets a separate
    // cursor.
    const unsigned char* cursor = der.data();
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), &X509_free);
    if (!certificate)
        throw std::runtime_error(args.option("der") + " is not a DER certificate");
    cardtest::Template object;
    // The subject, issuer and serial number are stored as the DER encodings of the parsed
    // certificate's own fields, and the file's bytes are stored unchanged as the value.
    object.number(CKA_CLASS, CKO_CERTIFICATE)
        .number(CKA_CERTIFICATE_TYPE, CKC_X_509)
        .flag(CKA_TOKEN, true)
        .flag(CKA_PRIVATE, false)
        .text(CKA_LABEL, args.option("label"))
        .bytes(CKA_ID, fromHex(args.option("id")))
        .bytes(CKA_SUBJECT, encoded(X509_get_subject_name(certificate.get()), &i2d_X509_NAME))
        .bytes(CKA_ISSUER, encoded(X509_get_issuer_name(certificate.get()), &i2d_X509_NAME))
        .bytes(CKA_SERIAL_NUMBER, encoded(X509_get0_serialNumber(certificate.get()), &i2d_ASN1_INTEGER))
        .bytes(CKA_VALUE, der);
    session.create(object);
}

// One big-endian number of an OpenSSL RSA key.
Bytes keyNumber(const EVP_PKEY* key, const char* name)
{
    BIGNUM* number = nullptr;
    // The BIGNUM is allocated by OpenSSL here and freed after copying.
    if (EVP_PKEY_get_bn_param(key, name, &number) != 1)
        throw std::runtime_error(std::string("the key has no ") + name);
    // Minimal big-endian bytes with no leading zero: exponent 65537 gives 01 00 01.
    Bytes bytes(static_cast<std::size_t>(BN_num_bytes(number)));
    BN_bn2bin(number, bytes.data());
    BN_free(number);
    return bytes;
}

void addKey(cardtest::Session& session, const Arguments& args)
{
    const Bytes pem = readFile(args.option("pem"));
    const std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                        &BIO_free);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    // A readable key of any other type is refused with the same message as an unreadable one.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        throw std::runtime_error(args.option("pem") + " is not an RSA private key");
    // The same ID is stored on the private and the public object, pairing them on the token.
    const Bytes id = fromHex(args.option("id"));
    const Bytes modulus = keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_N);
    const Bytes exponent = keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_E);
    cardtest::Template privateKey;
    // The private key is hidden until login, marked sensitive and allowed to sign. It is given all
    // CRT components, not just the private exponent.
    privateKey.number(CKA_CLASS, CKO_PRIVATE_KEY)
        .number(CKA_KEY_TYPE, CKK_RSA)
        .flag(CKA_TOKEN, true)
        .flag(CKA_PRIVATE, true)
        .flag(CKA_SENSITIVE, true)
        .flag(CKA_SIGN, true)
        .text(CKA_LABEL, args.option("label"))
        .bytes(CKA_ID, id)
        .bytes(CKA_MODULUS, modulus)
        .bytes(CKA_PUBLIC_EXPONENT, exponent)
        .bytes(CKA_PRIVATE_EXPONENT, keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_D))
        .bytes(CKA_PRIME_1, keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1))
        .bytes(CKA_PRIME_2, keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2))
        .bytes(CKA_EXPONENT_1, keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1))
        .bytes(CKA_EXPONENT_2, keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2))
        .bytes(CKA_COEFFICIENT, keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1));
    session.create(privateKey);
    cardtest::Template publicKey;
    // The public half has the same label, ID, modulus and exponent, is readable without login and
    // may verify.
    publicKey.number(CKA_CLASS, CKO_PUBLIC_KEY)
        .number(CKA_KEY_TYPE, CKK_RSA)
        .flag(CKA_TOKEN, true)
        .flag(CKA_PRIVATE, false)
        .flag(CKA_VERIFY, true)
        .text(CKA_LABEL, args.option("label"))
        .bytes(CKA_ID, id)
        .bytes(CKA_MODULUS, modulus)
        .bytes(CKA_PUBLIC_EXPONENT, exponent);
    session.create(publicKey);
}

// C_InitToken with the SO PIN and the label, then the user PIN set by the security officer.
void initToken(const CK_FUNCTION_LIST& api, const Arguments& args)
{
    // Takes the first slot whose token is still blank, so this works before any token carries the
    // requested label.
    const CK_SLOT_ID slot = cardtest::findBlankTokenSlot(api);
    Bytes soPin(args.option("so-pin").begin(), args.option("so-pin").end());
    // PKCS#11 token labels are 32 bytes, padded with spaces and without a terminator; a longer
    // name is cut to its first 32 bytes.
    Bytes label(32, ' ');
    const std::string& name = args.option("token");
    std::copy_n(name.begin(), std::min(name.size(), label.size()), label.begin());
    cardtest::check(api.C_InitToken(slot, soPin.data(), soPin.size(), label.data()), "C_InitToken");
    // A read-write session is required for the security officer to set the user PIN.
    cardtest::Session session(api, slot, CKF_SERIAL_SESSION | CKF_RW_SESSION);
    session.login(args.option("so-pin"), CKU_SO);
    Bytes pin(args.option("pin").begin(), args.option("pin").end());
    cardtest::check(api.C_InitPIN(session.handle(), pin.data(), pin.size()), "C_InitPIN");
    // Logs the security officer out so that no SO login remains.
    cardtest::check(api.C_Logout(session.handle()), "C_Logout");
}

void addData(cardtest::Session& session, const Arguments& args)
{
    cardtest::Template object;
    object.number(CKA_CLASS, CKO_DATA)
        .flag(CKA_TOKEN, true)
        .flag(CKA_PRIVATE, args.switches.count("private") != 0)
        .text(CKA_LABEL, args.option("label"))
        .text(CKA_APPLICATION, args.options.count("application") ? args.option("application") : "CPS")
        .bytes(CKA_VALUE, fromHex(args.option("value-hex")));
    session.create(object);
}

std::string className(CK_OBJECT_CLASS objectClass)
{
    switch (objectClass) {
    case CKO_DATA:
        return "data";
    case CKO_CERTIFICATE:
        return "certificate";
    case CKO_PUBLIC_KEY:
        return "public_key";
    case CKO_PRIVATE_KEY:
        return "private_key";
    default:
        // An unlisted class prints its number, so a value of 5 prints "class_5".
        return "class_" + std::to_string(objectClass);
    }
}

// One line per object: class private=0|1 label="..." id=HEX [value=HEX]
void listObjects(cardtest::Session& session)
{
    cardtest::Template everything;
    // An empty template matches every object the session can see; run logs in first, so private
    // objects are listed too.
    for (const CK_OBJECT_HANDLE object : session.find(everything)) {
        const Bytes classBytes = session.attribute(object, CKA_CLASS);
        CK_OBJECT_CLASS objectClass = 0;
        // CKA_CLASS must be exactly one CK_OBJECT_CLASS wide. The memcpy avoids relying on the
        // byte buffer's alignment.
        if (classBytes.size() != sizeof objectClass)
            throw std::runtime_error("CKA_CLASS of unexpected size");
        std::memcpy(&objectClass, classBytes.data(), sizeof objectClass);
        const Bytes label = session.attribute(object, CKA_LABEL);
        // CKA_PRIVATE is a single CK_BBOOL byte, printed as 0 or 1. If the attribute comes back
        // empty, .at throws out_of_range, and main reports it with exit code 1.
        std::cout << className(objectClass) << " private=" << int(session.attribute(object, CKA_PRIVATE).at(0))
                  << " label=\"" << std::string(label.begin(), label.end()) << "\"";
        // Data objects show their value; all other classes show their ID.
        if (objectClass == CKO_DATA)
            std::cout << " value=" << toHex(session.attribute(object, CKA_VALUE));
        else
            std::cout << " id=" << toHex(session.attribute(object, CKA_ID));
        std::cout << '\n';
    }
}

void printSlotDescription(const CK_FUNCTION_LIST& api, CK_SLOT_ID slot)
{
    CK_SLOT_INFO info {};
    cardtest::check(api.C_GetSlotInfo(slot, &info), "C_GetSlotInfo");
    // The description is a fixed-size field without a terminator, so its size is passed along with
    // it.
    std::cout << cardtest::trimmed(info.slotDescription, sizeof info.slotDescription) << '\n';
}

void run(const Arguments& args)
{
    // The module is loaded and initialised for every command and stays so until run returns.
    const cardtest::Pkcs11Library library(args.options.count("module") ? args.option("module") : defaultModule);
    const cardtest::Cryptoki cryptoki(library);
    // init-token needs neither a labelled token nor a user login, so it is handled before the slot
    // search.
    if (args.command == "init-token") {
        initToken(cryptoki.api(), args);
        return;
    }
    // Fails here when no token carries the given label.
    const CK_SLOT_ID slot = cardtest::findTokenSlot(cryptoki.api(), args.option("token"));
    if (args.command == "slot") {
        printSlotDescription(cryptoki.api(), slot);
        return;
    }
    // The remaining commands need a read-write session with the user logged in. An unknown command
    // still opens the session and logs in before it is refused.
    cardtest::Session session(cryptoki.api(), slot, CKF_SERIAL_SESSION | CKF_RW_SESSION);
    session.login(args.option("pin"));
    if (args.command == "add-certificate")
        addCertificate(session, args);
    else if (args.command == "add-key")
        addKey(session, args);
    else if (args.command == "add-data")
        addData(session, args);
    else if (args.command == "list")
        listObjects(session);
    else
        throw std::invalid_argument("unknown command " + args.command);
}

} // namespace

// Exit code 0 means success, 2 means bad usage (including bad hex and missing options), and 1
// means any other failure. The invalid_argument handler must come first, because that type also
// derives from std::exception.
int main(int argc, char** argv)
{
    try {
        run(parseArguments(argc, argv));
        return 0;
    } catch (const std::invalid_argument& error) {
        std::cerr << "cardtool: " << error.what() << "\n"
                  << "usage: cardtool [--module FILE] --token LABEL --pin PIN "
                     "init-token|add-key|add-certificate|add-data|list|slot [OPTIONS]\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "cardtool: " << error.what() << '\n';
        return 1;
    }
}
