#include "platform/runtimeerror.h"

RuntimeError::RuntimeError(int number, QString detail)
    : m_number(number), m_detail(std::move(detail))
{ }

QString RuntimeError::text() const
{
    switch (m_number) {
    case Overflow:
        return QStringLiteral("Overflow");
    case TypeMismatch:
        return QStringLiteral("Tipo non corrispondente");
    case FileNotFoundLibrary:
        return QStringLiteral("Errore durante il caricamento della DLL");
    case FileNotFound:
        return QStringLiteral("Impossibile trovare il file");
    case DiskFull:
        return QStringLiteral("Disco pieno");
    case PermissionDenied:
        return QStringLiteral("Autorizzazione negata");
    case PathFileAccess:
        return QStringLiteral("Errore di accesso al percorso/file");
    default:
        return QStringLiteral("Errore definito dall'applicazione o dall'oggetto");
    }
}

QString RuntimeError::message() const
{
    QString message = QStringLiteral("Errore di run-time '%1':\n\n%2").arg(m_number).arg(text());
    if (!m_detail.isEmpty())
        message += QStringLiteral("\n\n") + m_detail;
    return message;
}
