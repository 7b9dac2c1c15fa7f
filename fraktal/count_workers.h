// Escape counts of a scan, computed ahead on worker threads while the
// program's thread takes them column by column in scan order.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "fraktal/fraktal.h"
#include "fraktal/kernels/certified.h"
#include "pc/huge_pages.h"

struct ScanGrid {
  View view;           // with DeltaX and DeltaY derived
  int columnStep = 1;  // at least 1
  int rowStep = 1;
  int Columns() const { return (1024 + columnStep - 1) / columnStep; }
  int Rows() const { return (768 + rowStep - 1) / rowStep; }
};

// What every column of a scan shares: the sampled rows' imaginary parts, and
// their share of the certified kernel's preparation.
struct ScanRows {
  explicit ScanRows(const ScanGrid& grid);
  std::vector<Extended> cy;
  CertifiedRows certified;
};

// The count of every sampled pixel of sampled column j, in row order; gives
// up (false) as soon as stop is set.
bool ComputeColumn(const ScanGrid& grid, const ScanRows& rows, int j, int16_t* counts,
                   const std::atomic<bool>& stop);

// The cores this process may run on (its affinity, so taskset counts), at least one.
unsigned UsableCores();

class CountWorkers {
 public:
  // threads: the threads that compute, the caller's included (it computes
  // columns while it waits, see Column); 0 takes one per core. Worker
  // threads that cannot be started are done without.
  CountWorkers(const ScanGrid& grid, unsigned threads);
  // Stops the workers without waiting for them: the columns under way give
  // up, and what the workers use is given back when the last of them ends
  // (one whose core was busy may start only then).
  ~CountWorkers();
  CountWorkers(const CountWorkers&) = delete;
  CountWorkers& operator=(const CountWorkers&) = delete;

  // The counts of sampled column j (0-based), once they are ready; each
  // column is asked for once, and its counts stay valid until the next call.
  // While column j is still being computed, the caller computes the next
  // unclaimed column itself. With none left, or after kPatience of them, it
  // computes column j as well, into a buffer of its own, and whichever is
  // first gives the counts, the other giving up: a worker that lost its core
  // (the machine busy with other work) holds the picture up no longer than
  // one column. wait() is called now and then.
  template <typename Wait>
  const int16_t* Column(int j, Wait&& wait) {
    Scan& scan = *scan_;
    unsigned others = 0;
    while (!scan.ready[j].load(std::memory_order_acquire)) {
      if (others < kPatience && scan.TryCompute()) {
        ++others;
        wait();
        continue;
      }
      const bool done = ComputeColumn(scan.grid, scan.points, j, again_.data(), scan.ready[j]);
      wait();
      if (done) {
        scan.ready[j].store(true, std::memory_order_relaxed);  // the worker on it may give up
        return again_.data();
      }
    }
    return &scan.counts[static_cast<size_t>(j) * scan.rows];
  }

  const ScanGrid& grid() const { return scan_->grid; }

 private:
  static constexpr unsigned kPatience = 2;

  // What the computing threads share, the caller's included; the worker
  // threads (detached) hold it as long as they run.
  struct Scan {
    explicit Scan(const ScanGrid& grid);
    bool TryCompute();  // claims and computes the next unclaimed column
    void Work();

    ScanGrid grid;
    ScanRows points;
    int columns, rows;
    // Not zero-filled: each column is written whole before it is ready.
    struct FreeCounts {
      size_t n;
      void operator()(int16_t* p) const { pc::HugePageAllocator<int16_t>().deallocate(p, n); }
    };
    std::unique_ptr<int16_t[], FreeCounts> counts;
    // Column j needs no more work: its counts are in counts (set with
    // release by the thread that computed them there), or the caller has
    // them, or the workers stop. A column's computation gives up when its
    // flag is set.
    std::unique_ptr<std::atomic<bool>[]> ready;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
  };
  std::shared_ptr<Scan> scan_;
  std::vector<int16_t> again_;  // the caller's own counts of a column it computes again
};
