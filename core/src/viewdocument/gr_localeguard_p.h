#pragma once

// Holds the C library's character-type locale at the user's default while any document exists.
// One count for all documents: the first sets it, the last puts back what the first found,
// whatever order documents close in.

class GrLocaleGuard
{
public:
    GrLocaleGuard();
    ~GrLocaleGuard();
    GrLocaleGuard(const GrLocaleGuard&) = delete;
    GrLocaleGuard& operator=(const GrLocaleGuard&) = delete;

    // How many guards exist now.
    [[nodiscard]] static int count();
};
