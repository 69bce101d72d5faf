// SPDX-License-Identifier: MIT
// bench.cpp: time per call of each comparator beside raw memcmp and OpenSSL
// (type/shape/ours|memcmp|peer/count, the count in elements, in bytes for
// bit strings), and hash sets of serial numbers (set/build|probe/ours|owned|
// string). What docs/performance.md says of the method holds here. All data
// is made before any benchmark runs and is never freed.

#include <benchmark/benchmark.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "cases.h"
#include "der_value.hpp"

namespace {

using bench::Kind;

// A pointer the compiler cannot see through: memcmp is a real call too.
int (*volatile g_memcmp)(const void *, const void *, size_t) = memcmp;

template <class Rec, int (*Fn)(const Rec *, const Rec *)>
void bm_cmp(benchmark::State &st, const Rec *a, const Rec *b) {
  for (auto _ : st) benchmark::DoNotOptimize(Fn(a, b));
}

void bm_memcmp(benchmark::State &st, const void *a, const void *b, size_t n) {
  auto fn = g_memcmp;
  for (auto _ : st) benchmark::DoNotOptimize(fn(a, b, n));
}

// OpenSSL's form of one side: an ASN1_STRING of the bytes (a bit string
// with three unused bits, as d2i leaves it) or, for OIDs, an ASN1_OBJECT
// whose content is the arcs as base-128 digits, the first two not merged
// (OBJ_cmp looks at the bytes' count and order only).
template <class Elem>
void *peer(int type, const std::vector<Elem> &v) {
  if (type == 0) {
    std::vector<unsigned char> der;
    for (uint32_t arc : v) {
      int d = 1;
      while (d < 5 && arc >> (7 * d)) ++d;
      while (d-- > 0)
        der.push_back(static_cast<unsigned char>((arc >> (7 * d) & 0x7f) |
                                                 (d ? 0x80 : 0)));
    }
    return ASN1_OBJECT_create(NID_undef, der.data(),
                              static_cast<int>(der.size()), nullptr, nullptr);
  }
  ASN1_STRING *s = ASN1_STRING_type_new(type);
  if (!s ||
      !ASN1_STRING_set(s, v.data(), static_cast<int>(v.size() * sizeof(Elem))))
    abort();
  if (type == V_ASN1_BIT_STRING) s->flags = ASN1_STRING_FLAG_BITS_LEFT | 3;
  return s;
}

template <class Rec, class Elem, int (*Ours)(const Rec *, const Rec *)>
void register_counted(const char *type, Kind kind, int peer_type) {
  for (size_t n : bench::sizes_for(kind == Kind::kBits ? 1 : sizeof(Elem))) {
    for (auto s : bench::kShapes) {
      auto *c = new auto(bench::make_case<Rec, Elem>(n, s, kind));
      auto reg = [&](const char *impl, auto fn, auto... args) {
        benchmark::RegisterBenchmark(
            (std::string(type) + "/" + bench::shape_name(s) + "/" + impl + "/" +
             std::to_string(n))
                .c_str(),
            fn, args...);
      };
      reg("ours", bm_cmp<Rec, Ours>, &c->a, &c->b);
      if (s != bench::Shape::kCountDiff)
        reg("memcmp", bm_memcmp, c->left.data(), c->right.data(),
            n * sizeof(Elem));
      void *l = peer(peer_type, c->left), *r = peer(peer_type, c->right);
      if (!l || !r) abort();
      if (peer_type == 0)
        reg("peer", bm_cmp<ASN1_OBJECT, OBJ_cmp>, static_cast<ASN1_OBJECT *>(l),
            static_cast<ASN1_OBJECT *>(r));
      else
        reg("peer",
            kind == Kind::kInteger ? bm_cmp<ASN1_STRING, ASN1_INTEGER_cmp>
                                   : bm_cmp<ASN1_STRING, ASN1_STRING_cmp>,
            static_cast<ASN1_STRING *>(l), static_cast<ASN1_STRING *>(r));
    }
  }
}

// A hash set of the 20-byte serial numbers in `stored`, keyed by `make`:
// build inserts every key into an empty set (its teardown not timed);
// probe looks up every key, made from `copy` and shuffled, in a set built
// once.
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
  for (size_t i = probes->size(); i > 1; --i)
    std::swap((*probes)[i - 1], (*probes)[rng.below(static_cast<uint32_t>(i))]);
  const auto *built = new Set(keys->begin(), keys->end());
  if (built->size() != keys->size()) abort();  // the values are distinct
  auto build = [=](benchmark::State &st) {
    for (auto _ : st) {
      Set set;
      for (const Key &k : *keys) set.insert(k);
      st.PauseTiming();
      Set().swap(set);
      st.ResumeTiming();
    }
  };
  auto probe = [=](benchmark::State &st) {
    for (auto _ : st) {
      size_t found = 0;
      for (const Key &k : *probes) found += built->count(k);
      if (found != probes->size()) abort();
    }
  };
  for (auto *b : {benchmark::RegisterBenchmark(
                      (std::string("set/build/") + impl).c_str(), build),
                  benchmark::RegisterBenchmark(
                      (std::string("set/probe/") + impl).c_str(), probe)}) {
    b->Unit(benchmark::kMillisecond);
    if (full) b->MinTime(0.3);  // a pass takes tens of milliseconds
  }
}

// Distinct positive serial numbers with no leading zero byte, as
// zelk_integer records over one array, as dercmp::integer owning values and
// as std::string (the two last with their bytes on the heap).
void register_sets(size_t count) {
  bench::Rng rng(0x4a5b);
  auto &stored = *new std::vector<uint8_t>(20 * count);
  for (uint8_t &b : stored) b = static_cast<uint8_t>(rng.next());
  for (size_t i = 0; i < stored.size(); i += 20) stored[i] |= 1;
  auto &copy = *new std::vector<uint8_t>(stored);
  bool full = count >= 100000;
  using dercmp::equal_to, dercmp::hash;
  auto raw = [](uint8_t *p) { return zelk_integer{20, p, 0}; };
  auto owned = [](uint8_t *p) { return *dercmp::integer::from(p, 20); };
  auto text = [](uint8_t *p) {
    return std::string(reinterpret_cast<char *>(p), 20);
  };
  register_set<std::unordered_set<zelk_integer, hash, equal_to>>(
      "ours", stored, copy, raw, full);
  register_set<std::unordered_set<dercmp::integer, hash, equal_to>>(
      "owned", stored, copy, owned, full);
  register_set<std::unordered_set<std::string>>("string", stored, copy, text,
                                                full);
}

}  // namespace

int main(int argc, char **argv) {
#define REGISTER(name, Rec, Elem, ours, floor, kind, peer_type) \
  register_counted<Rec, Elem, ours>(name, Kind::kind, peer_type);
  BENCH_COMPARATORS(REGISTER)
  const char *count = getenv("DERCMP_BENCH_COUNT");  // smaller for a smoke run
  register_sets(count ? strtoul(count, nullptr, 10) : 1000000);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
