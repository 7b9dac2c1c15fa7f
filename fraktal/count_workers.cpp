#include "fraktal/count_workers.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

#include "fraktal/kernels/dispatch.h"

namespace {

// The cores this process may run on, the calling thread's own last: where
// the workers start, one each (none on a web page, which has no affinity).
std::vector<int> StartCores() {
  std::vector<int> cores;
#ifndef __EMSCRIPTEN__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
  const int own = sched_getcpu();
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set) && c != own) cores.push_back(c);
  if (own >= 0 && CPU_ISSET(own, &set)) cores.push_back(own);
#endif
  return cores;
}

// Moves the calling thread to the core, then lets it run anywhere it could
// before. A new thread starts on its creator's core, and the scheduler may
// leave the two sharing it for tens of milliseconds (seen with two cores:
// a third of the run).
void StartOn(int core) {
#ifndef __EMSCRIPTEN__
  cpu_set_t allowed, one;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  if (sched_setaffinity(0, sizeof one, &one) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
#else
  (void)core;
#endif
}

std::vector<Extended> RowPoints(const ScanGrid& grid) {
  std::vector<Extended> cy;
  for (int q = 0; q < 768; q += grid.rowStep) cy.push_back(PointY(grid.view, q));
  return cy;
}

}  // namespace

ScanRows::ScanRows(const ScanGrid& grid) : cy(RowPoints(grid)), certified(cy.data(), static_cast<int>(cy.size())) {}

bool ComputeColumn(const ScanGrid& grid, const ScanRows& rows, int j, int16_t* counts,
                   const std::atomic<bool>& stop) {
  const View& v = grid.view;
  return EscapeColumn(PointX(v, j * grid.columnStep), rows.cy.data(), static_cast<int>(rows.cy.size()), v.BailOut,
                      v.MaxIter, counts, stop, &rows.certified);
}

unsigned UsableCores() {
#ifndef __EMSCRIPTEN__  // a web page has no affinity: the browser's core count
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

CountWorkers::Scan::Scan(const ScanGrid& g)
    : grid(g),
      points(g),
      columns(g.Columns()),
      rows(g.Rows()),
      counts(pc::HugePageAllocator<int16_t>().allocate(static_cast<size_t>(columns) * rows),
             FreeCounts{static_cast<size_t>(columns) * rows}),
      ready(new std::atomic<bool>[columns]) {
  for (int j = 0; j < columns; ++j) ready[j].store(false, std::memory_order_relaxed);
}

bool CountWorkers::Scan::TryCompute() {
  const int j = next.fetch_add(1, std::memory_order_relaxed);
  if (j >= columns) return false;
  if (ComputeColumn(grid, points, j, &counts[static_cast<size_t>(j) * rows], ready[j]))
    ready[j].store(true, std::memory_order_release);
  return true;
}

void CountWorkers::Scan::Work() {
  while (!stop.load(std::memory_order_relaxed) && TryCompute()) {
  }
}

CountWorkers::CountWorkers(const ScanGrid& grid, unsigned threads)
    : scan_(std::make_shared<Scan>(grid)), again_(static_cast<size_t>(scan_->rows)) {
  if (threads == 0) threads = UsableCores();
  const std::vector<int> cores = StartCores();
  for (unsigned t = 1; t < threads; ++t) {
    try {
      const int core = cores.empty() ? -1 : cores[(t - 1) % cores.size()];
      std::thread([scan = scan_, core] {
        if (core >= 0) StartOn(core);
        scan->Work();
      }).detach();
    } catch (const std::system_error&) {
      break;  // go on with the workers that did start
    }
  }
}

CountWorkers::~CountWorkers() {
  scan_->stop.store(true, std::memory_order_relaxed);
  for (int j = 0; j < scan_->columns; ++j) scan_->ready[j].store(true, std::memory_order_relaxed);
}
