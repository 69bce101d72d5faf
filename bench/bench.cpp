// SPDX-License-Identifier: MIT
// bench.cpp: each comparator beside its floor, raw memcmp and OpenSSL.
//
// type/shape/impl/count times one call, with impl one of
//   ours     the library, linked as a user links it;
//   floor    the least code the contract allows, from its own library;
//   memcmp   memcmp alone on the same bytes, through a pointer that the
//            compiler cannot see through, so it is a real call as well;
//   peer     OpenSSL's comparator on the same values.
// The count is in elements; for bit strings it is the bytes of the array,
// holding 8 * count - 3 bits. The "bytes" counter is what one side of a call
// compares. sort/<workload>/<impl> sorts a million records with std::sort;
// map/<build|probe>/<ours|string> fills and probes a std::unordered_map of a
// million 20-byte serial numbers. Everything a benchmark points into is made
// before any runs and is never freed.

#include <benchmark/benchmark.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "cases.h"

namespace {

using bench::Kind;
using bench::Shape;

// Read once per benchmark: the compiler cannot know where it points, so
// every use is an indirect call into the C library.
int (*volatile g_memcmp)(const void *, const void *, size_t) = memcmp;

template <class Rec, int (*Fn)(const Rec *, const Rec *)>
void bm_cmp(benchmark::State &st, const Rec *a, const Rec *b, size_t bytes) {
  for (auto _ : st) {
    int r = Fn(a, b);
    benchmark::DoNotOptimize(r);
  }
  st.counters["bytes"] = static_cast<double>(bytes);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}

void bm_memcmp(benchmark::State &st, const void *a, const void *b,
               size_t bytes) {
  auto fn = g_memcmp;
  for (auto _ : st) {
    int r = fn(a, b, bytes);
    benchmark::DoNotOptimize(r);
  }
  st.counters["bytes"] = static_cast<double>(bytes);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}

// An OpenSSL string (an ASN1_INTEGER is one too) holding `n` bytes; a bit
// string records three unused bits in its final byte, as a decoder would.
ASN1_STRING *peer_string(int type, const void *bytes, size_t n) {
  ASN1_STRING *s = ASN1_STRING_type_new(type);
  if (!s || !ASN1_STRING_set(s, bytes, static_cast<int>(n))) abort();
  if (type == V_ASN1_BIT_STRING) s->flags = ASN1_STRING_FLAG_BITS_LEFT | 3;
  return s;
}

// An OpenSSL object whose DER content is the arcs as base-128 digits. (The
// first two arcs are not merged: OBJ_cmp only looks at the bytes' count and
// order, not at what they mean.)
ASN1_OBJECT *peer_oid(const uint32_t *arcs, size_t n) {
  std::vector<unsigned char> der;
  for (size_t i = 0; i < n; ++i) {
    int digits = 1;
    while (digits < 5 && arcs[i] >> (7 * digits)) ++digits;
    for (int d = digits - 1; d >= 0; --d) {
      der.push_back(static_cast<unsigned char>((arcs[i] >> (7 * d) & 0x7f) |
                                               (d ? 0x80 : 0)));
    }
  }
  ASN1_OBJECT *o = ASN1_OBJECT_create(
      NID_undef, der.data(), static_cast<int>(der.size()), nullptr, nullptr);
  if (!o) abort();
  return o;
}

// Registers ours, the floor, memcmp (equal counts only) and the peer for one
// record type, at every size and shape.
template <class Rec, class Elem, int (*Ours)(const Rec *, const Rec *),
          int (*Floor)(const Rec *, const Rec *)>
void register_counted(const char *type, Kind kind, int peer_type) {
  for (size_t n : bench::sizes_for(kind == Kind::kBits ? 1 : sizeof(Elem))) {
    for (Shape s : bench::kShapes) {
      auto *c = new auto(bench::make_case<Rec, Elem>(n, s, kind));
      size_t bytes = s == Shape::kCountDiff ? 0 : n * sizeof(Elem);
      std::string name = std::string(type) + "/" + bench::shape_name(s) + "/";
      auto reg = [&](const char *impl, auto fn, auto... args) {
        benchmark::RegisterBenchmark(
            (name + impl + "/" + std::to_string(n)).c_str(), fn, args...);
      };
      reg("ours", bm_cmp<Rec, Ours>, &c->a, &c->b, bytes);
      reg("floor", bm_cmp<Rec, Floor>, &c->a, &c->b, bytes);
      if (s != Shape::kCountDiff) {
        reg("memcmp", bm_memcmp, c->left.data(), c->right.data(), bytes);
      }
      const auto &l = c->left, &r = c->right;
      if constexpr (std::is_same<Rec, zelk_oid>::value) {
        ASN1_OBJECT *pa = peer_oid(c->a.data, l.size());
        reg("peer", bm_cmp<ASN1_OBJECT, OBJ_cmp>, pa,
            peer_oid(c->b.data, r.size()),
            bytes ? static_cast<size_t>(OBJ_length(pa)) : 0);
      } else {
        auto cmp = kind == Kind::kInteger
                       ? bm_cmp<ASN1_STRING, ASN1_INTEGER_cmp>
                       : bm_cmp<ASN1_STRING, ASN1_STRING_cmp>;
        reg("peer", cmp,
            peer_string(peer_type, l.data(), l.size() * sizeof(Elem)),
            peer_string(peer_type, r.data(), r.size() * sizeof(Elem)), bytes);
      }
    }
  }
}

// A full-size sort or map pass takes tens of milliseconds: give each
// repetition a few of them whatever --benchmark_min_time says for the
// per-call ones. A smoke run's small workloads take what it says.
bool g_full_size = true;
void slow(benchmark::internal::Benchmark *b) {
  b->Unit(benchmark::kMillisecond);
  if (g_full_size) b->MinTime(0.3);
}

// Sorting: the unsorted input is copied into the work array with the timer
// paused (well under a microsecond, against a sort of milliseconds), so
// only std::sort is timed.
template <class T, class Less>
void register_sort(const char *name, const std::vector<T> &input, Less less) {
  slow(benchmark::RegisterBenchmark(name, [=](benchmark::State &st) {
    std::vector<T> work(input.size());
    for (auto _ : st) {
      st.PauseTiming();
      std::copy(input.begin(), input.end(), work.begin());
      st.ResumeTiming();
      std::sort(work.begin(), work.end(), less);
      benchmark::ClobberMemory();
    }
  }));
}

// The floor must sort exactly as we do, or the two sorts would do
// different work. Checked once, before anything is timed.
template <class T>
void check_same_order(const char *what, const std::vector<T> &input) {
  std::vector<T> x = input, y = input;
  std::sort(x.begin(), x.end(), dercmp::less());
  std::sort(y.begin(), y.end(), bench::FloorLess());
  if (memcmp(x.data(), y.data(), x.size() * sizeof(T)) != 0) {
    fprintf(stderr, "%s: the floor sorts differently\n", what);
    exit(1);
  }
}

template <class T>
std::vector<const T *> pointers(const std::vector<T> &v) {
  std::vector<const T *> out;
  for (const T &x : v) out.push_back(&x);
  return out;
}

void register_sorts(size_t count) {
  auto &oids = *new auto(bench::make_oids(count, bench::kOidSortSeed));
  auto &serials = *new auto(bench::make_serials(count, bench::kSerialSortSeed));
  check_same_order("oid", oids.oids);
  check_same_order("serial", serials.ints);
  // What an OpenSSL user holds: pointers to objects made from the same
  // values. For a like-for-like view, ours also sorts pointers to records.
  std::vector<const ASN1_OBJECT *> peer_oids;
  for (const std::string &s : oids.dotted) {
    peer_oids.push_back(OBJ_txt2obj(s.c_str(), 1));
    if (!peer_oids.back()) abort();
  }
  std::vector<const ASN1_STRING *> peer_ints;
  for (const zelk_integer &z : serials.ints) {
    peer_ints.push_back(peer_string(V_ASN1_INTEGER, z.data, z.length));
  }
  auto ptr_less = [](auto *x, auto *y) { return dercmp::less()(*x, *y); };
  register_sort("sort/oid/ours", oids.oids, dercmp::less());
  register_sort("sort/oid/floor", oids.oids, bench::FloorLess());
  register_sort("sort/oid/ours-ptr", pointers(oids.oids), ptr_less);
  register_sort("sort/oid/peer", peer_oids,
                [](auto *x, auto *y) { return OBJ_cmp(x, y) < 0; });
  register_sort("sort/serial/ours", serials.ints, dercmp::less());
  register_sort("sort/serial/floor", serials.ints, bench::FloorLess());
  register_sort("sort/serial/ours-ptr", pointers(serials.ints), ptr_less);
  register_sort("sort/serial/peer", peer_ints,
                [](auto *x, auto *y) { return ASN1_INTEGER_cmp(x, y) < 0; });
}

// Hash map: serial numbers as records keyed with dercmp::hash and
// dercmp::equal_to, beside the same bytes as std::string keyed with
// std::hash, which is what a program would otherwise do (and, at 20 bytes,
// past the short-string buffer, a heap block per key). Building inserts
// every value into an empty map (tearing it down is not timed); probing
// looks every value up in the built map in a shuffled order, from keys in
// storage of their own.
template <class Map, class Key>
void register_map(const char *impl, const std::vector<Key> &keys,
                  const std::vector<Key> &probes) {
  auto *built = new Map();
  for (size_t i = 0; i < keys.size(); ++i) built->emplace(keys[i], i);
  if (built->size() != keys.size()) abort();  // the values are distinct
  slow(benchmark::RegisterBenchmark((std::string("map/build/") + impl).c_str(),
                                    [k = &keys](benchmark::State &st) {
                                      for (auto _ : st) {
                                        Map m;
                                        for (size_t i = 0; i < k->size(); ++i)
                                          m.emplace((*k)[i], i);
                                        st.PauseTiming();
                                        Map().swap(m);
                                        st.ResumeTiming();
                                      }
                                    }));
  slow(benchmark::RegisterBenchmark((std::string("map/probe/") + impl).c_str(),
                                    [built, p = &probes](benchmark::State &st) {
                                      for (auto _ : st) {
                                        size_t found = 0;
                                        for (const Key &k : *p)
                                          found += built->count(k);
                                        if (found != p->size()) abort();
                                      }
                                    }));
}

template <class T>
std::vector<T> shuffled(std::vector<T> v) {
  bench::Rng rng(0x5f1e);
  for (size_t i = v.size(); i > 1; --i) {
    std::swap(v[i - 1], v[rng.below(static_cast<uint32_t>(i))]);
  }
  return v;
}

void register_maps(size_t count) {
  constexpr uint64_t kSeed = 0x4a5b;
  auto &stored = *new auto(bench::make_serials(count, kSeed, 20));
  auto &probed = *new auto(bench::make_serials(count, kSeed, 20));
  auto &strings = *new std::vector<std::string>();
  for (const zelk_integer &z : stored.ints) {
    strings.emplace_back(reinterpret_cast<const char *>(z.data), z.length);
  }
  register_map<
      std::unordered_map<zelk_integer, size_t, dercmp::hash, dercmp::equal_to>>(
      "ours", stored.ints, *new auto(shuffled(probed.ints)));
  register_map<std::unordered_map<std::string, size_t>>(
      "string", strings, *new auto(shuffled(strings)));
}

}  // namespace

int main(int argc, char **argv) {
  // DERCMP_BENCH_COUNT shrinks the sort and map workloads for a smoke run.
  const char *env = getenv("DERCMP_BENCH_COUNT");
  size_t count = env ? strtoul(env, nullptr, 10) : 1000000;
  g_full_size = count >= 100000;
#define REGISTER(name, Rec, Elem, ours, floor, kind, peer_type) \
  register_counted<Rec, Elem, ours, floor>(name, Kind::kind, peer_type);
  BENCH_COMPARATORS(REGISTER)
#undef REGISTER
  if (count > 0) {
    register_sorts(count);
    register_maps(count);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
