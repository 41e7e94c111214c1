#pragma once

#include <dlfcn.h>

#include <optional>

// A system library opened by its file name when the game first needs it, and its functions
// looked up by name: a machine without it, or with a version that lacks one of them, does
// without it.
class LoadedLibrary
{
public:
    explicit LoadedLibrary(const char *file) : m_handle(::dlopen(file, RTLD_NOW | RTLD_LOCAL)) { }

    // Sets pointer to the library's function of that name; false, and a null pointer, when the
    // library or the function is missing.
    template<typename Function>
    bool find(Function *&pointer, const char *name) const
    {
        pointer = m_handle ? reinterpret_cast<Function *>(::dlsym(m_handle, name)) : nullptr;
        return pointer != nullptr;
    }

private:
    void *m_handle;
};

// The table of a library's functions, filled by fill the first time it is asked for; null
// when fill finds any of them missing, then and ever after.
template<typename Functions>
const Functions *loadFunctions(const char *file,
                               bool (*fill)(const LoadedLibrary &library, Functions &functions))
{
    static const std::optional<Functions> loaded = [&]() -> std::optional<Functions> {
        Functions functions;
        if (fill(LoadedLibrary(file), functions))
            return functions;
        return std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}
