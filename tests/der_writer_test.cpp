// SPDX-License-Identifier: MIT
// The document writer of der_codec.h: what it writes, what it refuses and
// where, the size contract over every capacity with a guard page, nesting,
// the length forms with content moved, the order of a SET OF, and a round
// trip over real certificates.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec_util.h"
#include "der_codec.h"
#include "test_util.h"
#include "writer_util.h"

namespace {

using dercmp_test::Bytes;
using dercmp_test::Element;
using dercmp_test::GuardedBuffer;
using dercmp_test::Hex;
using dercmp_test::Kind;
using dercmp_test::Value;
using Calls = std::function<void(der_zelk_writer *)>;

const uint32_t kSeq = DER_ZELK_ID_SEQUENCE;
const uint32_t kSet = DER_ZELK_ID_SET;
const uint32_t kCtx = DER_ZELK_ID_CONTEXT;
const uint32_t kCons = DER_ZELK_ID_CONSTRUCTED;

// The calls through a size query, then into an array of exactly the size
// that ends at a guard page: both give the same size, and the second the
// document, which is returned. A refusal is returned in `*err` (both
// passes must agree on it) with an empty document.
Bytes Write(const Calls &calls, der_zelk_error *err = nullptr) {
  der_zelk_writer w;
  der_zelk_writer_init(&w, nullptr, 0);
  calls(&w);
  der_zelk_error e1 = {-1, 0};
  ptrdiff_t n = der_zelk_writer_finish(&w, &e1);
  static GuardedBuffer guard(1 << 16);
  size_t cap = n < 0 ? 64 : static_cast<size_t>(n);
  Bytes big;
  uint8_t *out = cap <= (1 << 16)
                     ? static_cast<uint8_t *>(guard.WritableEnd(cap))
                     : (big.resize(cap), big.data());
  der_zelk_writer_init(&w, out, cap);
  calls(&w);
  der_zelk_error e2 = {-1, 0};
  EXPECT_EQ(der_zelk_writer_finish(&w, &e2), n);
  if (n < 0) {
    EXPECT_EQ(e1.code, e2.code);
    EXPECT_EQ(e1.offset, e2.offset);
    if (err != nullptr) *err = e2;
    return Bytes();
  }
  return Bytes(out, out + n);
}

Bytes H(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

zelk_octet_string Str(const char *s) {
  return {static_cast<uint32_t>(strlen(s)),
          reinterpret_cast<uint8_t *>(const_cast<char *>(s))};
}

uint32_t kSha256Rsa[] = {1, 2, 840, 113549, 1, 1, 11};
uint8_t kSerial[] = {0x01, 0x00};

TEST(Writer, WritesWhatIsAsked) {
  const zelk_oid oid = {7, kSha256Rsa};
  const zelk_octet_string cn = Str("Example CA");
  const zelk_integer serial = {2, kSerial, 0};
  const zelk_integer minus = {2, kSerial, 1};
  const struct {
    const char *what;
    Calls calls;
    Bytes want;
  } kCases[] = {
      // Nothing written is an empty document.
      {"empty", [](der_zelk_writer *) {}, Bytes()},
      // An empty constructed element: the reserved byte is its length.
      {"empty sequence",
       [](der_zelk_writer *w) {
         der_zelk_writer_begin(w, kSeq);
         der_zelk_writer_end(w);
       },
       H({0x30, 0x00})},
      // Several top-level elements, one after another.
      {"two elements",
       [](der_zelk_writer *w) {
         der_zelk_writer_put(w, DER_ZELK_TAG_NULL, nullptr, 0);
         der_zelk_writer_put(w, DER_ZELK_TAG_BOOLEAN, H({0xff}).data(), 1);
       },
       H({0x05, 0x00, 0x01, 0x01, 0xff})},
      // An AlgorithmIdentifier with NULL parameters.
      {"algorithm",
       [&](der_zelk_writer *w) {
         der_zelk_writer_begin(w, kSeq);
         der_zelk_writer_put_oid(w, 0, &oid);
         der_zelk_writer_put(w, DER_ZELK_TAG_NULL, nullptr, 0);
         der_zelk_writer_end(w);
       },
       H({0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01,
          0x01, 0x0b, 0x05, 0x00})},
      // [0] EXPLICIT around an INTEGER, then [1] IMPLICIT INTEGER -256.
      {"explicit and implicit",
       [&](der_zelk_writer *w) {
         der_zelk_writer_begin(w, kCtx | kCons | 0);
         der_zelk_writer_put_integer(w, 0, &serial);
         der_zelk_writer_end(w);
         der_zelk_writer_put_integer(w, kCtx | 1, &minus);
       },
       H({0xa0, 0x04, 0x02, 0x02, 0x01, 0x00, 0x81, 0x02, 0xff, 0x00})},
      // An IMPLICIT tag of the universal class: an IA5String under tag 4.
      {"implicit universal",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put_ia5_string(w, DER_ZELK_TAG_OCTET_STRING, &cn);
       },
       Element(DER_ZELK_TAG_OCTET_STRING, Bytes(cn.data, cn.data + 10))},
      // High tag numbers, up to the largest an identifier holds, in every
      // class, universal included.
      {"high tags",
       [](der_zelk_writer *w) {
         der_zelk_writer_put(w, 31, nullptr, 0);
         der_zelk_writer_begin(w, DER_ZELK_ID_PRIVATE | kCons | 0x1fffffff);
         der_zelk_writer_put(w, DER_ZELK_ID_APPLICATION | 200, nullptr, 0);
         der_zelk_writer_end(w);
       },
       H({0x1f, 0x1f, 0x00, 0xff, 0x81, 0xff, 0xff, 0xff, 0x7f, 0x04, 0x5f,
          0x81, 0x48, 0x00})},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hex(Write(c.calls)), Hex(c.want));
  }
}

// Every typed put writes the encoder's content under the type's tag (id 0)
// or the IMPLICIT one, and refuses what the encoder refuses, with its code
// and index.
TEST(Writer, TypedPutsAreTheEncoders) {
  std::mt19937 rng(19);
  for (Kind k : dercmp_test::kAllKinds) {
    for (int i = 0; i < 200; ++i) {
      dercmp_test::Record r = dercmp_test::RandomRecord(k, rng);
      SCOPED_TRACE(std::string(dercmp_test::Name(k)) + " #" +
                   std::to_string(i));
      ptrdiff_t result;
      der_zelk_error want = {0, 0};
      Bytes content = dercmp_test::EncodeOwned(k, r.value, &result, &want);
      for (uint32_t id : {0u, kCtx | 3u, DER_ZELK_ID_APPLICATION | 40u}) {
        der_zelk_error got = {0, 0};
        Bytes doc = Write(
            [&](der_zelk_writer *w) {
              der_zelk_writer_begin(w, kSeq);
              dercmp_test::WriterPut(w, k, id, r.value);
              der_zelk_writer_end(w);
            },
            &got);
        if (result < 0) {
          EXPECT_EQ(got.code, want.code);
          EXPECT_EQ(got.offset, want.offset);
        } else {
          uint32_t tag = id == 0 ? dercmp_test::Tag(k) : id;
          EXPECT_EQ(Hex(doc), Hex(Element(kSeq, Element(tag, content))));
        }
      }
    }
  }
}

TEST(Writer, Refusals) {
  const zelk_octet_string bad_printable = Str("ab@c");
  const zelk_octet_string bad_ia5 = Str("ab\x80");
  const zelk_octet_string text = Str("abc");
  uint8_t zero_first[] = {0x00, 0x01};
  const zelk_integer leading_zero = {2, zero_first, 0};
  uint32_t arcs[] = {3, 1};
  const zelk_oid bad_oid = {2, arcs};
  uint16_t units[] = {0x41, 0xd800};
  const zelk_bmp_string surrogate = {2, units};
  uint32_t chars[] = {0x41, 0x42, 0x110000};
  const zelk_universal_string beyond = {3, chars};
  const Bytes null_element = H({0x05, 0x00});
  const struct {
    const char *what;
    Calls calls;
    int code;
    size_t offset;
  } kCases[] = {
      // _begin of a primitive identifier (SEQUENCE without the bit).
      {"begin primitive",
       [](der_zelk_writer *w) {
         der_zelk_writer_begin(w, DER_ZELK_TAG_SEQUENCE);
       },
       DER_ZELK_E_WRITER_PRIMITIVE, 0},
      // A constructed INTEGER: a header the reader refuses.
      {"constructed integer",
       [](der_zelk_writer *w) {
         der_zelk_writer_begin(w, kCons | DER_ZELK_TAG_INTEGER);
       },
       DER_ZELK_E_WRITER_IDENTIFIER, 0},
      // Universal tag 0, constructed: end-of-contents.
      {"begin tag 0",
       [](der_zelk_writer *w) { der_zelk_writer_begin(w, kCons | 0); },
       DER_ZELK_E_WRITER_IDENTIFIER, 0},
      // Universal tag 0, primitive, through _put's identifier 0.
      {"put tag 0",
       [](der_zelk_writer *w) { der_zelk_writer_put(w, 0, nullptr, 0); },
       DER_ZELK_E_WRITER_IDENTIFIER, 0},
      // A primitive SET, after an element: offset counts it.
      {"put primitive set",
       [](der_zelk_writer *w) {
         der_zelk_writer_put(w, DER_ZELK_TAG_NULL, nullptr, 0);
         der_zelk_writer_put(w, DER_ZELK_TAG_SET, nullptr, 0);
       },
       DER_ZELK_E_WRITER_IDENTIFIER, 2},
      // A typed put under a primitive SEQUENCE tag.
      {"ia5 as sequence",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put_ia5_string(w, DER_ZELK_TAG_SEQUENCE, &text);
       },
       DER_ZELK_E_WRITER_IDENTIFIER, 0},
      // _put with the constructed bit.
      {"put constructed",
       [](der_zelk_writer *w) {
         der_zelk_writer_put(w, kCtx | kCons | 0, nullptr, 0);
       },
       DER_ZELK_E_WRITER_CONSTRUCTED, 0},
      // A typed put with the constructed bit, even with a refused record.
      {"typed constructed",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put_printable_string(w, kCtx | kCons | 1,
                                              &bad_printable);
       },
       DER_ZELK_E_WRITER_CONSTRUCTED, 0},
      // _put_element of nothing.
      {"element empty",
       [](der_zelk_writer *w) { der_zelk_writer_put_element(w, nullptr, 0); },
       DER_ZELK_E_WRITER_ELEMENT, 0},
      // _put_element of an element and a byte more.
      {"element trailing",
       [](der_zelk_writer *w) {
         der_zelk_writer_put_element(w, H({0x05, 0x00, 0x00}).data(), 3);
       },
       DER_ZELK_E_WRITER_ELEMENT, 0},
      // _put_element of a truncated element.
      {"element truncated",
       [](der_zelk_writer *w) {
         der_zelk_writer_put_element(w, H({0x04, 0x02, 0x00}).data(), 3);
       },
       DER_ZELK_E_WRITER_ELEMENT, 0},
      // _put_element of a header the reader refuses (indefinite length).
      {"element indefinite",
       [](der_zelk_writer *w) {
         der_zelk_writer_put_element(w, H({0x30, 0x80, 0x00, 0x00}).data(), 4);
       },
       DER_ZELK_E_WRITER_ELEMENT, 0},
      // The offset leaves out the two headers still open, and counts the
      // content before the fault.
      {"offset inside",
       [&](der_zelk_writer *w) {
         der_zelk_writer_begin(w, kSeq);
         der_zelk_writer_begin(w, kSet);
         der_zelk_writer_put_element(w, null_element.data(), 2);
         der_zelk_writer_put_octet_string(w, 0, &text);
         der_zelk_writer_put_element(w, nullptr, 0);
       },
       DER_ZELK_E_WRITER_ELEMENT, 7},
      // _end with nothing open, after a closed element of 2 bytes.
      {"end nothing open",
       [](der_zelk_writer *w) {
         der_zelk_writer_begin(w, kSeq);
         der_zelk_writer_end(w);
         der_zelk_writer_end(w);
       },
       DER_ZELK_E_WRITER_NOTHING_OPEN, 2},
      // One element open at the end: its content counts, its header not.
      {"left open",
       [](der_zelk_writer *w) {
         der_zelk_writer_begin(w, kSeq);
         der_zelk_writer_put(w, DER_ZELK_TAG_NULL, nullptr, 0);
       },
       DER_ZELK_E_WRITER_OPEN, 2},
      // One nested element past the limit.
      {"too deep",
       [](der_zelk_writer *w) {
         for (int i = 0; i <= DER_ZELK_WRITER_DEPTH; ++i)
           der_zelk_writer_begin(w, kSeq);
       },
       DER_ZELK_E_WRITER_DEPTH, 0},
      // The encoders' refusals, at the index of the offending element.
      {"printable",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put_printable_string(w, 0, &bad_printable);
       },
       DER_ZELK_E_PRINTABLE_CHARACTER, 2},
      {"ia5",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put_ia5_string(w, 0, &bad_ia5);
       },
       DER_ZELK_E_IA5_CHARACTER, 2},
      {"integer",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put_integer(w, 0, &leading_zero);
       },
       DER_ZELK_E_INTEGER_LEADING_ZERO, 0},
      {"oid",
       [&](der_zelk_writer *w) { der_zelk_writer_put_oid(w, 0, &bad_oid); },
       DER_ZELK_E_OID_FIRST_ARC, 0},
      {"bmp",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put_bmp_string(w, kCtx | 2, &surrogate);
       },
       DER_ZELK_E_BMP_SURROGATE, 1},
      {"universal",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put_universal_string(w, 0, &beyond);
       },
       DER_ZELK_E_UNIVERSAL_RANGE, 2},
      // Sticky: the first refusal stays, whatever follows, and a later
      // _end does not close anything.
      {"first stays",
       [&](der_zelk_writer *w) {
         der_zelk_writer_begin(w, kSeq);
         der_zelk_writer_put_oid(w, 0, &bad_oid);
         der_zelk_writer_end(w);
         der_zelk_writer_end(w);
         der_zelk_writer_put(w, kCons, nullptr, 0);
       },
       DER_ZELK_E_OID_FIRST_ARC, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    der_zelk_error err = {-1, 0};
    EXPECT_EQ(Write(c.calls, &err), Bytes());
    EXPECT_EQ(err.code, c.code);
    EXPECT_EQ(err.offset, c.offset);
    EXPECT_STRNE(der_zelk_error_string(c.code), der_zelk_error_string(-1));
    // No error record to fill: still -1.
    der_zelk_writer w;
    der_zelk_writer_init(&w, nullptr, 0);
    c.calls(&w);
    EXPECT_EQ(der_zelk_writer_finish(&w, nullptr), -1);
  }
}

// A document with short and long lengths at every depth, written at every
// capacity from 0 to its size and one more, each array ending at a guard
// page: the size is always the same, a write past `cap` faults, and from
// the exact size on the array holds the document.
TEST(Writer, SizeContractAtEveryCapacity) {
  const Bytes big(300, 0x5a);
  const zelk_octet_string text = Str("a name");
  const Calls calls = [&](der_zelk_writer *w) {
    der_zelk_writer_begin(w, kSeq);
    der_zelk_writer_begin(w, kSet);
    der_zelk_writer_put_printable_string(w, 0, &text);
    der_zelk_writer_end(w);
    der_zelk_writer_begin(w, kCtx | kCons | 1);
    der_zelk_writer_begin(w, kSeq);
    der_zelk_writer_put(w, DER_ZELK_TAG_OCTET_STRING, big.data(), big.size());
    der_zelk_writer_end(w);
    der_zelk_writer_end(w);
    der_zelk_writer_put_printable_string(w, kCtx | 2, &text);
    der_zelk_writer_end(w);
  };
  const Bytes want = Element(kSeq, [&] {
    Bytes b = Element(kSet, Element(DER_ZELK_TAG_PRINTABLE_STRING,
                                    Bytes(text.data, text.data + 6)));
    Bytes inner =
        Element(kCtx | kCons | 1,
                Element(kSeq, Element(DER_ZELK_TAG_OCTET_STRING, big)));
    b.insert(b.end(), inner.begin(), inner.end());
    Bytes last = Element(kCtx | 2, Bytes(text.data, text.data + 6));
    b.insert(b.end(), last.begin(), last.end());
    return b;
  }());
  ASSERT_EQ(Hex(Write(calls)), Hex(want));
  GuardedBuffer guard(want.size() + 1);
  for (size_t cap = 0; cap <= want.size() + 1; ++cap) {
    SCOPED_TRACE("cap " + std::to_string(cap));
    uint8_t *out = static_cast<uint8_t *>(guard.WritableEnd(cap));
    der_zelk_writer w;
    der_zelk_writer_init(&w, out, cap);
    calls(&w);
    der_zelk_error err = {-1, 0};
    ASSERT_EQ(der_zelk_writer_finish(&w, &err), want.size());
    EXPECT_EQ(err.code, -1);
    if (cap >= want.size()) {
      EXPECT_EQ(Hex(Bytes(out, out + want.size())), Hex(want));
    }
  }
}

// Nesting to the limit: 32 SEQUENCEs, each the only element of the one
// around it, around nothing or around a long element, which moves all 32
// lengths; one more is refused.
TEST(Writer, NestsToTheLimit) {
  for (size_t inner : {size_t{0}, size_t{70000}}) {
    SCOPED_TRACE("inner " + std::to_string(inner));
    const Bytes content(inner, 0x33);
    Bytes want =
        inner == 0 ? Bytes() : Element(DER_ZELK_TAG_OCTET_STRING, content);
    for (int i = 0; i < DER_ZELK_WRITER_DEPTH; ++i) want = Element(kSeq, want);
    const Calls nest = [&](der_zelk_writer *w) {
      for (int i = 0; i < DER_ZELK_WRITER_DEPTH; ++i)
        der_zelk_writer_begin(w, kSeq);
      if (inner != 0)
        der_zelk_writer_put(w, DER_ZELK_TAG_OCTET_STRING, content.data(),
                            inner);
      for (int i = 0; i < DER_ZELK_WRITER_DEPTH; ++i) der_zelk_writer_end(w);
    };
    EXPECT_EQ(Write(nest), want);
    der_zelk_error err = {-1, 0};
    Write(
        [&](der_zelk_writer *w) {
          der_zelk_writer_put(w, DER_ZELK_TAG_NULL, nullptr, 0);
          der_zelk_writer_begin(w, kSeq);
          nest(w);
          der_zelk_writer_end(w);
        },
        &err);
    EXPECT_EQ(err.code, DER_ZELK_E_WRITER_DEPTH);
    EXPECT_EQ(err.offset, 2u);
  }
}

// Content of each length where its form changes, as _put, _put_element, a
// typed put (whose content the writer moves) and inside a SEQUENCE (whose
// content _end moves): the headers are der_zelk_tlv_write_header's.
TEST(Writer, LengthForms) {
  const struct {
    size_t length;
    size_t header;  // of the OCTET STRING
  } kCases[] = {
      {0, 2},                // the short form's least
      {127, 2},              // the short form's most
      {128, 3},              // one length byte
      {255, 3},              // one length byte's most
      {256, 4},              // two
      {65535, 4},            // two's most
      {65536, 5},            // three
      {size_t{1} << 24, 6},  // four
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    Bytes content(c.length);
    for (size_t i = 0; i < content.size(); ++i)
      content[i] = static_cast<uint8_t>(i * 7 + 1);
    const Bytes element = Element(DER_ZELK_TAG_OCTET_STRING, content);
    ASSERT_EQ(element.size(), c.header + c.length);
    const zelk_octet_string v = {static_cast<uint32_t>(c.length),
                                 content.data()};
    const Calls kinds[] = {
        [&](der_zelk_writer *w) {
          der_zelk_writer_put(w, DER_ZELK_TAG_OCTET_STRING, content.data(),
                              content.size());
        },
        [&](der_zelk_writer *w) {
          der_zelk_writer_put_element(w, element.data(), element.size());
        },
        [&](der_zelk_writer *w) { der_zelk_writer_put_octet_string(w, 0, &v); },
    };
    for (const Calls &put : kinds) {
      EXPECT_TRUE(Write(put) == element);
      EXPECT_TRUE(Write([&](der_zelk_writer *w) {
                    der_zelk_writer_begin(w, kSeq);
                    put(w);
                    der_zelk_writer_end(w);
                  }) == Element(kSeq, element));
    }
  }
}

// der_zelk_set_of_cmp against the rule as it reads: pad the shorter with
// zero octets, compare, then the shorter first; over random encodings of
// bytes near the edges, with the laws of an order, and qsort with it
// sorts as std::sort with the model does.
int PaddedOrder(const Bytes &a, const Bytes &b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int Sign(int x) { return (x > 0) - (x < 0); }

TEST(Writer, SetOfOrder) {
  std::mt19937 rng(1190);
  const uint8_t kBytes[] = {0x00, 0x00, 0x01, 0x30, 0x7f, 0x80, 0xff};
  std::vector<Bytes> v;
  for (int i = 0; i < 300; ++i) {
    Bytes b(rng() % 6);
    for (uint8_t &x : b) x = kBytes[rng() % sizeof kBytes];
    v.push_back(b);
  }
  for (const Bytes &a : v) {
    for (const Bytes &b : v) {
      SCOPED_TRACE(Hex(a) + " vs " + Hex(b));
      int got = der_zelk_set_of_cmp(a.data(), a.size(), b.data(), b.size());
      ASSERT_EQ(Sign(got), PaddedOrder(a, b));
      ASSERT_EQ(Sign(got), -Sign(der_zelk_set_of_cmp(b.data(), b.size(),
                                                     a.data(), a.size())));
    }
  }
  std::vector<Bytes> want = v;
  std::sort(want.begin(), want.end(), [](const Bytes &a, const Bytes &b) {
    return PaddedOrder(a, b) < 0;
  });
  std::vector<const Bytes *> p;
  for (const Bytes &b : v) p.push_back(&b);
  qsort(p.data(), p.size(), sizeof p[0], [](const void *x, const void *y) {
    const Bytes &a = **static_cast<const Bytes *const *>(x);
    const Bytes &b = **static_cast<const Bytes *const *>(y);
    return der_zelk_set_of_cmp(a.data(), a.size(), b.data(), b.size());
  });
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(*p[i], want[i]);
}

// Every certificate at hand, walked with the cursor and written again
// element by element (records decoded and put through their encoders),
// gives back exactly its bytes.
TEST(Writer, RoundTripCertificates) {
  std::vector<Bytes> certs = dercmp_test::Certificates(DERCMP_TEST_DATA);
  ASSERT_FALSE(certs[0].empty());
  printf("rewriting %zu certificates\n", certs.size());
  for (size_t i = 0; i < certs.size(); ++i) {
    SCOPED_TRACE("certificate " + std::to_string(i));
    const Bytes &cert = certs[i];
    ASSERT_FALSE(cert.empty());
    Bytes back = Write([&](der_zelk_writer *w) {
      der_zelk_cursor c;
      der_zelk_cursor_init(&c, cert.data(), cert.size());
      EXPECT_TRUE(dercmp_test::Rewrite(w, c));
    });
    EXPECT_TRUE(back == cert);
  }
}

}  // namespace
