#pragma once

// Works: the small jobs a component contributes to a frame. A work may name others that
// must finish before it runs; those references are weak, and ones that expired or belong
// to another frame are ignored.

#include "corelib/lyr_export.h"

#include <memory>
#include <vector>

namespace LYR {

class LyrixWorkPrivate;

class LYR_API LyrixWork
{
public:
    LyrixWork();
    virtual ~LyrixWork();
    LyrixWork(const LyrixWork&) = delete;
    LyrixWork& operator=(const LyrixWork&) = delete;

    // Runs on a pool thread.
    virtual void Run() = 0;

    void AddDependency(const std::weak_ptr<LyrixWork>& dependency);
    // Drops every dependency whose work still exists; the argument is not consulted, and
    // entries of works that are gone stay.
    void RemoveDependency(const std::weak_ptr<LyrixWork>& dependency);
    [[nodiscard]] std::vector<std::weak_ptr<LyrixWork>> GetDependencies() const;
    // Whether the list has any entry (live or not), without copying it.
    [[nodiscard]] bool HasDependencies() const;

    [[nodiscard]] LyrixWorkPrivate& lyr_d() { return *m_d; }

private:
    std::unique_ptr<LyrixWorkPrivate> m_d;
};

} // namespace LYR
