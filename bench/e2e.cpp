// SPDX-License-Identifier: MIT
// e2e.cpp: a certificate job end to end, as a program that indexes
// certificates does it: each certificate read to its serial number,
// signature algorithm, issuer attributes (type and decoded value) and
// public key, then the serial numbers sorted and each found again. Four
// ways over the same certificates:
//
//   ours     the cursor with typed reads into arrays of the caller's,
//            dercmp::sort, and bsearch with der_zelk_integer_cmp
//   x509     OpenSSL's d2i_X509 and its getters, std::sort and bsearch with
//            ASN1_INTEGER_cmp
//   walk     OpenSSL walking the same elements: ASN1_get_object for the
//            headers, d2i_ASN1_* for the values
//   limit    every byte of every certificate read once, and nothing else
//
// The certificates: tests/data/cert.der and, where it is installed, the
// system's bundle (Debian's ca-certificates). Plainly run it times each
// way over them repeated to about 10^5 (e2e/<impl>, the time per
// certificate from the counter `certs`). With --instr, under callgrind, each
// way runs once and then twice over the distinct certificates, dumped as
// e2e/cert/<impl>/<certificates>/<runs> for report.py.

#include <benchmark/benchmark.h>
#include <openssl/asn1.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "der_codec.h"
#include "der_sort.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

struct Cert {
  const uint8_t *der;
  size_t len;
};

#if defined(__GNUC__) && !defined(__clang__)
#define MEASURED __attribute__((noinline, noipa))
#else
#define MEASURED __attribute__((noinline))
#endif

// What a job found, summed over the certificates, so that no way can skip
// a part of the job: the same figures from each way, or the run fails.
struct Tally {
  size_t certs = 0, attributes = 0, found = 0;
  bool operator==(const Tally &o) const {
    return certs == o.certs && attributes == o.attributes && found == o.found;
  }
};

// --- ours ---------------------------------------------------------------

// One attribute value of a Name, decoded by its type's rules.
bool decode_value(const der_zelk_tlv &t, uint8_t *buf, size_t cap) {
  zelk_octet_string s;
  zelk_bmp_string b;
  zelk_universal_string u;
  if (t.tag_class != 0) return false;
  switch (t.tag) {
    case DER_ZELK_TAG_PRINTABLE_STRING:
      return der_zelk_printable_string_decode(&s, buf, cap, t.content, t.length,
                                              nullptr) >= 0;
    case DER_ZELK_TAG_UTF8_STRING:
      return der_zelk_utf8_string_decode(&s, buf, cap, t.content, t.length,
                                         nullptr) >= 0;
    case DER_ZELK_TAG_IA5_STRING:
      return der_zelk_ia5_string_decode(&s, buf, cap, t.content, t.length,
                                        nullptr) >= 0;
    case DER_ZELK_TAG_T61_STRING:
      return der_zelk_octet_string_decode(&s, buf, cap, t.content, t.length,
                                          nullptr) >= 0;
    case DER_ZELK_TAG_BMP_STRING:
      return der_zelk_bmp_string_decode(&b, reinterpret_cast<uint16_t *>(buf),
                                        cap / 2, t.content, t.length,
                                        nullptr) >= 0;
    case DER_ZELK_TAG_UNIVERSAL_STRING:
      return der_zelk_universal_string_decode(
                 &u, reinterpret_cast<uint32_t *>(buf), cap / 4, t.content,
                 t.length, nullptr) >= 0;
  }
  return false;
}

struct Serial {
  zelk_integer rec;
  uint8_t bytes[32];
};

int by_serial(const void *a, const void *b) {
  return der_zelk_integer_cmp(static_cast<const zelk_integer *>(a),
                              static_cast<const zelk_integer *>(b));
}

MEASURED Tally e2e_job_ours(const std::vector<Cert> &certs) {
  Tally t;
  std::vector<Serial> serials(certs.size());
  std::vector<zelk_integer> sorted;
  sorted.reserve(certs.size());
  alignas(4) uint8_t value[1024];
  uint8_t key[2048];
  uint32_t arcs[32];
  for (size_t i = 0; i < certs.size(); ++i) {
    der_zelk_cursor c, tbs, seq, name, rdn;
    der_zelk_cursor_init(&c, certs[i].der, certs[i].len);
    zelk_oid alg;
    zelk_bit_string bits;
    Serial &s = serials[i];
    bool ok =
        der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, &c, nullptr) == 0 &&
        der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, &tbs, nullptr) == 0 &&
        der_zelk_cursor_get_optional(
            &tbs, DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED | 0, nullptr,
            nullptr) >= 0 &&
        der_zelk_cursor_get_integer(&tbs, 0, &s.rec, s.bytes, sizeof s.bytes,
                                    nullptr) >= 0 &&
        der_zelk_cursor_get(&tbs, DER_ZELK_ID_SEQUENCE, &seq, nullptr) == 0 &&
        der_zelk_cursor_get_oid(&seq, 0, &alg, arcs, 32, nullptr) >= 0 &&
        der_zelk_cursor_get(&tbs, DER_ZELK_ID_SEQUENCE, &name, nullptr) == 0;
    while (ok && name.length != 0) {
      ok = der_zelk_cursor_get(&name, DER_ZELK_ID_SET, &rdn, nullptr) == 0;
      while (ok && rdn.length != 0) {
        der_zelk_cursor atv;
        der_zelk_tlv v;
        zelk_oid type;
        ok = der_zelk_cursor_get(&rdn, DER_ZELK_ID_SEQUENCE, &atv, nullptr) ==
                 0 &&
             der_zelk_cursor_get_oid(&atv, 0, &type, arcs, 32, nullptr) >= 0 &&
             der_zelk_cursor_get_any(&atv, &v, nullptr, nullptr) == 0 &&
             decode_value(v, value, sizeof value);
        t.attributes += ok;
      }
    }
    ok = ok &&
         der_zelk_cursor_get(&tbs, DER_ZELK_ID_SEQUENCE, nullptr, nullptr) ==
             0 &&  // validity
         der_zelk_cursor_get(&tbs, DER_ZELK_ID_SEQUENCE, nullptr, nullptr) ==
             0 &&  // subject
         der_zelk_cursor_get(&tbs, DER_ZELK_ID_SEQUENCE, &seq, nullptr) == 0 &&
         der_zelk_cursor_get(&seq, DER_ZELK_ID_SEQUENCE, nullptr, nullptr) ==
             0 &&
         der_zelk_cursor_get_bit_string(&seq, 0, &bits, key, sizeof key,
                                        nullptr) >= 0;
    if (!ok) abort();  // every certificate is read whole
    sorted.push_back(s.rec);
    ++t.certs;
  }
  dercmp::sort(sorted.begin(), sorted.end());
  for (const Serial &s : serials)
    t.found += bsearch(&s.rec, sorted.data(), sorted.size(), sizeof sorted[0],
                       by_serial) != nullptr;
  return t;
}

// --- OpenSSL: d2i_X509 ----------------------------------------------------

int by_asn1_integer(const void *a, const void *b) {
  return ASN1_INTEGER_cmp(*static_cast<const ASN1_INTEGER *const *>(a),
                          *static_cast<const ASN1_INTEGER *const *>(b));
}

MEASURED Tally e2e_job_x509(const std::vector<Cert> &certs) {
  Tally t;
  std::vector<X509 *> xs;
  std::vector<const ASN1_INTEGER *> sorted;
  size_t sink = 0;
  for (const Cert &c : certs) {
    const unsigned char *p = c.der;
    X509 *x = d2i_X509(nullptr, &p, static_cast<long>(c.len));
    if (!x) abort();
    xs.push_back(x);
    const ASN1_OBJECT *alg;
    X509_ALGOR_get0(&alg, nullptr, nullptr, X509_get0_tbs_sigalg(x));
    sink += OBJ_length(alg);
    const X509_NAME *issuer = X509_get_issuer_name(x);
    for (int i = 0; i < X509_NAME_entry_count(issuer); ++i) {
      const X509_NAME_ENTRY *e = X509_NAME_get_entry(issuer, i);
      sink += OBJ_length(X509_NAME_ENTRY_get_object(e));
      sink +=
          static_cast<size_t>(ASN1_STRING_length(X509_NAME_ENTRY_get_data(e)));
      ++t.attributes;
    }
    sink += static_cast<size_t>(ASN1_STRING_length(X509_get0_pubkey_bitstr(x)));
    sorted.push_back(X509_get0_serialNumber(x));
    ++t.certs;
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const ASN1_INTEGER *a, const ASN1_INTEGER *b) {
              return ASN1_INTEGER_cmp(a, b) < 0;
            });
  for (X509 *x : xs) {
    const ASN1_INTEGER *s = X509_get0_serialNumber(x);
    t.found += bsearch(&s, sorted.data(), sorted.size(), sizeof sorted[0],
                       by_asn1_integer) != nullptr;
  }
  for (X509 *x : xs) X509_free(x);
  benchmark::DoNotOptimize(sink);
  return t;
}

// --- OpenSSL: the element walk --------------------------------------------

// Reads the header at *p (before `end`) of an element that must be
// constructed with `tag` (universal, or context-specific with `cls`), and
// returns the end of its content, or null.
const unsigned char *enter(const unsigned char **p, const unsigned char *end,
                           int want, int want_class = V_ASN1_UNIVERSAL) {
  long len;
  int tag, cls;
  int r = ASN1_get_object(p, &len, &tag, &cls, end - *p);
  if ((r & 0x80) || !(r & V_ASN1_CONSTRUCTED) || tag != want ||
      cls != want_class)
    return nullptr;
  return *p + len;
}

// The tag of the element at `p` (before `end`), or -1.
int peek(const unsigned char *p, const unsigned char *end) {
  long len;
  int tag, cls;
  int r = ASN1_get_object(&p, &len, &tag, &cls, end - p);
  return (r & 0x80) || cls != V_ASN1_UNIVERSAL ? -1 : tag;
}

// One attribute value, decoded by OpenSSL's d2i of its type, and freed.
bool walk_value(const unsigned char **p, const unsigned char *end) {
  long n = end - *p;
  ASN1_STRING *s = nullptr;
  switch (peek(*p, end)) {
    case V_ASN1_PRINTABLESTRING:
      s = d2i_ASN1_PRINTABLESTRING(nullptr, p, n);
      break;
    case V_ASN1_UTF8STRING:
      s = d2i_ASN1_UTF8STRING(nullptr, p, n);
      break;
    case V_ASN1_IA5STRING:
      s = d2i_ASN1_IA5STRING(nullptr, p, n);
      break;
    case V_ASN1_T61STRING:
      s = d2i_ASN1_T61STRING(nullptr, p, n);
      break;
    case V_ASN1_BMPSTRING:
      s = d2i_ASN1_BMPSTRING(nullptr, p, n);
      break;
    case V_ASN1_UNIVERSALSTRING:
      s = d2i_ASN1_UNIVERSALSTRING(nullptr, p, n);
      break;
  }
  ASN1_STRING_free(s);
  return s != nullptr;
}

MEASURED Tally e2e_job_walk(const std::vector<Cert> &certs) {
  Tally t;
  std::vector<ASN1_INTEGER *> serials, sorted;
  for (const Cert &c : certs) {
    const unsigned char *p = c.der, *end = c.der + c.len, *q;
    const unsigned char *cert = enter(&p, end, V_ASN1_SEQUENCE);
    const unsigned char *tbs =
        cert ? enter(&p, cert, V_ASN1_SEQUENCE) : nullptr;
    if (!tbs) abort();
    q = p;
    if (const unsigned char *v = enter(&q, tbs, 0, V_ASN1_CONTEXT_SPECIFIC))
      p = v;  // past the version
    ASN1_INTEGER *serial = d2i_ASN1_INTEGER(nullptr, &p, tbs - p);
    const unsigned char *alg =
        serial ? enter(&p, tbs, V_ASN1_SEQUENCE) : nullptr;
    ASN1_OBJECT *o = alg ? d2i_ASN1_OBJECT(nullptr, &p, alg - p) : nullptr;
    ASN1_OBJECT_free(o);
    p = alg;  // past the parameters
    const unsigned char *name = o ? enter(&p, tbs, V_ASN1_SEQUENCE) : nullptr;
    bool ok = name != nullptr;
    while (ok && p < name) {
      const unsigned char *rdn = enter(&p, name, V_ASN1_SET);
      ok = rdn != nullptr;
      while (ok && p < rdn) {
        const unsigned char *atv = enter(&p, rdn, V_ASN1_SEQUENCE);
        ASN1_OBJECT *type =
            atv ? d2i_ASN1_OBJECT(nullptr, &p, atv - p) : nullptr;
        ok = type && walk_value(&p, atv) && p == atv;
        ASN1_OBJECT_free(type);
        t.attributes += ok;
      }
    }
    // Validity and subject are passed over, as ours passes them.
    const unsigned char *next = ok ? enter(&p, tbs, V_ASN1_SEQUENCE) : nullptr;
    if (next) next = enter(&(p = next), tbs, V_ASN1_SEQUENCE);
    const unsigned char *spki = nullptr, *kalg = nullptr;
    if (next) spki = enter(&(p = next), tbs, V_ASN1_SEQUENCE);
    if (spki) kalg = enter(&p, spki, V_ASN1_SEQUENCE);
    ASN1_BIT_STRING *key = nullptr;
    if (kalg) key = d2i_ASN1_BIT_STRING(nullptr, &(p = kalg), spki - kalg);
    if (!key) abort();  // every certificate is read whole
    ASN1_BIT_STRING_free(key);
    serials.push_back(serial);
    ++t.certs;
  }
  sorted = serials;
  std::sort(sorted.begin(), sorted.end(),
            [](const ASN1_INTEGER *a, const ASN1_INTEGER *b) {
              return ASN1_INTEGER_cmp(a, b) < 0;
            });
  for (ASN1_INTEGER *s : serials)
    t.found += bsearch(&s, sorted.data(), sorted.size(), sizeof sorted[0],
                       by_asn1_integer) != nullptr;
  for (ASN1_INTEGER *s : serials) ASN1_INTEGER_free(s);
  return t;
}

// --- the limit --------------------------------------------------------------

// Eight bytes a load, folded into one word, the rest one by one.
MEASURED uint64_t e2e_job_limit(const std::vector<Cert> &certs) {
  uint64_t sum = 0;
  for (const Cert &c : certs) {
    size_t i = 0;
    for (uint64_t w; i + 8 <= c.len; i += 8) {
      std::memcpy(&w, c.der + i, 8);
      sum ^= w;
    }
    for (; i < c.len; ++i) sum += c.der[i];
  }
  return sum;
}

// --- the certificates -------------------------------------------------------

Bytes read_file(const char *path) {
  Bytes b;
  if (FILE *f = fopen(path, "rb")) {
    uint8_t chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
      b.insert(b.end(), chunk, chunk + n);
    fclose(f);
  }
  return b;
}

// The DER of each certificate: tests/data/cert.der and every block of the
// system bundle, read by OpenSSL (outside every measurement).
std::vector<Bytes> load() {
  std::vector<Bytes> out;
  Bytes own = read_file(DERCMP_SOURCE_DIR "/tests/data/cert.der");
  if (own.empty()) fprintf(stderr, "e2e: no tests/data/cert.der\n"), exit(1);
  out.push_back(own);
  if (BIO *bio = BIO_new_file("/etc/ssl/certs/ca-certificates.crt", "r")) {
    char *name = nullptr, *header = nullptr;
    unsigned char *data = nullptr;
    long len;
    while (PEM_read_bio(bio, &name, &header, &data, &len) == 1) {
      if (strcmp(name, "CERTIFICATE") == 0) out.emplace_back(data, data + len);
      OPENSSL_free(name);
      OPENSSL_free(header);
      OPENSSL_free(data);
    }
    BIO_free(bio);
  }
  return out;
}

// `distinct` laid out one after another, `copies` times: each copy its own
// bytes, as certificates read from many files are.
std::vector<Cert> layout(const std::vector<Bytes> &distinct, size_t copies) {
  size_t total = 0;
  for (const Bytes &b : distinct) total += b.size();
  auto *arena = new Bytes(total * copies);  // never freed
  std::vector<Cert> certs;
  size_t at = 0;
  for (size_t k = 0; k < copies; ++k) {
    for (const Bytes &b : distinct) {
      std::copy(b.begin(), b.end(), arena->begin() + static_cast<long>(at));
      certs.push_back({arena->data() + at, b.size()});
      at += b.size();
    }
  }
  return certs;
}

// Runs `job` over `certs` once, uncounted, then once and twice, each
// counted and dumped as e2e/cert/<impl>/<certificates>/<runs>.
template <class Job>
void count(const char *impl, const std::vector<Cert> &certs, Job job) {
  job(certs);
  for (int runs : {1, 2}) {
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < runs; ++i) benchmark::DoNotOptimize(job(certs));
    std::string dump = "e2e/cert/" + std::string(impl) + "/" +
                       std::to_string(certs.size()) + "/" +
                       std::to_string(runs);
    CALLGRIND_DUMP_STATS_AT(dump.c_str());
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool instr = argc == 2 && strcmp(argv[1], "--instr") == 0;
  std::vector<Bytes> distinct = load();
  // The ways must agree on what they found before any of them is measured.
  std::vector<Cert> once = layout(distinct, 1);
  Tally ours = e2e_job_ours(once), x509 = e2e_job_x509(once),
        walk = e2e_job_walk(once);
  if (!(ours == x509 && ours == walk) || ours.found != ours.certs) {
    fprintf(stderr,
            "e2e: the ways disagree: ours %zu/%zu/%zu, x509 %zu/%zu/%zu, "
            "walk %zu/%zu/%zu (certificates/attributes/found)\n",
            ours.certs, ours.attributes, ours.found, x509.certs,
            x509.attributes, x509.found, walk.certs, walk.attributes,
            walk.found);
    return 1;
  }
  if (instr) {
    count("ours", once, e2e_job_ours);
    count("x509", once, e2e_job_x509);
    count("walk", once, e2e_job_walk);
    count("limit", once, e2e_job_limit);
    return 0;
  }
  const char *env = getenv("DERCMP_BENCH_COUNT");  // small for a smoke run
  size_t want = env ? strtoul(env, nullptr, 10) : 100000;
  auto *many = new std::vector<Cert>(
      layout(distinct, std::max<size_t>(1, want / distinct.size())));
  auto reg = [&](const char *impl, auto job) {
    benchmark::RegisterBenchmark(("e2e/" + std::string(impl)).c_str(),
                                 [=](benchmark::State &st) {
                                   for (auto _ : st)
                                     benchmark::DoNotOptimize(job(*many));
                                   st.counters["certs"] =
                                       static_cast<double>(many->size());
                                 })
        ->Unit(benchmark::kMillisecond);
  };
  reg("ours", e2e_job_ours);
  reg("x509", e2e_job_x509);
  reg("walk", e2e_job_walk);
  reg("limit", e2e_job_limit);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
