// bench.cpp: each comparator beside its floor, raw memcmp and OpenSSL.
//
// Names are type/shape/impl/count, with impl one of
//   ours     the library, linked as a user links it;
//   floor    the least code the contract allows, from its own library;
//   memcmp   memcmp alone on the same bytes, through a pointer that the
//            compiler cannot see through, so it is a real call as well;
//   peer     OpenSSL's comparator on the same values.
// The count is in elements of the type; for bit strings it is the bytes of
// the array, holding 8 * count - 3 bits. The "bytes" counter is what one
// side of a call compares. Then sort/<workload>/<impl> sorts a million
// records with std::sort, and map/<build|probe>/<ours|string> fills and
// probes a std::unordered_map of a million 20-byte serial numbers.

#include <benchmark/benchmark.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cases.h"

namespace {

using bench::Case;
using bench::Kind;
using bench::Shape;

// Loaded once per benchmark into a local: the compiler cannot know where it
// points, so every use is an indirect call into the C library.
int (*volatile g_memcmp)(const void *, const void *, size_t) = memcmp;

// One comparison per iteration: ours, the floor or the peer.
template <class Rec, int (*Fn)(const Rec *, const Rec *)>
void bm_cmp(benchmark::State &st, const Rec *a, const Rec *b, size_t bytes) {
  for (auto _ : st) {
    int r = Fn(a, b);
    benchmark::DoNotOptimize(r);
  }
  st.counters["bytes"] = static_cast<double>(bytes);
  if (bytes)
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

// Everything the benchmarks point into lives until the program ends.
std::vector<std::shared_ptr<void>> g_keep;

template <class T>
T *keep(T *p) {
  g_keep.emplace_back(p, [](void *q) { delete static_cast<T *>(q); });
  return p;
}

ASN1_STRING *peer_string(int type, const void *bytes, size_t n) {
  ASN1_STRING *s = ASN1_STRING_type_new(type);
  if (!s || !ASN1_STRING_set(s, bytes, static_cast<int>(n))) abort();
  return s;
}

ASN1_BIT_STRING *peer_bits(uint8_t *bytes, size_t n) {
  ASN1_BIT_STRING *s = ASN1_BIT_STRING_new();
  if (!s || !ASN1_BIT_STRING_set(s, bytes, static_cast<int>(n))) abort();
  // How a decoder records three unused bits in the final byte.
  s->flags = ASN1_STRING_FLAG_BITS_LEFT | 3;
  return s;
}

ASN1_INTEGER *peer_integer(const uint8_t *bytes, size_t n) {
  ASN1_INTEGER *s = ASN1_INTEGER_new();
  if (!s || !ASN1_STRING_set(s, bytes, static_cast<int>(n))) abort();
  return s;
}

// The DER content of the arcs, each as base-128 digits; the benchmark arcs
// all take four. (The first two arcs are not merged: OBJ_cmp does not look
// at what the bytes mean, only at their count and order.)
std::vector<unsigned char> der_arcs(const uint32_t *arcs, size_t n) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i < n; ++i) {
    unsigned char tmp[5];
    int k = 0;
    uint32_t v = arcs[i];
    do {
      tmp[k++] = static_cast<unsigned char>(v & 0x7f);
      v >>= 7;
    } while (v);
    while (k > 1) out.push_back(static_cast<unsigned char>(tmp[--k] | 0x80));
    out.push_back(tmp[0]);
  }
  return out;
}

ASN1_OBJECT *peer_oid(const uint32_t *arcs, size_t n) {
  std::vector<unsigned char> der = der_arcs(arcs, n);
  ASN1_OBJECT *o = ASN1_OBJECT_create(
      NID_undef, der.data(), static_cast<int>(der.size()), nullptr, nullptr);
  if (!o) abort();
  return o;
}

std::string name(const char *type, Shape s, const char *impl, size_t n) {
  return std::string(type) + "/" + bench::shape_name(s) + "/" + impl + "/" +
         std::to_string(n);
}

// Registers ours, floor, memcmp (equal counts only) and the peer for one
// counted-array type.
template <class Rec, class Elem, int (*Ours)(const Rec *, const Rec *),
          int (*Floor)(const Rec *, const Rec *)>
void register_counted(const char *type, Kind kind, int peer_type) {
  for (size_t n : bench::sizes_for(kind == Kind::kBits ? 1 : sizeof(Elem))) {
    for (Shape s : bench::kShapes) {
      auto *c =
          keep(new Case<Rec, Elem>(bench::make_case<Rec, Elem>(n, s, kind)));
      size_t bytes = s == Shape::kCountDiff ? 0 : n * sizeof(Elem);
      const Rec *a = &c->a, *b = &c->b;
      benchmark::RegisterBenchmark(name(type, s, "ours", n).c_str(),
                                   bm_cmp<Rec, Ours>, a, b, bytes);
      benchmark::RegisterBenchmark(name(type, s, "floor", n).c_str(),
                                   bm_cmp<Rec, Floor>, a, b, bytes);
      if (s != Shape::kCountDiff) {
        benchmark::RegisterBenchmark(name(type, s, "memcmp", n).c_str(),
                                     bm_memcmp, c->p.left.data(),
                                     c->p.right.data(), bytes);
      }
      const Elem *l = c->p.left.data(), *r = c->p.right.data();
      size_t nl = c->p.left.size() * sizeof(Elem);
      size_t nr = c->p.right.size() * sizeof(Elem);
      std::string peer = name(type, s, "peer", n);
      if (kind == Kind::kOid) {
        ASN1_OBJECT *pa =
            peer_oid(reinterpret_cast<const uint32_t *>(l), c->p.left.size());
        ASN1_OBJECT *pb =
            peer_oid(reinterpret_cast<const uint32_t *>(r), c->p.right.size());
        benchmark::RegisterBenchmark(
            peer.c_str(), bm_cmp<ASN1_OBJECT, OBJ_cmp>, pa, pb,
            s == Shape::kCountDiff ? 0 : static_cast<size_t>(OBJ_length(pa)));
      } else if (kind == Kind::kBits) {
        auto *ul = reinterpret_cast<uint8_t *>(c->p.left.data());
        auto *ur = reinterpret_cast<uint8_t *>(c->p.right.data());
        benchmark::RegisterBenchmark(
            peer.c_str(), bm_cmp<ASN1_STRING, ASN1_STRING_cmp>,
            peer_bits(ul, nl), peer_bits(ur, nr), bytes);
      } else if (kind == Kind::kInteger) {
        auto *ul = reinterpret_cast<const uint8_t *>(l);
        auto *ur = reinterpret_cast<const uint8_t *>(r);
        benchmark::RegisterBenchmark(
            peer.c_str(), bm_cmp<ASN1_INTEGER, ASN1_INTEGER_cmp>,
            peer_integer(ul, nl), peer_integer(ur, nr), bytes);
      } else {
        benchmark::RegisterBenchmark(peer.c_str(),
                                     bm_cmp<ASN1_STRING, ASN1_STRING_cmp>,
                                     peer_string(peer_type, l, nl),
                                     peer_string(peer_type, r, nr), bytes);
      }
    }
  }
}

// Sorting: the unsorted input is copied into the work array with the timer
// paused, so only std::sort is timed. Pausing costs well under a
// microsecond, against a sort of tens of milliseconds.
template <class T, class Less>
void bm_sort(benchmark::State &st, const std::vector<T> *input, Less less) {
  std::vector<T> work(input->size());
  for (auto _ : st) {
    st.PauseTiming();
    std::copy(input->begin(), input->end(), work.begin());
    st.ResumeTiming();
    std::sort(work.begin(), work.end(), less);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * input->size()));
}

// A full-size sort or map pass takes tens of milliseconds: give each
// repetition a few of them whatever --benchmark_min_time says for the
// per-call ones. A smoke run's small workloads take what it says.
bool g_full_size = true;
void slow(benchmark::internal::Benchmark *b) {
  b->Unit(benchmark::kMillisecond);
  if (g_full_size) b->MinTime(0.3);
}

template <class T, class Less>
void register_sort(const char *name_, const std::vector<T> *input, Less less) {
  slow(benchmark::RegisterBenchmark(name_, bm_sort<T, Less>, input, less));
}

// The floor must sort exactly as we do, or the sort times would compare
// different work. Checked once, before anything is timed.
template <class T, class A, class B>
void check_same_order(const char *what, const std::vector<T> &input, A a, B b) {
  std::vector<T> x = input, y = input;
  std::sort(x.begin(), x.end(), a);
  std::sort(y.begin(), y.end(), b);
  for (size_t i = 0; i < x.size(); ++i) {
    if (memcmp(&x[i], &y[i], sizeof(T)) != 0) {
      fprintf(stderr, "%s: the floor sorts differently at %zu\n", what, i);
      exit(1);
    }
  }
}

void register_sorts(size_t count) {
  auto *oids =
      keep(new bench::OidSet(bench::make_oids(count, bench::kOidSortSeed)));
  auto *serials = keep(
      new bench::SerialSet(bench::make_serials(count, bench::kSerialSortSeed)));

  check_same_order("oid", oids->oids, dercmp::less(), bench::FloorLess());
  check_same_order("serial", serials->ints, dercmp::less(), bench::FloorLess());

  // What an OpenSSL user holds: pointers to objects made from the same
  // values. For a like-for-like view, ours also sorts pointers to records.
  auto *peer_oids = keep(new std::vector<const ASN1_OBJECT *>());
  for (const std::string &s : oids->dotted) {
    ASN1_OBJECT *o = OBJ_txt2obj(s.c_str(), 1);
    if (!o) abort();
    peer_oids->push_back(o);
  }
  auto *peer_ints = keep(new std::vector<const ASN1_INTEGER *>());
  for (const zelk_integer &z : serials->ints) {
    peer_ints->push_back(peer_integer(z.data, z.length));
  }
  auto *oid_ptrs = keep(new std::vector<const zelk_oid *>());
  for (const zelk_oid &o : oids->oids) oid_ptrs->push_back(&o);
  auto *int_ptrs = keep(new std::vector<const zelk_integer *>());
  for (const zelk_integer &z : serials->ints) int_ptrs->push_back(&z);

  register_sort("sort/oid/ours", &oids->oids, dercmp::less());
  register_sort("sort/oid/floor", &oids->oids, bench::FloorLess());
  register_sort("sort/oid/ours-ptr", oid_ptrs,
                [](const zelk_oid *x, const zelk_oid *y) {
                  return der_zelk_oid_cmp(x, y) < 0;
                });
  register_sort("sort/oid/peer", peer_oids,
                [](const ASN1_OBJECT *x, const ASN1_OBJECT *y) {
                  return OBJ_cmp(x, y) < 0;
                });
  register_sort("sort/serial/ours", &serials->ints, dercmp::less());
  register_sort("sort/serial/floor", &serials->ints, bench::FloorLess());
  register_sort("sort/serial/ours-ptr", int_ptrs,
                [](const zelk_integer *x, const zelk_integer *y) {
                  return der_zelk_integer_cmp(x, y) < 0;
                });
  register_sort("sort/serial/peer", peer_ints,
                [](const ASN1_INTEGER *x, const ASN1_INTEGER *y) {
                  return ASN1_INTEGER_cmp(x, y) < 0;
                });
}

// Hash map: the same serial numbers as records keyed with dercmp::hash and
// dercmp::equal_to, and as std::string keyed with std::hash, which is what a
// program would otherwise do (and, at 20 bytes, past the short-string
// buffer, a heap block per key). Building times inserting every value into
// an empty map (tearing it down is not timed); probing looks every value up
// in the built map in a shuffled order, from keys in storage of their own.
using OursMap =
    std::unordered_map<zelk_integer, uint32_t, dercmp::hash, dercmp::equal_to>;
using StringMap = std::unordered_map<std::string, uint32_t>;

template <class Map, class Key>
void bm_map_build(benchmark::State &st, const std::vector<Key> *keys) {
  for (auto _ : st) {
    Map m;
    for (size_t i = 0; i < keys->size(); ++i) {
      m.emplace((*keys)[i], static_cast<uint32_t>(i));
    }
    if (m.size() != keys->size()) abort();  // the values are distinct
    st.PauseTiming();
    Map().swap(m);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * keys->size()));
}

template <class Map, class Key>
void bm_map_probe(benchmark::State &st, const Map *map,
                  const std::vector<Key> *probes) {
  for (auto _ : st) {
    size_t found = 0;
    for (const Key &k : *probes) found += map->count(k);
    if (found != probes->size()) abort();
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * probes->size()));
}

template <class T>
std::vector<T> shuffled(std::vector<T> v, uint64_t seed) {
  bench::Rng rng(seed);
  for (size_t i = v.size(); i > 1; --i) {
    std::swap(v[i - 1], v[rng.below(static_cast<uint32_t>(i))]);
  }
  return v;
}

void register_maps(size_t count) {
  constexpr uint64_t kSeed = 0x4a5b;
  auto *stored =
      keep(new bench::SerialSet(bench::make_serials(count, kSeed, 20)));
  // The same values again in a buffer of their own, for the probes.
  auto *probed =
      keep(new bench::SerialSet(bench::make_serials(count, kSeed, 20)));
  auto *strings = keep(new std::vector<std::string>());
  for (const zelk_integer &z : stored->ints) {
    strings->emplace_back(reinterpret_cast<const char *>(z.data), z.length);
  }
  auto *ours = keep(new OursMap());
  auto *theirs = keep(new StringMap());
  for (uint32_t i = 0; i < count; ++i) {
    ours->emplace(stored->ints[i], i);
    theirs->emplace((*strings)[i], i);
  }
  auto *ours_probes =
      keep(new std::vector<zelk_integer>(shuffled(probed->ints, kSeed)));
  auto *string_probes =
      keep(new std::vector<std::string>(shuffled(*strings, kSeed)));
  slow(benchmark::RegisterBenchmark(
      "map/build/ours", bm_map_build<OursMap, zelk_integer>, &stored->ints));
  slow(benchmark::RegisterBenchmark(
      "map/build/string", bm_map_build<StringMap, std::string>, strings));
  slow(benchmark::RegisterBenchmark("map/probe/ours",
                                    bm_map_probe<OursMap, zelk_integer>, ours,
                                    ours_probes));
  slow(benchmark::RegisterBenchmark("map/probe/string",
                                    bm_map_probe<StringMap, std::string>,
                                    theirs, string_probes));
}

}  // namespace

int main(int argc, char **argv) {
  // DERCMP_BENCH_COUNT shrinks the sort and map workloads for a smoke run.
  size_t count = 1000000;
  if (const char *env = getenv("DERCMP_BENCH_COUNT")) {
    count = strtoul(env, nullptr, 10);
  }
  g_full_size = count >= 100000;
  register_counted<zelk_octet_string, uint8_t, der_zelk_octet_string_cmp,
                   floor_octet_string_cmp>("octet", Kind::kPlain,
                                           V_ASN1_OCTET_STRING);
  register_counted<zelk_printable_string, uint8_t, der_printable_string_cmp,
                   floor_printable_string_cmp>("printable", Kind::kPlain,
                                               V_ASN1_PRINTABLESTRING);
  register_counted<zelk_ia5_string, uint8_t, der_ia5_string_cmp,
                   floor_ia5_string_cmp>("ia5", Kind::kPlain, V_ASN1_IA5STRING);
  register_counted<zelk_oid, uint32_t, der_zelk_oid_cmp, floor_oid_cmp>(
      "oid", Kind::kOid, 0);
  register_counted<zelk_bmp_string, uint16_t, der_zelk_bmp_string_cmp,
                   floor_bmp_string_cmp>("bmp", Kind::kPlain, V_ASN1_BMPSTRING);
  register_counted<zelk_universal_string, uint32_t,
                   der_zelk_universal_string_cmp, floor_universal_string_cmp>(
      "universal", Kind::kPlain, V_ASN1_UNIVERSALSTRING);
  register_counted<zelk_bit_string, uint8_t, der_zelk_bit_string_cmp,
                   floor_bit_string_cmp>("bit", Kind::kBits, 0);
  register_counted<zelk_integer, uint8_t, der_zelk_integer_cmp,
                   floor_integer_cmp>("integer", Kind::kInteger, 0);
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
