// The plain loop, the reference every kernel must equal: each count of a
// view's 1024 × 768 pixels by EscapeIterations at the pixel's point, column
// by column. The sameness run and the benchmarks both measure against it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "fraktal/fraktal.h"

// The counts, column-major (pixel p, q at p·768 + q), on threads threads
// (the caller's own among them; 0 counts as 1), each taking the next column.
inline std::vector<int16_t> PlainCounts(const View& v, unsigned threads) {
  std::vector<int16_t> counts(1024 * 768);
  std::atomic<int> next{0};
  auto work = [&] {
    for (int p; (p = next.fetch_add(1)) < 1024;)
      for (int q = 0; q < 768; ++q)
        counts[static_cast<size_t>(p) * 768 + static_cast<size_t>(q)] =
            EscapeIterations(PointX(v, p), PointY(v, q), v.BailOut, v.MaxIter);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  return counts;
}
