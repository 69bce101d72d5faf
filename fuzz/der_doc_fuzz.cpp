// SPDX-License-Identifier: MIT
// der_doc_fuzz.cpp: checks the document layer of der_codec.h, the cursor
// and UTF8String, against der_zelk_tlv_read, the decoders and a plain model
// of UTF-8, on inputs read from the fuzzer's bytes.
//
// The input, read through FuzzedDataProvider, is a document (raw bytes, or
// a tree of elements whose headers der_zelk_tlv_write_header writes) and
// then a random walk over it: a stack of cursors, and steps, each one of
//   get, get_element, get_optional (the identifier that the next element
//   has, or one a bit away from it, or any), get_any, finish, a typed read
//   of any of the nine types (with or without a record, a buffer short or
//   long enough), a step into a result cursor or back out of one;
// each result, refusal and move must be what der_zelk_tlv_read, the
// identifier's fields and the type's decoder say, offsets counted from
// the start of the document. Bytes through der_zelk_utf8_string_decode and
// _encode must give the plain model's code and offset, or the bytes.
// Documents and UTF-8 inputs end where an inaccessible page begins.
//
// fuzz/corpus-doc/ is a fuzz run merged down to the inputs that reach new
// edges; CI checks that it covers all of the sources named in
// .ci/stages/30-fuzz.sh. To make it again, with dercmp_doc_fuzz built
// (DERCMP_FUZZ=ON) in $b:
//   f=$b/fuzz/dercmp_doc_fuzz; mkdir /tmp/grown
//   $f -max_len=1024 -max_total_time=600 -jobs=4 -workers=4 /tmp/grown
//   git rm -q 'fuzz/corpus-doc/*'; mkdir fuzz/corpus-doc
//   $f -merge=1 -use_counters=0 fuzz/corpus-doc /tmp/grown

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec_util.h"
#include "der_codec.h"
#include "fuzz_check.h"
#include "test_util.h"

namespace {

using dercmp_test::GuardedBuffer;

// The most elements a record counts, as fuzz/CMakeLists.txt builds the
// library for this target.
#ifdef DERCMP_TEST_MAX_LENGTH
const size_t kMaxLength = DERCMP_TEST_MAX_LENGTH;
#else
const size_t kMaxLength = UINT32_MAX;
#endif

const size_t kMaxDoc = 2048;
const der_zelk_error kUnset = {-99, 99};

bool SameError(const der_zelk_error &a, const der_zelk_error &b) {
  return a.code == b.code && a.offset == b.offset;
}

bool Same(const der_zelk_cursor &a, const der_zelk_cursor &b) {
  return a.data == b.data && a.length == b.length && a.offset == b.offset;
}

const uint8_t *Place(GuardedBuffer &g, const std::vector<uint8_t> &v) {
  return static_cast<const uint8_t *>(g.PlaceAtEnd(v.data(), v.size()));
}

// --- The model of UTF-8: the code points a sequence can still reach.

// After the lead byte and the continuation bytes read so far, the
// sequence's code point lies in [low, high]; it is refused as soon as no
// code point there is allowed for its length.
int Utf8Judge(uint32_t low, uint32_t high, size_t size) {
  const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (high < kLeast[size]) return DER_ZELK_E_UTF8_OVERLONG;
  if (low >= 0xD800 && high <= 0xDFFF) return DER_ZELK_E_UTF8_SURROGATE;
  if (low > 0x10FFFF) return DER_ZELK_E_UTF8_RANGE;
  return 0;
}

der_zelk_error Utf8Model(const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n;) {
    uint8_t c = p[i];
    size_t size = c < 0x80 ? 1 : c < 0xC0 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (size == 0) return {DER_ZELK_E_UTF8_CONTINUATION, i};
    if (c >= 0xF8) return {DER_ZELK_E_UTF8_RANGE, i};
    uint32_t v = size == 1 ? c : c & (0xFFu >> (size + 1));
    for (size_t k = 1;; ++k) {
      size_t rest = 6 * (size - k);
      int code = Utf8Judge(v << rest, v << rest | ((1u << rest) - 1), size);
      if (code != 0) return {code, i};
      if (k == size) break;
      if (i + k == n) return {DER_ZELK_E_UTF8_TRUNCATED, n};
      if ((p[i + k] & 0xC0) != 0x80) return {DER_ZELK_E_UTF8_TRUNCATED, i};
      v = v << 6 | (p[i + k] & 0x3Fu);
    }
    i += size;
  }
  return {0, n};
}

void CheckUtf8(const std::vector<uint8_t> &bytes) {
  static GuardedBuffer g(kMaxDoc + 64);
  const uint8_t *p = Place(g, bytes);
  const size_t n = bytes.size();
  der_zelk_error want = Utf8Model(p, std::min(n, kMaxLength));
  // A fault that needs a byte the record cannot hold is the count's.
  if (n > kMaxLength && want.offset >= kMaxLength)
    want = {DER_ZELK_E_LENGTH_RANGE, kMaxLength};
  std::vector<uint8_t> buf(n + 1, 0xA5);
  for (size_t cap : {size_t{0}, n - (n != 0), n, n + 1}) {
    zelk_octet_string out = {77, nullptr};
    der_zelk_error err = kUnset;
    ptrdiff_t r =
        der_zelk_utf8_string_decode(&out, buf.data(), cap, p, n, &err);
    if (want.code != 0) {
      CHECK(r == -1 && SameError(err, want) && out.length == 77);
      CHECK(der_zelk_utf8_string_decode(&out, buf.data(), cap, p, n, nullptr) ==
            -1);
      continue;
    }
    CHECK(r == static_cast<ptrdiff_t>(n) && SameError(err, kUnset));
    if (cap >= n) {
      CHECK(out.length == n && out.data == buf.data());
      CHECK(n == 0 || memcmp(buf.data(), p, n) == 0);
    } else {
      CHECK(out.length == 77);
    }
  }
  // The encoder: the same rules on the record, at every length (it has no
  // count limit of its own but the bytes').
  zelk_octet_string v = {static_cast<uint32_t>(n), const_cast<uint8_t *>(p)};
  der_zelk_error ewant = Utf8Model(p, n);
  std::vector<uint8_t> out(n + 1, 0xA5);
  der_zelk_error err = kUnset;
  ptrdiff_t r = der_zelk_utf8_string_encode(out.data(), n, &v, &err);
  if (ewant.code != 0) {
    CHECK(r == -1 && SameError(err, ewant) && out[0] == 0xA5);
  } else {
    CHECK(r == static_cast<ptrdiff_t>(n) && SameError(err, kUnset));
    CHECK(n == 0 || memcmp(out.data(), p, n) == 0);
    CHECK(out[n] == 0xA5);
  }
}

// --- Documents and walks.

// A tree of elements read from the input, with headers that the writer
// makes (universal identifiers that it refuses become OCTET STRINGs).
void Tree(FuzzedDataProvider &in, int depth, std::vector<uint8_t> *out) {
  for (int count = in.ConsumeIntegralInRange(0, 4); count > 0; --count) {
    if (out->size() > kMaxDoc / 2) return;
    unsigned cls = in.ConsumeIntegralInRange(0u, 3u);
    int cons = depth > 0 && in.ConsumeBool();
    uint32_t tag = in.ConsumeBool() ? in.ConsumeIntegralInRange(0u, 34u)
                                    : in.ConsumeIntegral<uint32_t>();
    if (cls == 0 && dercmp_test::UniversalFormFault(tag, cons) != 0)
      tag = cons ? 16 : 4;
    std::vector<uint8_t> content;
    if (cons) {
      Tree(in, depth - 1, &content);
    } else {
      content = in.ConsumeBytes<uint8_t>(
          in.ConsumeIntegralInRange(size_t{0}, size_t{300}));
    }
    uint8_t header[16];
    ptrdiff_t h = der_zelk_tlv_write_header(header, sizeof header, cls, cons,
                                            tag, content.size());
    CHECK(h > 0);
    out->insert(out->end(), header, header + h);
    out->insert(out->end(), content.begin(), content.end());
  }
}

uint32_t IdOf(const der_zelk_tlv &t) {
  return uint32_t{t.tag_class} << 30 |
         static_cast<uint32_t>(t.constructed) << 29 | t.tag;
}

// The identifier to ask for: the next element's (when it has one that an
// identifier can name), one bit away from it, or any.
uint32_t PickId(FuzzedDataProvider &in, const der_zelk_cursor &c) {
  der_zelk_tlv t;
  bool has = der_zelk_tlv_read(&t, c.data, c.length, nullptr) >= 0 &&
             t.tag < (1u << 29);
  uint32_t id = has ? IdOf(t) : in.ConsumeIntegral<uint32_t>();
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return id;
    case 1:
      return id ^ (1u << in.ConsumeIntegralInRange(0, 31));
    case 2:
      return in.ConsumeIntegral<uint32_t>();
    default:
      return id & 0xFFu;
  }
}

// What a read of identifier `id` must do at `c`, by der_zelk_tlv_read.
struct Expect {
  int result;           // 0 found; -1 refused; 1 empty; 2 another id
  der_zelk_error err;   // when refused
  size_t header, size;  // when found
};

Expect Model(const der_zelk_cursor &c, bool any, uint32_t id) {
  Expect e = {0, kUnset, 0, 0};
  if (c.length == 0) {
    e.result = 1;
    e.err = {DER_ZELK_E_CURSOR_EMPTY, c.offset};
    return e;
  }
  der_zelk_tlv t;
  der_zelk_error err;
  ptrdiff_t n = der_zelk_tlv_read(&t, c.data, c.length, &err);
  if (n < 0) {
    e.result = -1;
    e.err = {err.code, c.offset + err.offset};
    return e;
  }
  if (!any && (t.tag >= (1u << 29) || IdOf(t) != id)) {
    e.result = 2;
    e.err = {DER_ZELK_E_UNEXPECTED_TAG, c.offset};
    return e;
  }
  e.header = static_cast<size_t>(t.content - c.data);
  e.size = static_cast<size_t>(n);
  return e;
}

// `c` moved past the element of `e`, from where it was (`before`).
void CheckMoved(const der_zelk_cursor &c, const der_zelk_cursor &before,
                const Expect &e) {
  CHECK(c.data == before.data + e.size && c.length == before.length - e.size &&
        c.offset == before.offset + e.size);
}

enum class Op {
  kGet,
  kGetElement,
  kGetOptional,
  kGetAny,
  kFinish,
  kTyped,
  kPop,
  kUtf8,
  kMaxValue = kUtf8
};

// A typed read's call: with the record or not, into `cap` elements.
template <typename Rec, typename T>
struct TypedRead {
  uint32_t tag;
  ptrdiff_t (*read)(der_zelk_cursor *, uint32_t, Rec *, T *, size_t,
                    der_zelk_error *);
  ptrdiff_t (*decode)(Rec *, T *, size_t, const uint8_t *, size_t,
                      der_zelk_error *);
};

template <typename Rec, typename T>
void CheckTyped(FuzzedDataProvider &in, der_zelk_cursor *c,
                const TypedRead<Rec, T> &f) {
  uint32_t id = in.ConsumeBool() ? 0 : PickId(in, *c);
  bool record = in.ConsumeBool();
  size_t cap = in.ConsumeIntegralInRange(size_t{0}, size_t{400});
  std::vector<T> buf(cap + 1);
  const der_zelk_cursor before = *c;
  Rec out;
  memset(static_cast<void *>(&out), 0xA5, sizeof out);
  der_zelk_error err = kUnset;
  ptrdiff_t r = f.read(c, id, record ? &out : nullptr, buf.data(), cap, &err);
  if (id & DER_ZELK_ID_CONSTRUCTED) {
    CHECK(r == -1 && err.code == DER_ZELK_E_UNEXPECTED_TAG &&
          err.offset == before.offset && Same(*c, before));
    return;
  }
  Expect e = Model(before, false, id != 0 ? id : f.tag);
  if (e.result != 0) {
    CHECK(r == -1 && SameError(err, e.err) && Same(*c, before));
    return;
  }
  Rec want;
  der_zelk_error derr = kUnset;
  std::vector<T> wbuf(cap + 1);
  ptrdiff_t n = f.decode(record ? &want : nullptr, wbuf.data(), cap,
                         before.data + e.header, e.size - e.header, &derr);
  CHECK(r == n);
  if (n < 0) {
    CHECK(err.code == derr.code &&
          err.offset == before.offset + e.header + derr.offset);
    CHECK(Same(*c, before));
    return;
  }
  CHECK(SameError(err, kUnset));
  if (record && static_cast<size_t>(n) <= cap) {
    CHECK(out.length == want.length && out.data == buf.data());
    CheckMoved(*c, before, e);
  } else {
    CHECK(Same(*c, before));
  }
}

void Typed(FuzzedDataProvider &in, der_zelk_cursor *c) {
  switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0:
      return CheckTyped(
          in, c,
          TypedRead<zelk_octet_string, uint8_t>{
              DER_ZELK_TAG_OCTET_STRING, der_zelk_cursor_get_octet_string,
              der_zelk_octet_string_decode});
    case 1:
      return CheckTyped(in, c,
                        TypedRead<zelk_printable_string, uint8_t>{
                            DER_ZELK_TAG_PRINTABLE_STRING,
                            der_zelk_cursor_get_printable_string,
                            der_zelk_printable_string_decode});
    case 2:
      return CheckTyped(
          in, c,
          TypedRead<zelk_ia5_string, uint8_t>{DER_ZELK_TAG_IA5_STRING,
                                              der_zelk_cursor_get_ia5_string,
                                              der_zelk_ia5_string_decode});
    case 3:
      return CheckTyped(
          in, c,
          TypedRead<zelk_oid, uint32_t>{
              DER_ZELK_TAG_OID, der_zelk_cursor_get_oid, der_zelk_oid_decode});
    case 4:
      return CheckTyped(
          in, c,
          TypedRead<zelk_bmp_string, uint16_t>{DER_ZELK_TAG_BMP_STRING,
                                               der_zelk_cursor_get_bmp_string,
                                               der_zelk_bmp_string_decode});
    case 5:
      return CheckTyped(in, c,
                        TypedRead<zelk_universal_string, uint32_t>{
                            DER_ZELK_TAG_UNIVERSAL_STRING,
                            der_zelk_cursor_get_universal_string,
                            der_zelk_universal_string_decode});
    case 6:
      return CheckTyped(
          in, c,
          TypedRead<zelk_bit_string, uint8_t>{DER_ZELK_TAG_BIT_STRING,
                                              der_zelk_cursor_get_bit_string,
                                              der_zelk_bit_string_decode});
    case 7:
      return CheckTyped(in, c,
                        TypedRead<zelk_integer, uint8_t>{
                            DER_ZELK_TAG_INTEGER, der_zelk_cursor_get_integer,
                            der_zelk_integer_decode});
    default:
      return CheckTyped(
          in, c,
          TypedRead<zelk_octet_string, uint8_t>{DER_ZELK_TAG_UTF8_STRING,
                                                der_zelk_cursor_get_utf8_string,
                                                der_zelk_utf8_string_decode});
  }
}

// get, get_element, get_optional or get_any at the top of `stack`; the
// result goes nowhere, to a new cursor pushed on the stack, or to the top
// cursor itself.
void CheckGet(FuzzedDataProvider &in, Op op,
              std::vector<der_zelk_cursor> *stack) {
  der_zelk_cursor *c = &stack->back();
  const der_zelk_cursor before = *c;
  uint32_t id = op == Op::kGetAny ? 0 : PickId(in, *c);
  int where = in.ConsumeIntegralInRange(0, 2);  // NULL, new, itself
  bool with_err = in.ConsumeBool();
  der_zelk_cursor fresh = {nullptr, 7, 7};
  der_zelk_cursor *out = where == 0 ? nullptr : where == 1 ? &fresh : c;
  der_zelk_error err = kUnset;
  der_zelk_error *e = with_err ? &err : nullptr;
  der_zelk_tlv tlv;
  int r;
  switch (op) {
    case Op::kGet:
      r = der_zelk_cursor_get(c, id, out, e);
      break;
    case Op::kGetElement:
      r = der_zelk_cursor_get_element(c, id, out, e);
      break;
    case Op::kGetOptional:
      r = der_zelk_cursor_get_optional(c, id, out, e);
      break;
    default:
      r = der_zelk_cursor_get_any(c, in.ConsumeBool() ? &tlv : nullptr, out, e);
      break;
  }
  Expect x = Model(before, op == Op::kGetAny, id);
  if (x.result != 0) {
    CHECK(Same(*c, before) && fresh.length == 7);
    if (op == Op::kGetOptional && x.result > 0) {
      CHECK(r == 0 && SameError(err, kUnset));
    } else {
      CHECK(r == -1 && (!with_err || SameError(err, x.err)));
    }
    return;
  }
  CHECK(r == (op == Op::kGetOptional ? 1 : 0) && SameError(err, kUnset));
  size_t from = op == Op::kGet || op == Op::kGetOptional ? x.header : 0;
  der_zelk_cursor want = {before.data + from, x.size - from,
                          before.offset + from};
  if (where == 2) {
    CHECK(Same(*c, want));
    return;
  }
  CheckMoved(*c, before, x);
  if (where == 1) {
    CHECK(Same(fresh, want));
    if (stack->size() < 16) stack->push_back(fresh);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<uint8_t> doc;
  if (in.ConsumeBool()) {
    Tree(in, 4, &doc);
  } else {
    doc =
        in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(size_t{0}, kMaxDoc));
  }
  static GuardedBuffer g(kMaxDoc + 64);
  const uint8_t *p = Place(g, doc);
  std::vector<der_zelk_cursor> stack(1);
  der_zelk_cursor_init(&stack[0], p, doc.size());
  for (int steps = 0; steps < 64 && in.remaining_bytes() != 0; ++steps) {
    Op op = in.ConsumeEnum<Op>();
    der_zelk_cursor *c = &stack.back();
    switch (op) {
      case Op::kFinish: {
        der_zelk_error err = kUnset;
        int r = der_zelk_cursor_finish(c, &err);
        if (c->length == 0) {
          CHECK(r == 0 && SameError(err, kUnset));
        } else {
          CHECK(r == -1 && err.code == DER_ZELK_E_TRAILING_DATA &&
                err.offset == c->offset);
        }
        break;
      }
      case Op::kTyped:
        Typed(in, c);
        break;
      case Op::kPop:
        if (stack.size() > 1) stack.pop_back();
        break;
      case Op::kUtf8:
        CheckUtf8(in.ConsumeBytes<uint8_t>(
            in.ConsumeIntegralInRange(size_t{0}, size_t{200})));
        break;
      default:
        CheckGet(in, op, &stack);
        break;
    }
    // Every cursor stays inside the document, at its own offset.
    for (const der_zelk_cursor &k : stack) {
      CHECK(k.data == p + k.offset && k.offset + k.length <= doc.size());
    }
  }
  return 0;
}
