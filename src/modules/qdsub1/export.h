// Marks the functions the services module offers to the launcher and the
// other modules; everything else in the library stays hidden.
#pragma once

#if defined(_WIN32)
#define QDSUB1_EXPORT __declspec(dllexport)
#else
#define QDSUB1_EXPORT __attribute__((visibility("default")))
#endif
