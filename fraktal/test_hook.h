// The test hook FRAKTAL_KERNEL: which kernel computes the counts.
#pragma once
#include <string>

// One of the kernels' names (KernelName: auto, avx512, avx2, generic,
// generic-wide, extended) or "plain" for the plain loop. Sets RenderKernel
// and PlainLoop; false with a message for a name it does not know or a
// kernel this processor (or build) cannot run.
bool SelectKernel(const char* name, std::string& error);
