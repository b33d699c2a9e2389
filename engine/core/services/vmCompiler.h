#pragma once
// Compiler-specific annotations, empty where the compiler lacks them.

#if defined(__GNUC__) || defined(__clang__)
#define VM_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
// Thread-local storage in the static block every thread gets at its start. The default model in a module
// loaded at run time allocates a thread's block on that thread's first access: inside an audio block when a
// host starts a new audio thread. For a few small variables only (the static block's spare room is small).
#define VM_INITIAL_EXEC_TLS __attribute__((tls_model("initial-exec")))
#else
#define VM_PRINTF_FORMAT(formatIndex, firstArg)
#define VM_INITIAL_EXEC_TLS
#endif
