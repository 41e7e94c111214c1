#pragma once

#include <cerrno>

// Makes a system call again for as long as a signal interrupts it; its result otherwise.
template<typename Call>
auto retried(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}
