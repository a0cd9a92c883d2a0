#pragma once

// Symbols of lyrix keep default visibility so that typeid, dynamic_cast and
// member-function pointers compare equal across the shared libraries.
#if defined(__GNUC__)
#define LYR_API __attribute__((visibility("default")))
#else
#define LYR_API
#endif
