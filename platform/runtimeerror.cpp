/*
 * Turns an error number and an optional detail into the message to show. text() picks the wording
 * for the number, and message() puts both into a template and adds the detail below.
 */
#include "platform/runtimeerror.h"

#include "platform/platformtexts.h"

RuntimeError::RuntimeError(int number, QString detail)
    : m_number(number), m_detail(std::move(detail))
{ }

QString RuntimeError::text() const
{
    switch (m_number) {
    case Overflow:
        return QString::fromUtf16(PlatformTexts::overflowError);
    case TypeMismatch:
        return QString::fromUtf16(PlatformTexts::typeMismatchError);
    case FileNotFoundLibrary:
        return QString::fromUtf16(PlatformTexts::libraryLoadError);
    case FileNotFound:
        return QString::fromUtf16(PlatformTexts::fileNotFoundError);
    case DiskFull:
        return QString::fromUtf16(PlatformTexts::diskFullError);
    case PermissionDenied:
        return QString::fromUtf16(PlatformTexts::permissionDeniedError);
    case PathFileAccess:
        return QString::fromUtf16(PlatformTexts::pathFileAccessError);
    // A number without wording of its own still gets a message, and message() shows the number
    // beside it.
    default:
        return QString::fromUtf16(PlatformTexts::otherError);
    }
}

QString RuntimeError::message() const
{
    QString message = QString::fromUtf16(PlatformTexts::errorMessage).arg(m_number).arg(text());
    // Appended after the arg() calls, so that a "%1" in a path is not taken for a placeholder.
    if (!m_detail.isEmpty())
        message += QStringLiteral("\n\n") + m_detail;
    return message;
}
