// Host calls end in the control's slots: nothing they throw may reach the automation layer.
#pragma once

#include "services/vlog.h"

#include <QString>

#include <exception>
#include <utility>

namespace Ax {

// Runs `work`, logging what it throws; `fallback` is the answer then.
template <class R, class F>
R guarded(const char* function, R fallback, F&& work) noexcept
{
    try {
        return std::forward<F>(work)();
    } catch (const std::exception& e) {
        vlog::getLogger(__FILE__, __LINE__, function).error(QString::fromUtf8(e.what()));
    } catch (...) {
        vlog::getLogger(__FILE__, __LINE__, function).error(QStringLiteral("unknown exception"));
    }
    return fallback;
}

template <class F>
void guarded(const char* function, F&& work) noexcept
{
    try {
        std::forward<F>(work)();
    } catch (const std::exception& e) {
        vlog::getLogger(__FILE__, __LINE__, function).error(QString::fromUtf8(e.what()));
    } catch (...) {
        vlog::getLogger(__FILE__, __LINE__, function).error(QStringLiteral("unknown exception"));
    }
}

} // namespace Ax
