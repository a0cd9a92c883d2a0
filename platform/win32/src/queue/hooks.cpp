// WH_GETMESSAGE hooks: per-thread chains, newest first, run by PeekMessageW and GetMessageW.
#include "queue/queue_internal.h"

#include <w32/error.h>
#include <w32/thread.h>
#include <w32/winuser.h>

namespace w32::detail {

namespace {

// Hook chain of the running hook procedure, for CallNextHookEx.
struct HookFrame {
    const std::vector<std::shared_ptr<Hook>>* chain;
    std::size_t index;
    HookFrame* previous;
};
thread_local HookFrame* t_hookFrame = nullptr;

LRESULT callChainFrom(const std::vector<std::shared_ptr<Hook>>& chain, std::size_t start, int code, WPARAM wParam,
                      LPARAM lParam)
{
    for (std::size_t i = start; i < chain.size(); ++i) {
        if (chain[i]->removed)
            continue;
        HookFrame frame{&chain, i, t_hookFrame};
        t_hookFrame = &frame;
        struct Restore {
            HookFrame* previous;
            ~Restore() { t_hookFrame = previous; }
        } restore{frame.previous};
        return chain[i]->proc(code, wParam, lParam);
    }
    return 0;
}

} // namespace

void runGetMessageHooks(DWORD threadId, WPARAM removal, MSG* msg)
{
    std::vector<std::shared_ptr<Hook>> chain;
    {
        QueueTable& table = queueTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.hooks.find(threadId);
        if (it == table.hooks.end())
            return;
        chain = it->second;
    }
    callChainFrom(chain, 0, HC_ACTION, removal, reinterpret_cast<LPARAM>(msg));
}

} // namespace w32::detail

using namespace w32::detail;

extern "C" HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId)
{
    if (idHook != WH_GETMESSAGE) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!lpfn) {
        SetLastError(ERROR_INVALID_FILTER_PROC);
        return nullptr;
    }
    if (dwThreadId == 0) {
        // Hooks on every thread of the desktop are not offered.
        SetLastError(hmod ? ERROR_NOT_SUPPORTED : ERROR_HOOK_NEEDS_HMOD);
        return nullptr;
    }
    GetCurrentThreadId(); // the calling thread counts as live from here on
    QueueTable& table = queueTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!table.liveThreads.count(dwThreadId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto hook = std::make_shared<Hook>();
    hook->handle = reinterpret_cast<HHOOK>(table.nextHook);
    table.nextHook += 2;
    hook->threadId = dwThreadId;
    hook->proc = lpfn;
    auto& chain = table.hooks[dwThreadId];
    chain.insert(chain.begin(), hook);
    table.hookThreads[reinterpret_cast<std::uintptr_t>(hook->handle)] = dwThreadId;
    return hook->handle;
}

extern "C" BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk)
{
    QueueTable& table = queueTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto owner = table.hookThreads.find(reinterpret_cast<std::uintptr_t>(hhk));
    if (owner == table.hookThreads.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    auto& chain = table.hooks[owner->second];
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if ((*it)->handle == hhk) {
            (*it)->removed = true;
            chain.erase(it);
            break;
        }
    }
    if (chain.empty())
        table.hooks.erase(owner->second);
    table.hookThreads.erase(owner);
    return TRUE;
}

extern "C" LRESULT WINAPI CallNextHookEx(HHOOK, int nCode, WPARAM wParam, LPARAM lParam)
{
    // The chain position comes from the hook procedure that is running, as on Windows.
    if (!t_hookFrame)
        return 0;
    return callChainFrom(*t_hookFrame->chain, t_hookFrame->index + 1, nCode, wParam, lParam);
}
