#pragma once

// The checks of the Win32 core tests: one line per check, and the closing count.

#include <cstdio>
#include <string>

namespace WinChecks {

inline int passed = 0;
inline int failed = 0;

inline void check(const std::string &name, bool ok, const std::string &detail = std::string())
{
    if (ok) {
        ++passed;
        std::printf("PASS: %s\n", name.c_str());
    } else {
        ++failed;
        std::printf("FAIL: %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
}

// Prints "N passed, M failed" and gives the exit status: 1 when a check failed.
inline int summary()
{
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

// For messages only: the system's texts may hold letters the console cannot show.
inline std::string ascii(const std::wstring &text)
{
    std::string result;
    for (wchar_t c : text)
        result += c >= 32 && c < 127 ? char(c) : '?';
    return result;
}

} // namespace WinChecks
