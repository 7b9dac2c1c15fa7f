#include "pc/memory.h"

#include "pc/graph/graph_internal.h"

namespace pc {

Memory* currentMemory = nullptr;

Memory::Memory() : graph_(std::make_unique<graph::detail::State>()) { currentMemory = this; }

Memory::~Memory() {
  if (currentMemory == this) currentMemory = nullptr;
}

}  // namespace pc
