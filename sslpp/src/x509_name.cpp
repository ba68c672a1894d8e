/*
 * Walks a borrowed X509_NAME and its entries: entries by index, the text of the first entry with a
 * given NID, and a one-line rendering. Every result borrows from the certificate. A null name
 * behaves as a name with no entries.
 */
#include "sslpp/src/x509_name.h"

#include <stdexcept>
#include <vector>

namespace sslpp {

NameEntry NameEntry::borrow(const X509_NAME_ENTRY* entry)
{
    return NameEntry({const_cast<X509_NAME_ENTRY*>(entry), false});
}

Asn1Object NameEntry::object() const { return Asn1Object::borrow(X509_NAME_ENTRY_get_object(handle_.get())); }

Asn1String NameEntry::data() const { return Asn1String::borrow(X509_NAME_ENTRY_get_data(handle_.get())); }

Name Name::borrow(const X509_NAME* name) { return Name({const_cast<X509_NAME*>(name), false}); }

int Name::entryCount() const { return handle_ ? X509_NAME_entry_count(handle_.get()) : 0; }

NameEntry Name::entry(int index) const
{
    // The index is checked against entryCount, so on a null name every index throws.
    if (index < 0 || index >= entryCount())
        throw std::out_of_range("X509 name entry index out of range");
    return NameEntry::borrow(X509_NAME_get_entry(handle_.get(), index));
}

std::optional<std::string> Name::textByNid(int nid) const
{
    if (!handle_)
        return std::nullopt;
    // Called without a buffer, X509_NAME_get_text_by_NID returns the text's length, or -1 when no
    // entry has that NID. The second call copies the text into a buffer one byte longer, for the
    // terminating null. For example, "example.org" has length 11, so the buffer has 12 bytes.
    const int length = X509_NAME_get_text_by_NID(handle_.get(), nid, nullptr, 0);
    if (length < 0)
        return std::nullopt;
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    X509_NAME_get_text_by_NID(handle_.get(), nid, buffer.data(), static_cast<int>(buffer.size()));
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string Name::oneLine() const
{
    std::string text;
    for (int i = 0; i < entryCount(); ++i) {
        const NameEntry item = entry(i);
        if (i > 0)
            text += '+';
        text += item.object().shortName();
        text += '=';
        // The value's bytes are appended unconverted and unescaped, whatever string type the entry
        // is encoded in.
        text += item.data().bytes();
    }
    return text;
}

} // namespace sslpp
