// Running one import in the worker process (private).
#pragma once

#include "foreign_formats.h"

namespace zyn::detail {

// Exit codes of the worker that say why it ended without an answer.
inline constexpr int kWorkerExitUsage = 64;
inline constexpr int kWorkerExitNoMemory = 65;
inline constexpr int kWorkerExitCallerGone = 66;

// Imports a file (`path`, UTF-8) or a buffer in the worker program that ships beside the
// library, and moves the result into `target` (a fresh empty model). A worker is started ahead of
// need, kept for further imports while it answers in full (up to a number of them), and
// replaced when it crashed, was cancelled or was retired. Stages and advances reach the indicator
// on this thread; IsCancel() is polled every few milliseconds and kills the worker at once.
// A worker that crashes, overflows its stack, exceeds its memory limit or answers nonsense
// gives cnv_Error with the reason in the report.
MbeConvResType ImportInWorker(MbModel& target, MbeModelExchangeFormat format, const std::string* path,
                              const char* data, std::size_t size, IConvertorProperty3D* props,
                              IProgressIndicator* indicator, ImportReport& report);

// Starts a worker now and, when `waitReady`, waits until it is set up, so that the next import
// need not wait for it; false with the reason when it cannot be.
bool StartImportWorker(std::string& why, bool waitReady = true);

// The worker program's path, found beside the library that holds this code (never through
// PATH); empty with `why` set when it is not there.
[[nodiscard]] std::string WorkerProgramPath(std::string& why);

// Stack of the worker's import thread for a memory limit (0: none), in bytes.
[[nodiscard]] std::size_t WorkerStackSize(std::uint64_t memoryLimit);

} // namespace zyn::detail
