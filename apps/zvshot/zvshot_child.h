#pragma once

// Runs the pipeline in a forked child and brings its report back, so that one process can draw
// more than once (the pipeline's application lives once per process) and a crash of the
// drawing ends only the child. Call it while the calling process runs a single thread.

#include "zvshot_pipeline.h"

namespace zvshot {

// The child's report, with its peak memory in `peakKb`; a child that dies gives an error.
[[nodiscard]] ShotReport RunShotInChild(const ShotOptions& options, long* peakKb = nullptr);

} // namespace zvshot
