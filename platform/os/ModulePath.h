#pragma once
// Locating the shared object (or program) that contains a given function.

#include <string>

// Full path of the loaded module that contains address; empty when it cannot be found.
std::string GetModulePath(const void* address);
