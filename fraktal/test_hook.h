// The test hook FRAKTAL_KERNEL: which kernel computes the counts.
#pragma once
#include <string>

// "auto", a kernel's name (a row of fraktal/kernels/table.h) or "plain" for
// the plain loop. Sets RenderKernel and PlainLoop; false with a message for
// a name it does not know (listing those it knows) or a kernel this
// processor (or build) cannot run.
bool SelectKernel(const char* name, std::string& error);
