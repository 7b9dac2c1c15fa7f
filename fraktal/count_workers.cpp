#include "fraktal/count_workers.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

#include "fraktal/escape_column.h"

bool ComputeColumn(const ScanGrid& grid, int j, int16_t* counts, const std::atomic<bool>& stop) {
  const View& v = grid.view;
  const Extended cx = PointX(v, j * grid.columnStep);
  thread_local std::vector<Extended> cy;  // each thread's, kept from column to column
  cy.clear();
  for (int q = 0; q < 768; q += grid.rowStep) cy.push_back(PointY(v, q));
  return EscapeColumn(cx, cy.data(), static_cast<int>(cy.size()), v.BailOut, v.MaxIter, counts, stop);
}

unsigned UsableCores() {
#ifndef __EMSCRIPTEN__  // a web page has no affinity: the browser's core count
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

CountWorkers::CountWorkers(const ScanGrid& grid, unsigned threads)
    : grid_(grid),
      columns_(grid.Columns()),
      rows_(grid.Rows()),
      counts_(static_cast<size_t>(columns_) * rows_),
      ready_(new std::atomic<bool>[columns_]) {
  for (int j = 0; j < columns_; ++j) ready_[j].store(false, std::memory_order_relaxed);
  if (threads == 0) threads = UsableCores();
  for (unsigned t = 1; t < threads; ++t) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // go on with the workers that did start
    }
  }
}

CountWorkers::~CountWorkers() {
  stop_.store(true, std::memory_order_relaxed);
  for (auto& t : threads_) t.join();
}

bool CountWorkers::TryCompute() {
  const int j = next_.fetch_add(1, std::memory_order_relaxed);
  if (j >= columns_) return false;
  if (ComputeColumn(grid_, j, &counts_[static_cast<size_t>(j) * rows_], stop_))
    ready_[j].store(true, std::memory_order_release);
  return true;
}

void CountWorkers::Work() {
  while (!stop_.load(std::memory_order_relaxed) && TryCompute()) {
  }
}
