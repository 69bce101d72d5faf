// SPDX-License-Identifier: MIT
// bench.cpp: time per call of each comparator beside raw memcmp and OpenSSL,
// and a hash set of serial numbers beside one of std::string.
//
// type/shape/impl/count times one call, with impl one of
//   ours     the library, linked as a user links it;
//   memcmp   memcmp alone on the same bytes, through a pointer that the
//            compiler cannot see through, so it is a real call as well;
//   peer     OpenSSL's comparator on the same values.
// The count is in elements; for bit strings it is the bytes of the array,
// holding 8 * count - 3 bits. set/build|probe/ours|owned|string fills and
// probes a std::unordered_set of 20-byte serial numbers as zelk_integer
// records, as dercmp::integer owning values or as std::string. Everything a
// benchmark points into is made before any runs and is never freed.

#include <benchmark/benchmark.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "cases.h"
#include "der_value.hpp"

namespace {

using bench::Kind;
using bench::Shape;

// Read once per benchmark: the compiler cannot know where it points, so
// every use is an indirect call into the C library.
int (*volatile g_memcmp)(const void *, const void *, size_t) = memcmp;

template <class Rec, int (*Fn)(const Rec *, const Rec *)>
void bm_cmp(benchmark::State &st, const Rec *a, const Rec *b) {
  for (auto _ : st) benchmark::DoNotOptimize(Fn(a, b));
}

void bm_memcmp(benchmark::State &st, const void *a, const void *b,
               size_t bytes) {
  auto fn = g_memcmp;
  for (auto _ : st) benchmark::DoNotOptimize(fn(a, b, bytes));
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

// Registers ours, memcmp (equal counts only) and the peer for one record
// type, at every size and shape.
template <class Rec, class Elem, int (*Ours)(const Rec *, const Rec *)>
void register_counted(const char *type, Kind kind, int peer_type) {
  for (size_t n : bench::sizes_for(kind == Kind::kBits ? 1 : sizeof(Elem))) {
    for (Shape s : bench::kShapes) {
      auto *c = new auto(bench::make_case<Rec, Elem>(n, s, kind));
      std::string name = std::string(type) + "/" + bench::shape_name(s) + "/";
      auto reg = [&](const char *impl, auto fn, auto... args) {
        benchmark::RegisterBenchmark(
            (name + impl + "/" + std::to_string(n)).c_str(), fn, args...);
      };
      reg("ours", bm_cmp<Rec, Ours>, &c->a, &c->b);
      if (s != Shape::kCountDiff) {
        reg("memcmp", bm_memcmp, c->left.data(), c->right.data(),
            n * sizeof(Elem));
      }
      const auto &l = c->left, &r = c->right;
      if constexpr (std::is_same<Rec, zelk_oid>::value) {
        reg("peer", bm_cmp<ASN1_OBJECT, OBJ_cmp>, peer_oid(l.data(), l.size()),
            peer_oid(r.data(), r.size()));
      } else {
        auto cmp = kind == Kind::kInteger
                       ? bm_cmp<ASN1_STRING, ASN1_INTEGER_cmp>
                       : bm_cmp<ASN1_STRING, ASN1_STRING_cmp>;
        reg("peer", cmp,
            peer_string(peer_type, l.data(), l.size() * sizeof(Elem)),
            peer_string(peer_type, r.data(), r.size() * sizeof(Elem)));
      }
    }
  }
}

// Hash sets of `count` distinct 20-byte serial numbers (positive: no
// leading zero byte): `zelk_integer` records with dercmp::hash, and the same
// bytes as std::string. `build` inserts every key into an empty set
// (tearing it down is not timed); `probe` looks up every key, from storage
// of its own and in a shuffled order, in a set built once.
template <class Set, class Key>
void register_set(const char *impl, const std::vector<Key> *keys,
                  const std::vector<Key> *probes, bool full) {
  const auto *built = new Set(keys->begin(), keys->end());
  if (built->size() != keys->size()) abort();
  auto *build = benchmark::RegisterBenchmark(
      (std::string("set/build/") + impl).c_str(), [=](benchmark::State &st) {
        for (auto _ : st) {
          Set set;
          for (const Key &k : *keys) set.insert(k);
          st.PauseTiming();
          Set().swap(set);
          st.ResumeTiming();
        }
      });
  auto *probe = benchmark::RegisterBenchmark(
      (std::string("set/probe/") + impl).c_str(), [=](benchmark::State &st) {
        for (auto _ : st) {
          size_t found = 0;
          for (const Key &k : *probes) found += built->count(k);
          if (found != probes->size()) abort();
        }
      });
  for (auto *b : {build, probe}) {
    b->Unit(benchmark::kMillisecond);
    if (full) b->MinTime(0.3);  // a pass takes tens of milliseconds
  }
}

void register_sets(size_t count) {
  bench::Rng rng(0x4a5b);
  auto *bytes = new std::vector<uint8_t>(20 * count);
  for (uint8_t &b : *bytes) b = static_cast<uint8_t>(rng.next());
  for (size_t i = 0; i < count; ++i) (*bytes)[20 * i] |= 1;
  auto *copy = new std::vector<uint8_t>(*bytes);
  auto *ints = new std::vector<zelk_integer>();
  auto *int_probes = new std::vector<zelk_integer>();
  auto *strings = new std::vector<std::string>();
  for (size_t i = 0; i < count; ++i) {
    ints->push_back({20, &(*bytes)[20 * i], 0});
    int_probes->push_back({20, &(*copy)[20 * i], 0});
    strings->emplace_back(reinterpret_cast<const char *>(&(*bytes)[20 * i]),
                          20);
  }
  auto *string_probes = new std::vector<std::string>(*strings);
  for (size_t i = count; i > 1; --i) {
    size_t j = rng.below(static_cast<uint32_t>(i));
    std::swap((*int_probes)[i - 1], (*int_probes)[j]);
    std::swap((*string_probes)[i - 1], (*string_probes)[j]);
  }
  // The same values as owning values, each holding a copy of its bytes.
  auto *owned = new std::vector<dercmp::integer>();
  auto *owned_probes = new std::vector<dercmp::integer>();
  for (size_t i = 0; i < count; ++i) {
    owned->push_back(*dercmp::integer::from((*ints)[i].data, 20));
    owned_probes->push_back(*dercmp::integer::from((*int_probes)[i].data, 20));
  }
  bool full = count >= 100000;
  using Ours = std::unordered_set<zelk_integer, dercmp::hash, dercmp::equal_to>;
  register_set<Ours>("ours", ints, int_probes, full);
  register_set<
      std::unordered_set<dercmp::integer, dercmp::hash, dercmp::equal_to>>(
      "owned", owned, owned_probes, full);
  register_set<std::unordered_set<std::string>>("string", strings,
                                                string_probes, full);
}

}  // namespace

int main(int argc, char **argv) {
#define REGISTER(name, Rec, Elem, ours, floor, kind, peer_type) \
  register_counted<Rec, Elem, ours>(name, Kind::kind, peer_type);
  BENCH_COMPARATORS(REGISTER)
#undef REGISTER
  // DERCMP_BENCH_COUNT shrinks the hash sets for a smoke run.
  const char *env = getenv("DERCMP_BENCH_COUNT");
  register_sets(env ? strtoul(env, nullptr, 10) : 1000000);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
