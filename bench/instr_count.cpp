// instr_count.cpp: drives each comparator and its floor for callgrind.
//
// For every type, shape and a spread of sizes it calls the function N times
// and then 2N times on the same prepared records, and asks callgrind to dump
// its counters after each batch under the name "type/shape/impl/count/calls".
// Run under `valgrind --tool=callgrind --toggle-collect=...` so that only
// instructions inside the comparators (and the memcmp they call) count; the
// difference between the two batches, divided by N, is the exact cost of
// one call with no set-up or loop in it. bench/instr-count.sh does that.
// Outside valgrind the requests do nothing and the program just runs.

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baseline.h"
#include "cases.h"
#include "der_cmp.h"

namespace {

using bench::Kind;
using bench::Shape;

constexpr int kCalls = 16;
volatile int g_sink;

template <class Rec, int (*Fn)(const Rec *, const Rec *)>
void batch(const std::string &label, const Rec *a, const Rec *b) {
  for (int calls : {kCalls, 2 * kCalls}) {
    g_sink = Fn(a, b);  // resolves the lazy bindings before counting
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < calls; ++i) g_sink = Fn(a, b);
    std::string dump = label + "/" + std::to_string(calls);
    CALLGRIND_DUMP_STATS_AT(dump.c_str());
  }
}

template <class Rec, class Elem, int (*Ours)(const Rec *, const Rec *),
          int (*Floor)(const Rec *, const Rec *)>
void drive(const char *type, Kind kind) {
  for (size_t n : bench::sizes_for(kind == Kind::kBits ? 1 : sizeof(Elem))) {
    for (Shape s : bench::kShapes) {
      auto c = bench::make_case<Rec, Elem>(n, s, kind);
      std::string base = std::string(type) + "/" + bench::shape_name(s) + "/";
      batch<Rec, Ours>(base + "ours/" + std::to_string(n), &c.a, &c.b);
      batch<Rec, Floor>(base + "floor/" + std::to_string(n), &c.a, &c.b);
    }
  }
}

// One std::sort of a copy of `input`, counted from the first comparison to
// the last. Run without --toggle-collect (and with --branch-sim=yes) this
// counts the sort's own code too, and its mispredicted branches.
template <class T, class Less>
void sort_once(const std::string &label, const std::vector<T> &input,
               Less less) {
  std::vector<T> work = input;
  CALLGRIND_ZERO_STATS;
  std::sort(work.begin(), work.end(), less);
  CALLGRIND_DUMP_STATS_AT(label.c_str());
  g_sink = static_cast<int>(work[0].length);
}

void sorts(size_t count) {
  bench::OidSet oids = bench::make_oids(count, bench::kOidSortSeed);
  bench::SerialSet serials = bench::make_serials(count, bench::kSerialSortSeed);
  sort_once("sort/oid/ours", oids.oids, bench::OidLessOurs());
  sort_once("sort/oid/floor", oids.oids, bench::OidLessFloor());
  sort_once("sort/serial/ours", serials.ints, bench::SerialLessOurs());
  sort_once("sort/serial/floor", serials.ints, bench::SerialLessFloor());
}

}  // namespace

// With the argument "sort N", sorts N generated OIDs and N serial numbers
// with each comparator instead of the per-call batches.
int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "sort") == 0) {
    sorts(strtoul(argv[2], nullptr, 10));
    printf("done\n");
    return 0;
  }
  drive<zelk_octet_string, uint8_t, der_zelk_octet_string_cmp,
        baseline_octet_string_cmp>("octet", Kind::kPlain);
  drive<zelk_printable_string, uint8_t, der_printable_string_cmp,
        baseline_printable_string_cmp>("printable", Kind::kPlain);
  drive<zelk_ia5_string, uint8_t, der_ia5_string_cmp, baseline_ia5_string_cmp>(
      "ia5", Kind::kPlain);
  drive<zelk_oid, uint32_t, der_zelk_oid_cmp, baseline_oid_cmp>("oid",
                                                                Kind::kOid);
  drive<zelk_bmp_string, uint16_t, der_zelk_bmp_string_cmp,
        baseline_bmp_string_cmp>("bmp", Kind::kPlain);
  drive<zelk_universal_string, uint32_t, der_zelk_universal_string_cmp,
        baseline_universal_string_cmp>("universal", Kind::kPlain);
  drive<zelk_bit_string, uint8_t, der_zelk_bit_string_cmp,
        baseline_bit_string_cmp>("bit", Kind::kBits);
  drive<zelk_integer, uint8_t, der_zelk_integer_cmp, baseline_integer_cmp>(
      "integer", Kind::kInteger);
  printf("done\n");
  return 0;
}
