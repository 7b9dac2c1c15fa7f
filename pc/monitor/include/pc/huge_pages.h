// Memory for the big buffers a run touches all over (the screen of mode 38h,
// the counts of a scan): on huge pages where the host gives them, so that
// filling one takes a single page fault and walking a column of the screen
// one TLB entry instead of hundreds; plain memory elsewhere and for small
// sizes.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace pc {

template <class T>
struct HugePageAllocator {
  using value_type = T;
  static constexpr size_t kHuge = size_t{2} << 20;

  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}

  static bool Big(size_t n) { return n * sizeof(T) >= kHuge / 4; }

  T* allocate(size_t n) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (Big(n)) {
      const size_t whole = (n * sizeof(T) + kHuge - 1) / kHuge * kHuge;
      void* p = nullptr;
      if (posix_memalign(&p, kHuge, whole) != 0) throw std::bad_alloc();
      ::madvise(p, whole, MADV_HUGEPAGE);  // a request; without it the pages are plain
      return static_cast<T*>(p);
    }
#endif
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (Big(n)) {
      std::free(p);
      return;
    }
#endif
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};

}  // namespace pc
