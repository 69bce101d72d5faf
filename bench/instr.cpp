// SPDX-License-Identifier: MIT
// instr.cpp: drives the comparators, their floor and the hash for callgrind.
//
// Per call: each function runs N and then 2N times on the same prepared
// values, and callgrind dumps its counters after each batch under the name
// "group/variant/impl/count/calls". Run under valgrind --tool=callgrind with
// --toggle-collect on der_*, floor_* and hash_*, only the instructions inside
// those functions (and what they call) count; the difference between the two
// batches over N is one call with no set-up or loop in it. report.py does
// that. Outside valgrind the requests do nothing and the program just runs.
//
//   <type>/<shape>/ours|floor/<elements>   a comparator and its floor
//   hash/<type>/ours|std/<bytes>           dercmp::hash, and
//                                          std::hash<std::string_view> on
//                                          the bytes the record occupies
//
// With the arguments "sort N" it instead sorts N generated OIDs and N serial
// numbers once with each predicate, dumped as sort/<workload>/ours|floor/N;
// run that without --toggle-collect, so the sort's own code counts too.

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cases.h"

#if defined(__GNUC__) && !defined(__clang__)
#define WRAPPER extern "C" __attribute__((noinline, noipa))
#else
#define WRAPPER extern "C" __attribute__((noinline))
#endif

// The hash wrappers: one call each, the same shape on both sides.
WRAPPER size_t hash_std(const void *p, size_t n) {
  return std::hash<std::string_view>()(
      std::string_view(static_cast<const char *>(p), n));
}
WRAPPER size_t hash_ours_octet(const zelk_octet_string *v) {
  return dercmp::hash()(*v);
}
WRAPPER size_t hash_ours_oid(const zelk_oid *v) { return dercmp::hash()(*v); }
WRAPPER size_t hash_ours_bmp(const zelk_bmp_string *v) {
  return dercmp::hash()(*v);
}
WRAPPER size_t hash_ours_universal(const zelk_universal_string *v) {
  return dercmp::hash()(*v);
}
WRAPPER size_t hash_ours_bit(const zelk_bit_string *v) {
  return dercmp::hash()(*v);
}
WRAPPER size_t hash_ours_integer(const zelk_integer *v) {
  return dercmp::hash()(*v);
}

namespace {

using bench::Kind;
using bench::Shape;

constexpr int kCalls = 16;
volatile size_t g_sink;

template <class Call>
void batch(const std::string &label, Call call) {
  for (int calls : {kCalls, 2 * kCalls}) {
    g_sink = static_cast<size_t>(call());  // resolves lazy bindings first
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < calls; ++i) g_sink = static_cast<size_t>(call());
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
      std::string count = "/" + std::to_string(n);
      batch(base + "ours" + count, [&] { return Ours(&c.a, &c.b); });
      batch(base + "floor" + count, [&] { return Floor(&c.a, &c.b); });
    }
  }
}

// dercmp::hash against std::hash on the bytes of a record of `bytes` bytes
// (a bit string holds all but the three low bits of its final byte, so its
// partial-byte step runs; an integer's sign flag is always folded in).
template <class Rec, class Elem>
void drive_hash(const char *type, Kind kind, size_t (*ours)(const Rec *)) {
  for (size_t bytes : {20, 1024, 65536}) {
    auto c =
        bench::make_case<Rec, Elem>(bytes / sizeof(Elem), Shape::kEqual, kind);
    const void *p = c.a.data;
    std::string base = std::string("hash/") + type + "/";
    std::string count = "/" + std::to_string(bytes);
    batch(base + "ours" + count, [&] { return ours(&c.a); });
    batch(base + "std" + count, [&] { return hash_std(p, bytes); });
  }
}

template <class T, class Less>
void sort_once(const std::string &label, const std::vector<T> &input,
               Less less) {
  std::vector<T> work = input;
  CALLGRIND_ZERO_STATS;
  std::sort(work.begin(), work.end(), less);
  CALLGRIND_DUMP_STATS_AT(label.c_str());
  g_sink = work[0].length;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "sort") == 0) {
    size_t n = strtoul(argv[2], nullptr, 10);
    bench::OidSet oids = bench::make_oids(n, bench::kOidSortSeed);
    bench::SerialSet serials = bench::make_serials(n, bench::kSerialSortSeed);
    std::string count = "/" + std::to_string(n);
    sort_once("sort/oid/ours" + count, oids.oids, dercmp::less());
    sort_once("sort/oid/floor" + count, oids.oids, bench::FloorLess());
    sort_once("sort/serial/ours" + count, serials.ints, dercmp::less());
    sort_once("sort/serial/floor" + count, serials.ints, bench::FloorLess());
    return 0;
  }
#define DRIVE(name, Rec, Elem, ours, floor, kind, peer_type) \
  drive<Rec, Elem, ours, floor>(name, Kind::kind);
  BENCH_COMPARATORS(DRIVE)
#undef DRIVE

  drive_hash<zelk_octet_string, uint8_t>("octet", Kind::kPlain,
                                         hash_ours_octet);
  drive_hash<zelk_oid, uint32_t>("oid", Kind::kOid, hash_ours_oid);
  drive_hash<zelk_bmp_string, uint16_t>("bmp", Kind::kPlain, hash_ours_bmp);
  drive_hash<zelk_universal_string, uint32_t>("universal", Kind::kPlain,
                                              hash_ours_universal);
  drive_hash<zelk_bit_string, uint8_t>("bit", Kind::kBits, hash_ours_bit);
  drive_hash<zelk_integer, uint8_t>("integer", Kind::kInteger,
                                    hash_ours_integer);
  return 0;
}
