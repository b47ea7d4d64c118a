#pragma once
// Compiler hints, one definition for every unit (GCC/Clang and MSVC).
//
//   HALVEX_COLD          rarely taken, kept out of line (error reporting)
//   HALVEX_NOINLINE      kept out of line
//   HALVEX_FORCEINLINE   always inlined (per-row walks)
//   HALVEX_LIKELY(x)     branch hint

#if defined(_MSC_VER) && !defined(__clang__)
#define HALVEX_COLD __declspec(noinline)
#define HALVEX_NOINLINE __declspec(noinline)
#define HALVEX_FORCEINLINE __forceinline
#define HALVEX_LIKELY(x) (x)
#elif defined(__GNUC__) || defined(__clang__)
#define HALVEX_COLD __attribute__((cold, noinline))
#define HALVEX_NOINLINE __attribute__((noinline))
#define HALVEX_FORCEINLINE inline __attribute__((always_inline))
#define HALVEX_LIKELY(x) __builtin_expect(!!(x), 1)
#else
#define HALVEX_COLD
#define HALVEX_NOINLINE
#define HALVEX_FORCEINLINE inline
#define HALVEX_LIKELY(x) (x)
#endif
