#pragma once

#include "platform/platformtexts.h"

#include <cwctype>
#include <string>

#include <windows.h>

// The system's own words for an error code, in the user's language, without the line break
// they end with; a code the system has no words for is named by its number.
inline std::wstring systemReason(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length
            = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                     | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring reason = length ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    const auto blank = [](wchar_t c) { return std::iswspace(c) != 0; };
    while (!reason.empty() && blank(reason.back()))
        reason.pop_back();
    while (!reason.empty() && blank(reason.front()))
        reason.erase(0, 1);
    return reason.empty() ? PlatformTexts::unknownSystemError + std::to_wstring(code) : reason;
}
