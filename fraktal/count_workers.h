// Escape counts of a scan, computed ahead on worker threads while the
// program's thread takes them column by column in scan order.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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
  // Stops the workers and waits for those computing; a worker thread that has
  // not started yet never touches the counts, and is not waited for.
  ~CountWorkers();
  CountWorkers(const CountWorkers&) = delete;
  CountWorkers& operator=(const CountWorkers&) = delete;

  // The counts of sampled column j (0-based), once they are ready. While
  // column j is still being computed, the caller computes the next unclaimed
  // column itself; with none left it waits, calling wait() now and then.
  template <typename Wait>
  const int16_t* Column(int j, Wait&& wait) {
    unsigned spins = 0;
    while (!ready_[j].load(std::memory_order_acquire)) {
      if (TryCompute()) {
        wait();
        continue;
      }
      if (++spins % 64 == 0) wait();
      std::this_thread::yield();  // gives the core to a worker that needs it
    }
    return &counts_[static_cast<size_t>(j) * rows_];
  }

  const ScanGrid& grid() const { return grid_; }

 private:
  bool TryCompute();  // claims and computes the next unclaimed column
  void Work();

  ScanGrid grid_;
  ScanRows points_;
  int columns_, rows_;
  // Not zero-filled: each column is written whole before it is ready.
  struct FreeCounts {
    size_t n;
    void operator()(int16_t* p) const { pc::HugePageAllocator<int16_t>().deallocate(p, n); }
  };
  std::unique_ptr<int16_t[], FreeCounts> counts_;
  std::unique_ptr<std::atomic<bool>[]> ready_;
  std::atomic<int> next_{0};
  std::atomic<bool> stop_{false};
  // The way of the worker threads (which are detached) into Work: a thread
  // enters while it is open, and the destructor closes it and waits for
  // those inside to leave. It outlives this object while a thread holds it:
  // one that starts late (its core busy) finds it closed, and ends without
  // having touched anything else, nor made the program's thread wait.
  struct Gate {
    std::mutex mutex;
    std::condition_variable left;
    bool closed = false;
    unsigned inside = 0;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};
