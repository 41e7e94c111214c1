#include "platform/realplatform.h"

#include "platform/winapi_win.h"

namespace {

QString windowsDirectoryText()
{
    // From the ANSI code page, as the record store hands texts to the system in it too.
    const std::string directory = windowsDirectory();
    return QString::fromLocal8Bit(directory.data(), qsizetype(directory.size()));
}

} // namespace

QString systemRecordDirectory()
{
    const std::wstring shared = sharedDataFolder();
    if (shared.empty())
        return windowsDirectoryText();
    const std::wstring folder = shared + L"\\Contarella";
    // Whatever happened, the path is the answer: if the folder could not be made, the record
    // files cannot be made either, and that error names the path and the reason.
    makeSharedFolder(folder);
    return QString::fromStdWString(folder);
}

QString systemFormerRecordDirectory()
{
    return windowsDirectoryText();
}
