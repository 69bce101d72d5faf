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

// A hash set of the 20-byte serial numbers in `stored`, each key made by
// `make` from its bytes: `build` inserts every key into an empty set
// (tearing it down is not timed); `probe` looks up every key, made from
// `copy` (the same bytes elsewhere) and then shuffled, in a set built once.
template <class Set, class Make>
void register_set(const char *impl, std::vector<uint8_t> &stored,
                  std::vector<uint8_t> &copy, Make make, bool full) {
  using Key = typename Set::key_type;
  auto *keys = new std::vector<Key>(), *probes = new std::vector<Key>();
  for (size_t i = 0; i < stored.size(); i += 20) {
    keys->push_back(make(&stored[i]));
    probes->push_back(make(&copy[i]));
  }
  bench::Rng rng(0x5f1e);
  for (size_t i = probes->size(); i > 1; --i) {
    std::swap((*probes)[i - 1], (*probes)[rng.below(static_cast<uint32_t>(i))]);
  }
  const auto *built = new Set(keys->begin(), keys->end());
  if (built->size() != keys->size()) abort();  // the values are distinct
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

// Serial numbers, positive and with no leading zero byte, as zelk_integer
// records over one array of them all, as dercmp::integer owning values and
// as std::string, each of the two last with its bytes on the heap.
void register_sets(size_t count) {
  bench::Rng rng(0x4a5b);
  auto &stored = *new std::vector<uint8_t>(20 * count);
  for (uint8_t &b : stored) b = static_cast<uint8_t>(rng.next());
  for (size_t i = 0; i < stored.size(); i += 20) stored[i] |= 1;
  auto &copy = *new std::vector<uint8_t>(stored);
  bool full = count >= 100000;
  using dercmp::equal_to, dercmp::hash;
  register_set<std::unordered_set<zelk_integer, hash, equal_to>>(
      "ours", stored, copy,
      [](uint8_t *p) {
        return zelk_integer{20, p, 0};
      },
      full);
  register_set<std::unordered_set<dercmp::integer, hash, equal_to>>(
      "owned", stored, copy,
      [](uint8_t *p) { return *dercmp::integer::from(p, 20); }, full);
  register_set<std::unordered_set<std::string>>(
      "string", stored, copy,
      [](uint8_t *p) { return std::string(reinterpret_cast<char *>(p), 20); },
      full);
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
