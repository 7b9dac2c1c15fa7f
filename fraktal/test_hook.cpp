#include "fraktal/test_hook.h"

#include <cstring>

#include "fraktal/fraktal.h"
#include "fraktal/kernels/dispatch.h"

bool SelectKernel(const char* name, std::string& error) {
  if (std::strcmp(name, "plain") == 0) {
    PlainLoop = true;
    return true;
  }
  // "auto", then the kernels' names in the table's order.
  std::string names = "auto, ";
  if (std::strcmp(name, "auto") == 0) {
    RenderKernel = Kernel::kAuto;
    return true;
  }
  for (const KernelRow& row : kKernelTable) {
    if (std::strcmp(name, row.name) == 0) {
      if (!KernelRuns(row.kernel)) {
        error = std::string("FRAKTAL_KERNEL=") + name + ": this processor (or this build) cannot run it (it needs " +
                row.needs + ")";
        return false;
      }
      RenderKernel = row.kernel;
      return true;
    }
    names += std::string(row.name) + ", ";
  }
  error = std::string("FRAKTAL_KERNEL=") + name + ": not one of " + names + "plain";
  return false;
}
