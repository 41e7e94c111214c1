/*
 * Turns an error number into the Italian wording of the error box. The constructor stores any
 * number and detail unchecked; message() asks text() for the wording on each call, fills the
 * template with it and adds the detail last, when there is one.
 */
#include "rules/runtimeerror.h"

namespace {
// The error box's message, character for character: %1 is the error's number, %2 its text.
constexpr char16_t errorMessage[] = u"Errore di run-time '%1':\n\n%2";

constexpr char16_t overflowError[] = u"Overflow";
constexpr char16_t typeMismatchError[] = u"Tipo non corrispondente";
constexpr char16_t libraryLoadError[] = u"Errore durante il caricamento della DLL";
constexpr char16_t fileNotFoundError[] = u"Impossibile trovare il file";
constexpr char16_t diskFullError[] = u"Disco pieno";
constexpr char16_t permissionDeniedError[] = u"Autorizzazione negata";
constexpr char16_t pathFileAccessError[] = u"Errore di accesso al percorso/file";
constexpr char16_t otherError[] = u"Errore definito dall'applicazione o dall'oggetto";
} // namespace

RuntimeError::RuntimeError(int number, QString detail)
    : m_number(number), m_detail(std::move(detail))
{ }

QString RuntimeError::text() const
{
    switch (m_number) {
    case Overflow:
        return QString::fromUtf16(overflowError);
    case TypeMismatch:
        return QString::fromUtf16(typeMismatchError);
    case FileNotFoundLibrary:
        return QString::fromUtf16(libraryLoadError);
    case FileNotFound:
        return QString::fromUtf16(fileNotFoundError);
    case DiskFull:
        return QString::fromUtf16(diskFullError);
    case PermissionDenied:
        return QString::fromUtf16(permissionDeniedError);
    case PathFileAccess:
        return QString::fromUtf16(pathFileAccessError);
    // Internal (51) has no case of its own and lands here, with any number outside the enum.
    default:
        return QString::fromUtf16(otherError);
    }
}

QString RuntimeError::message() const
{
    // Each arg() fills the lowest marker left, so the number must come first: 6 gives '6' in the
    // heading and "Overflow" below it.
    QString message = QString::fromUtf16(errorMessage).arg(m_number).arg(text());
    // Joined on after both arg() calls, so a path containing %1 or %2 is shown unchanged.
    if (!m_detail.isEmpty())
        message += QStringLiteral("\n\n") + m_detail;
    return message;
}
