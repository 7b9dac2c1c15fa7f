// The colour indices of a scan, column by column in scan order, with the
// counts computed ahead by CountWorkers. Used by the renderer and by host
// tools that want the same picture without the screen.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fraktal/count_workers.h"
#include "fraktal/fraktal.h"

// Calls take(j, colours, counts) for every sampled column j in order, colours
// holding the colour index of each sampled row of that column and counts its
// escape count (through ColorIndex, so
// ColorDivisor must be set for the grid's view), from the workers' counts.
// wait() is called now and then while a column is not ready yet.
template <typename Take, typename Wait>
void ScanColours(CountWorkers& workers, Take&& take, Wait&& wait) {
  const ScanGrid& grid = workers.grid();
  const int rows = grid.Rows();
  // The colour of every count, once: the same division per pixel, done ahead.
  std::vector<uint8_t> table(static_cast<size_t>(std::max<int16_t>(grid.view.MaxIter, 0)) + 1);
  for (size_t c = 0; c < table.size(); ++c) table[c] = ColorIndex(static_cast<int16_t>(c));
  const uint8_t* const colourOf = table.data();
  const size_t known = table.size();
  std::vector<uint8_t> colours(static_cast<size_t>(rows));
  uint8_t* const out = colours.data();
  for (int j = 0; j < grid.Columns(); ++j) {
    const int16_t* counts = workers.Column(j, wait);
    // Counts are 0..MaxIter; a column with any other (none so far) goes
    // through ColorIndex itself.
    uint16_t most = 0;
    for (int k = 0; k < rows; ++k) most = std::max(most, static_cast<uint16_t>(counts[k]));
    if (most < known)
      for (int k = 0; k < rows; ++k) out[k] = colourOf[static_cast<uint16_t>(counts[k])];
    else
      for (int k = 0; k < rows; ++k) out[k] = ColorIndex(counts[k]);
    take(j, out, counts);
  }
}

// The same with workers of its own (threads as for CountWorkers).
template <typename Take, typename Wait>
void ScanColours(const ScanGrid& grid, unsigned threads, Take&& take, Wait&& wait) {
  CountWorkers workers(grid, threads);
  ScanColours(workers, take, wait);
}
