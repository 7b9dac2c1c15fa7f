// qsort for libimagequant in the page, sorting as Debian 12's C library
// does: a top-down merge sort that halves n as n / 2 and n - n / 2 and takes
// the left element while the comparison is <= 0. libimagequant's comparisons
// never return 0 for equal keys, so where two palette colours are as near or
// as popular as each other their order is that of the sort's algorithm; the
// page's C library sorts otherwise, and its pictures would differ from the
// native command's in those ties.
#include <stdlib.h>
#include <string.h>

static void merge_sort(char* base, size_t n, size_t size, int (*compare)(const void*, const void*), char* tmp) {
  if (n <= 1) return;
  size_t n1 = n / 2, n2 = n - n1;
  char* b1 = base;
  char* b2 = base + n1 * size;
  merge_sort(b1, n1, size, compare, tmp);
  merge_sort(b2, n2, size, compare, tmp);
  char* out = tmp;
  while (n1 > 0 && n2 > 0) {
    if (compare(b1, b2) <= 0) {
      memcpy(out, b1, size);
      b1 += size;
      --n1;
    } else {
      memcpy(out, b2, size);
      b2 += size;
      --n2;
    }
    out += size;
  }
  if (n1 > 0) memcpy(out, b1, n1 * size);
  // What is left of the right half is in place already.
  memcpy(base, tmp, (n - n2) * size);
}

void web_merge_qsort(void* base, size_t n, size_t size, int (*compare)(const void*, const void*)) {
  if (n <= 1) return;
  char* tmp = malloc(n * size);
  if (!tmp) {  // (as that library, too, sorts in place then)
    qsort(base, n, size, compare);
    return;
  }
  merge_sort(base, n, size, compare, tmp);
  free(tmp);
}
