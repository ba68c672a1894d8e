/*
 * Gives "not a regular file" a category of its own and turns file errors into French text:
 * notRegularFile is checked first, then the table of std::errc conditions, and anything else falls
 * back to the system's number and message.
 */
#include "platform/file_errors.h"

namespace platform {

namespace {

class FileErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "kavo-file"; }
    std::string message(int) const override { return "not a regular file"; }
};

// A single category object, since error_code compares categories by address: every
// notRegularFile() value equals every other.
const FileErrorCategory category;

struct Described {
    std::errc condition;
    const char* text;
};

constexpr Described kDescribed[] = {
    {std::errc::no_space_on_device, "disque plein"},
    {std::errc::file_too_large, "taille de fichier maximale atteinte"},
    {std::errc::read_only_file_system, "support en lecture seule"},
    {std::errc::permission_denied, "accès refusé"},
    {std::errc::operation_not_permitted, "accès refusé"},
    {std::errc::no_such_file_or_directory, "fichier ou dossier introuvable"},
    {std::errc::not_a_directory, "fichier ou dossier introuvable"},
    {std::errc::file_exists, "un fichier existe déjà à cet emplacement"},
    {std::errc::io_error, "erreur d'entrée-sortie"},
    {std::errc::too_many_files_open, "trop de fichiers ouverts"},
};

} // namespace

std::error_code notRegularFile() { return {1, category}; }

std::string describeFileError(std::error_code error)
{
    if (error == notRegularFile())
        return "ce n'est pas un fichier ordinaire (lien, tube nommé, dossier ou périphérique)";
    for (const Described& described : kDescribed) {
        // Comparing with an errc goes through the category's equivalence, so EACCES from the
        // generic category matches permission_denied; the first matching row wins.
        if (error == described.condition)
            return described.text;
    }
    return "erreur système " + std::to_string(error.value()) + " (" + error.message() + ")";
}

} // namespace platform
