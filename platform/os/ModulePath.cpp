/*
 * Asks the system's loader which module is mapped at the address.
 */
#include "platform/os/ModulePath.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

std::string GetModulePath(const void* address)
{
#ifdef _WIN32
    HMODULE module = nullptr;
    // With the unchanged-refcount flag, no FreeLibrary is owed for this handle.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return std::string();
    // Zeroed, so a failed name lookup yields an empty string.
    char path[1024] = {};
    GetModuleFileNameA(module, path, sizeof(path));
    return path;
#else
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    return info.dli_fname;
#endif
}
