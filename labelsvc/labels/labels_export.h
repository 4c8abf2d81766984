// How the library marks its C entry points for export: a DLL's export table on Windows,
// default visibility (the rest is hidden) for the shared object elsewhere.
#pragma once

#ifdef _WIN32
#define LABELS_EXPORT extern "C" __declspec(dllexport)
#else
#define LABELS_EXPORT extern "C" __attribute__((visibility("default")))
#endif
