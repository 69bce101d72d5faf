// SPDX-License-Identifier: MIT
// fuzz_check.h: the one check of the fuzz targets. A failed check names
// its condition and line and aborts, which libFuzzer reports as a crash
// and the replay as a failed test.
#ifndef DERCMP_FUZZ_CHECK_H
#define DERCMP_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      abort();                                                                 \
    }                                                                          \
  } while (0)

#endif  // DERCMP_FUZZ_CHECK_H
