#include "fraktal/test_hook.h"

#include <cstring>

#include "fraktal/fraktal.h"
#include "fraktal/kernels/dispatch.h"

bool SelectKernel(const char* name, std::string& error) {
  if (std::strcmp(name, "plain") == 0) {
    PlainLoop = true;
    return true;
  }
  std::string names;
  for (Kernel k : kEveryKernel) {
    if (std::strcmp(name, KernelName(k)) == 0) {
      if (!KernelRuns(k)) {
        error = std::string("FRAKTAL_KERNEL=") + name + ": this processor (or this build) cannot run it";
        return false;
      }
      RenderKernel = k;
      return true;
    }
    names += std::string(KernelName(k)) + ", ";
  }
  error = std::string("FRAKTAL_KERNEL=") + name + ": not one of " + names + "plain";
  return false;
}
