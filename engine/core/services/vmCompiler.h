#pragma once
// Compiler-specific annotations, empty where the compiler lacks them.

#if defined(__GNUC__) || defined(__clang__)
#define VM_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define VM_PRINTF_FORMAT(formatIndex, firstArg)
#endif
