// SPDX-License-Identifier: MIT
// der_codec_fuzz.cpp: checks the codec of der_codec.h against a separate
// model of DER, and against the codec's guarantees, on inputs read from the
// fuzzer's bytes.
//
// The input, read through FuzzedDataProvider, is a run of steps, each one
// of these:
// - Content bytes through the decoder of one type: the refusal (code and
//   offset) or the record must be the model's. An accepted input must
//   encode back to exactly its bytes; against the previous accepted input
//   of its type, the records must compare 0 exactly when the bytes are the
//   same. A decoded OID goes to text and back.
// - A record of one type, of any contents, through its encoder: refused
//   exactly as the model says, else its bytes are decoded as above, to a
//   record that compares equal to it. An OID record's text must be the
//   model's, and an encodable one must read back from it.
// - Bytes, then filler, through der_zelk_tlv_read: an accepted element's
//   header, written again by der_zelk_tlv_write_header, is exactly its
//   bytes; with its tag or its length one byte longer, and cut short
//   anywhere in the header or by one byte, it is refused.
// - An identifier and length through der_zelk_tlv_write_header, then the
//   same with each tag and each length where the form changes: refused
//   exactly as the model says, else of the model's size, and read back as
//   above to the same fields.
// - Text through der_zelk_oid_from_text: accepted text is exactly what
//   der_zelk_oid_to_text makes of the record, the record encodes and
//   decodes back to itself, and a leading zero on any arc or a final dot
//   is refused.
// - A code through der_zelk_error_string, with all codes from -1 to 64:
//   never NULL or empty, and no two rules share a text.
// Once per process, edges that inputs would reach only by luck go through
// the same checks: every byte and 16-bit unit at the ends of each block of
// 256 through the string decoders, alone and at each place of nine
// elements, every one-byte OID, every one-byte identifier, and OID texts
// on either side of each limit of an arc and of each count of digits.
// Every call goes through the contract of snprintf: the size query, a
// capacity one short (nothing written: the output array, the record and
// the error keep their canaries), the exact capacity and more (nothing past
// the value written); a refusal gives -1 and the same error at every
// capacity, and with no error to set. Every input and record ends where an
// inaccessible page begins, so that a read past it faults.
//
// fuzz/corpus-codec/ is a fuzz run merged down to the inputs that reach new
// edges; CI checks that it covers all of lib/der_codec.cpp. To make it
// again, with dercmp_codec_fuzz built (DERCMP_FUZZ=ON) in $b:
//   f=$b/fuzz/dercmp_codec_fuzz; mkdir /tmp/grown
//   $f -max_len=512 -max_total_time=600 -jobs=4 -workers=4 /tmp/grown
//   git rm -q 'fuzz/corpus-codec/*'; mkdir fuzz/corpus-codec
//   $f -merge=1 -use_counters=0 fuzz/corpus-codec /tmp/grown
//   git add fuzz/corpus-codec

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "codec_util.h"
#include "der_codec.h"
#include "fuzz_check.h"
#include "test_util.h"

namespace {

using dercmp_test::ByteCount;
using dercmp_test::Compare;
using dercmp_test::GuardedBuffer;
using dercmp_test::Kind;
using dercmp_test::Value;

const size_t kMaxInput = 96;       // bytes of one decoder input or text
const uint32_t kMaxElements = 48;  // of one record to encode
const size_t kSlack = 2;           // canary elements after an output array
const unsigned char kCanary = 0xA5;
const der_zelk_error kUnset = {-99, 99};

// The most elements a record counts. The fuzz builds make it small (see
// fuzz/CMakeLists.txt), so that short inputs reach every refusal of a long
// one.
#ifdef DERCMP_TEST_MAX_LENGTH
const size_t kMaxLength = DERCMP_TEST_MAX_LENGTH;
#else
const size_t kMaxLength = UINT32_MAX;
#endif

// 0: decoder input; 1: a second input (the previous one of its type, a
// header changed); 2: a record to encode; 3: OID text.
GuardedBuffer &Guard(int which) {
  static GuardedBuffer guards[4] = {GuardedBuffer(1024), GuardedBuffer(1024),
                                    GuardedBuffer(1024), GuardedBuffer(1024)};
  return guards[which];
}

template <class T>
const T *Place(int guard, const std::vector<T> &v) {
  return static_cast<const T *>(
      Guard(guard).PlaceAtEnd(v.data(), v.size() * sizeof(T)));
}

template <class T>
void Fill(T *x) {
  memset(static_cast<void *>(x), kCanary, sizeof *x);
}

template <class T>
bool IsFill(const T &x) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(&x);
  return std::all_of(p, p + sizeof x,
                     [](unsigned char c) { return c == kCanary; });
}

bool SameError(const der_zelk_error &a, const der_zelk_error &b) {
  return a.code == b.code && a.offset == b.offset;
}

// An output array of `n` elements and kSlack more, every byte a canary, so
// that a check can tell which elements a call wrote.
template <class T>
class Canaried {
 public:
  explicit Canaried(size_t n = 0) { Reset(n); }
  void Reset(size_t n) {
    v_.assign(n + kSlack, T());
    memset(static_cast<void *>(v_.data()), kCanary, v_.size() * sizeof(T));
  }
  T *data() { return v_.data(); }
  // No byte of the elements from `from` on was written.
  bool UntouchedFrom(size_t from) const {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(v_.data());
    return std::all_of(p + from * sizeof(T), p + v_.size() * sizeof(T),
                       [](unsigned char c) { return c == kCanary; });
  }

 private:
  std::vector<T> v_;
};

// A decoder, or der_zelk_oid_from_text: (record, array, capacity, input,
// length, error).
template <class Rec, class Elem, class In>
using Reader = ptrdiff_t (*)(Rec *, Elem *, size_t, const In *, size_t,
                             der_zelk_error *);

Value ValueOf(const zelk_integer &r) { return {r.length, r.data, r.negative}; }
template <class Rec>
Value ValueOf(const Rec &r) {
  return {r.length, r.data, 0};
}

// Runs `read` on the `len` units at `input` through the contract; returns
// its result and, when it accepts, the record in `*out` (its array in
// `*buf`), else the error in `*err`.
template <class Rec, class Elem, class In>
ptrdiff_t RunReader(Reader<Rec, Elem, In> read, const In *input, size_t len,
                    Rec *out, Canaried<Elem> *buf, der_zelk_error *err) {
  *err = kUnset;
  ptrdiff_t n = read(nullptr, nullptr, 0, input, len, err);
  if (n < 0) {
    CHECK(n == -1 && err->code != kUnset.code && err->code != 0);
    for (size_t cap : {size_t{0}, len + 1}) {
      Canaried<Elem> b(cap);
      Rec r;
      Fill(&r);
      der_zelk_error e = kUnset;
      CHECK(read(&r, b.data(), cap, input, len, &e) == -1);
      CHECK(SameError(e, *err) && IsFill(r) && b.UntouchedFrom(cap));
      CHECK(read(&r, b.data(), cap, input, len, nullptr) == -1 && IsFill(r));
    }
    return -1;
  }
  CHECK(SameError(*err, kUnset));
  size_t need = static_cast<size_t>(n);
  Rec r;
  Fill(&r);
  Canaried<Elem> b(need);
  // Without a record nothing is written, whatever the room.
  CHECK(read(nullptr, b.data(), need, input, len, err) == n);
  CHECK(b.UntouchedFrom(0));
  if (need > 0) {
    b.Reset(need - 1);
    CHECK(read(&r, b.data(), need - 1, input, len, err) == n);
    CHECK(IsFill(r) && b.UntouchedFrom(0));
  } else {
    CHECK(read(&r, nullptr, 0, input, len, err) == 0);
    CHECK(r.length == 0 && r.data == nullptr);
  }
  b.Reset(need + 1);
  CHECK(read(&r, b.data(), need + 1, input, len, err) == n);
  CHECK(r.data == b.data() && b.UntouchedFrom(need));
  buf->Reset(need);
  CHECK(read(out, buf->data(), need, input, len, err) == n);
  CHECK(out->data == buf->data() && buf->UntouchedFrom(need));
  Value roomy = ValueOf(r);
  Value exact = ValueOf(*out);
  CHECK(roomy.length == exact.length && roomy.negative == exact.negative);
  CHECK(need == 0 || memcmp(b.data(), buf->data(), need * sizeof(Elem)) == 0);
  CHECK(SameError(*err, kUnset));
  return n;
}

// Runs a writer, called as write(out, cap, err), through the contract;
// returns its result and, when it is not -1, the output in `*bytes`. `nul`:
// the writer puts a NUL after its output when there is room. A writer that
// takes no error leaves `*err` unset.
template <class T, class W>
ptrdiff_t RunWriter(W write, bool nul, std::vector<T> *bytes,
                    der_zelk_error *err) {
  *err = kUnset;
  ptrdiff_t n = write(nullptr, 0, err);
  if (n < 0) {
    CHECK(n == -1);
    for (size_t cap : {size_t{0}, size_t{256}}) {
      Canaried<T> o(cap);
      der_zelk_error e = kUnset;
      CHECK(write(o.data(), cap, &e) == -1);
      CHECK(SameError(e, *err) && o.UntouchedFrom(0));
      CHECK(write(o.data(), cap, nullptr) == -1 && o.UntouchedFrom(0));
    }
    return -1;
  }
  CHECK(SameError(*err, kUnset));
  size_t need = static_cast<size_t>(n);
  if (need > 0) {
    Canaried<T> o(need - 1);
    CHECK(write(o.data(), need - 1, err) == n && o.UntouchedFrom(0));
  }
  Canaried<T> exact(need);
  CHECK(write(exact.data(), need, err) == n && exact.UntouchedFrom(need));
  Canaried<T> roomy(need + 1);
  CHECK(write(roomy.data(), need + 1, err) == n);
  CHECK(need == 0 || memcmp(roomy.data(), exact.data(), need * sizeof(T)) == 0);
  CHECK(nul ? roomy.data()[need] == 0 && roomy.UntouchedFrom(need + 1)
            : roomy.UntouchedFrom(need));
  CHECK(SameError(*err, kUnset));
  bytes->assign(exact.data(), exact.data() + need);
  return n;
}

// A refusal's code has a text of its own.
void CheckErrorText(int code) {
  const char *text = der_zelk_error_string(code);
  CHECK(text != nullptr && strcmp(text, der_zelk_error_string(-1)) != 0);
}

// A refusal of der_zelk_tlv_read or der_zelk_oid_from_text: one of the
// codes of its rules, at `len` when the input ended before the rule could
// be met, at a byte of the input otherwise (an empty arc: at the dot or the
// end that closes it; an arc too many: at its start, which may be the end).
template <size_t N>
void CheckRefusal(const der_zelk_error &e, size_t len, const int (&codes)[N]) {
  CHECK(std::find(codes, codes + N, e.code) != codes + N);
  CheckErrorText(e.code);
  if (e.code == DER_ZELK_E_EMPTY || e.code == DER_ZELK_E_TLV_TRUNCATED ||
      e.code == DER_ZELK_E_OID_TOO_FEW_ARCS) {
    CHECK(e.offset == len);
  } else if (e.code == DER_ZELK_E_OID_TEXT_EMPTY_ARC ||
             e.code == DER_ZELK_E_LENGTH_RANGE) {
    CHECK(e.offset <= len);
  } else {
    CHECK(e.offset < len);
  }
}

const int kTlvCodes[] = {
    DER_ZELK_E_TLV_TRUNCATED,        DER_ZELK_E_TLV_TAG_NOT_MINIMAL,
    DER_ZELK_E_TLV_TAG_LOW_FORM,     DER_ZELK_E_TLV_TAG_RANGE,
    DER_ZELK_E_TLV_END_OF_CONTENTS,  DER_ZELK_E_TLV_CONSTRUCTED,
    DER_ZELK_E_TLV_PRIMITIVE,        DER_ZELK_E_TLV_INDEFINITE,
    DER_ZELK_E_TLV_LENGTH_LONG_FORM, DER_ZELK_E_TLV_LENGTH_LEADING_ZERO};

const int kTextCodes[] = {
    DER_ZELK_E_LENGTH_RANGE,         DER_ZELK_E_EMPTY,
    DER_ZELK_E_OID_ARC_RANGE,        DER_ZELK_E_OID_TOO_FEW_ARCS,
    DER_ZELK_E_OID_FIRST_ARC,        DER_ZELK_E_OID_SECOND_ARC,
    DER_ZELK_E_OID_TEXT_CHARACTER,   DER_ZELK_E_OID_TEXT_EMPTY_ARC,
    DER_ZELK_E_OID_TEXT_LEADING_ZERO};

// --- The model: what each function must do, written plainly.

// Element `i` of a value's array, whose elements are as wide as its kind's.
uint32_t Element(Kind k, const Value &v, size_t i) {
  switch (k) {
    case Kind::kBmp:
      return static_cast<const uint16_t *>(v.data)[i];
    case Kind::kOid:
    case Kind::kUniversal:
      return static_cast<const uint32_t *>(v.data)[i];
    default:
      return static_cast<const uint8_t *>(v.data)[i];
  }
}

// The elements of a value's array: a bit string's bytes, else `length`.
size_t Elements(Kind k, uint32_t length) {
  return k == Kind::kBit ? ByteCount(k, length) : length;
}

bool Printable(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') ||
         (c != 0 && strchr(" '()+,-./:=?", static_cast<int>(c)) != nullptr);
}

bool Surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The code that refuses character `c` of a string of kind `k`, or 0.
int CharacterFault(Kind k, uint32_t c) {
  switch (k) {
    case Kind::kPrintable:
      return Printable(c) ? 0 : DER_ZELK_E_PRINTABLE_CHARACTER;
    case Kind::kIa5:
      return c <= 0x7F ? 0 : DER_ZELK_E_IA5_CHARACTER;
    case Kind::kBmp:
      return Surrogate(c) ? DER_ZELK_E_BMP_SURROGATE : 0;
    case Kind::kUniversal:
      if (c > 0x10FFFF) return DER_ZELK_E_UNIVERSAL_RANGE;
      return Surrogate(c) ? DER_ZELK_E_UNIVERSAL_SURROGATE : 0;
    default:
      return 0;
  }
}

// A refusal (code and offset), or a record as its elements and sign.
struct Model {
  int code;
  size_t offset;
  uint32_t length;
  std::vector<uint32_t> elements;
  int32_t negative;
};

Model Refuse(int code, size_t offset) { return {code, offset, 0, {}, 0}; }

// What a decoder of kind `k` makes of the `len` bytes at `d`.
Model ModelDecode(Kind k, const uint8_t *d, size_t len) {
  Model m = {0, 0, 0, {}, 0};
  switch (k) {
    case Kind::kOctet:
    case Kind::kPrintable:
    case Kind::kIa5:
    case Kind::kBmp:
    case Kind::kUniversal: {
      size_t w = k == Kind::kBmp ? 2 : k == Kind::kUniversal ? 4 : 1;
      for (size_t i = 0; i + w <= len; i += w) {
        if (i / w == kMaxLength) return Refuse(DER_ZELK_E_LENGTH_RANGE, i);
        uint32_t c = 0;
        for (size_t j = 0; j < w; ++j) c = c << 8 | d[i + j];
        if (int fault = CharacterFault(k, c)) return Refuse(fault, i);
        m.elements.push_back(c);
      }
      if (len % w != 0) {
        return Refuse(k == Kind::kBmp ? DER_ZELK_E_BMP_ODD_LENGTH
                                      : DER_ZELK_E_UNIVERSAL_LENGTH,
                      len);
      }
      break;
    }
    case Kind::kOid: {
      if (len == 0) return Refuse(DER_ZELK_E_EMPTY, 0);
      uint64_t v = 0;
      size_t start = 0;
      for (size_t i = 0; i < len; ++i) {
        if (i == start && m.elements.size() == kMaxLength) {
          return Refuse(DER_ZELK_E_LENGTH_RANGE, i);
        }
        if (i == start && d[i] == 0x80) {
          return Refuse(DER_ZELK_E_OID_NOT_MINIMAL, i);
        }
        v = v << 7 | (d[i] & 0x7Fu);
        // The first subidentifier holds the first two arcs: 2.4294967295
        // at most.
        uint64_t max =
            m.elements.empty() ? 0xFFFFFFFFu + uint64_t{80} : 0xFFFFFFFFu;
        if (v > max) return Refuse(DER_ZELK_E_OID_ARC_RANGE, i);
        if (d[i] & 0x80) continue;
        if (m.elements.empty()) {
          uint32_t first = v < 40 ? 0 : v < 80 ? 1 : 2;
          m.elements.push_back(first);
          v -= 40 * first;
        }
        m.elements.push_back(static_cast<uint32_t>(v));
        v = 0;
        start = i + 1;
      }
      if (start != len) return Refuse(DER_ZELK_E_OID_UNFINISHED, len);
      break;
    }
    case Kind::kBit: {
      if (len == 0) return Refuse(DER_ZELK_E_EMPTY, 0);
      if (d[0] > 7) return Refuse(DER_ZELK_E_BIT_UNUSED_RANGE, 0);
      if (len == 1 && d[0] != 0) return Refuse(DER_ZELK_E_BIT_UNUSED_EMPTY, 0);
      // Bit b is in byte 1 + b / 8.
      if ((len - 1) * 8 - d[0] > kMaxLength) {
        return Refuse(DER_ZELK_E_LENGTH_RANGE, 1 + kMaxLength / 8);
      }
      if ((d[len - 1] & ((1u << d[0]) - 1)) != 0) {
        return Refuse(DER_ZELK_E_BIT_UNUSED_NOT_ZERO, len - 1);
      }
      m.elements.assign(d + 1, d + len);
      m.length = static_cast<uint32_t>((len - 1) * 8 - d[0]);
      return m;
    }
    case Kind::kInteger: {
      if (len == 0) return Refuse(DER_ZELK_E_EMPTY, 0);
      if (len > 1 &&
          ((d[0] == 0x00 && d[1] < 0x80) || (d[0] == 0xFF && d[1] >= 0x80))) {
        return Refuse(DER_ZELK_E_INTEGER_NOT_MINIMAL, 0);
      }
      m.negative = d[0] >> 7;
      std::vector<uint32_t> magnitude(d, d + len);
      // A negative value's magnitude is its two's complement negation.
      for (uint32_t i = static_cast<uint32_t>(len), carry = 1;
           m.negative && i-- > 0;) {
        uint32_t x = (~magnitude[i] & 0xFFu) + carry;
        magnitude[i] = x & 0xFFu;
        carry = x >> 8;
      }
      auto first = std::find_if(magnitude.begin(), magnitude.end(),
                                [](uint32_t b) { return b != 0; });
      m.elements.assign(first, magnitude.end());
      if (m.elements.size() > kMaxLength) {
        return Refuse(DER_ZELK_E_LENGTH_RANGE,
                      len - m.elements.size() + kMaxLength);
      }
      break;
    }
  }
  m.length = static_cast<uint32_t>(m.elements.size());
  return m;
}

bool Matches(Kind k, const Value &v, const Model &m) {
  if (v.length != m.length || v.negative != m.negative) return false;
  for (size_t i = 0; i < m.elements.size(); ++i) {
    if (Element(k, v, i) != m.elements[i]) return false;
  }
  return true;
}

// Why the encoder of kind `k` refuses `v` (code and element), or code 0.
Model ModelEncode(Kind k, const Value &v) {
  switch (k) {
    case Kind::kPrintable:
    case Kind::kIa5:
    case Kind::kBmp:
    case Kind::kUniversal:
      for (uint32_t i = 0; i < v.length; ++i) {
        if (int fault = CharacterFault(k, Element(k, v, i))) {
          return Refuse(fault, i);
        }
      }
      break;
    case Kind::kOid:
      if (v.length == 0) return Refuse(DER_ZELK_E_OID_TOO_FEW_ARCS, 0);
      if (Element(k, v, 0) > 2) return Refuse(DER_ZELK_E_OID_FIRST_ARC, 0);
      if (v.length == 1) return Refuse(DER_ZELK_E_OID_TOO_FEW_ARCS, 1);
      if (Element(k, v, 0) < 2 && Element(k, v, 1) >= 40) {
        return Refuse(DER_ZELK_E_OID_SECOND_ARC, 1);
      }
      break;
    case Kind::kInteger:
      if (v.negative != 0 && v.negative != 1) {
        return Refuse(DER_ZELK_E_INTEGER_SIGN, 0);
      }
      if (v.negative == 1 && v.length == 0) {
        return Refuse(DER_ZELK_E_INTEGER_NEGATIVE_ZERO, 0);
      }
      if (v.length > 0 && Element(k, v, 0) == 0) {
        return Refuse(DER_ZELK_E_INTEGER_LEADING_ZERO, 0);
      }
      break;
    case Kind::kOctet:
    case Kind::kBit:
      break;
  }
  return Refuse(0, 0);
}

std::string DottedText(const zelk_oid &v) {
  std::string text;
  for (uint32_t i = 0; i < v.length; ++i) {
    if (i != 0) text += '.';
    text += std::to_string(v.data[i]);
  }
  return text;
}

// The header's size: the identifier, with the tag in base 128 from 31 on,
// then the length, in bytes after a count from 128 on.
size_t HeaderSize(uint32_t tag, size_t length) {
  size_t n = 2;
  for (uint32_t t = tag; tag >= 31 && t != 0; t >>= 7) ++n;
  for (size_t l = length; length >= 128 && l != 0; l >>= 8) ++n;
  return n;
}

// --- The checks.

template <class Rec, class Elem>
struct Codec {
  using Record = Rec;
  using Element = Elem;
  Kind kind;
  Reader<Rec, Elem, uint8_t> decode;
  ptrdiff_t (*encode)(uint8_t *, size_t, const Rec *, der_zelk_error *);
};

template <class F>
void WithCodec(Kind k, F &&f) {
  switch (k) {
    case Kind::kOctet:
      return f(Codec<zelk_octet_string, uint8_t>{
          k, der_zelk_octet_string_decode, der_zelk_octet_string_encode});
    case Kind::kPrintable:
      return f(Codec<zelk_printable_string, uint8_t>{
          k, der_zelk_printable_string_decode,
          der_zelk_printable_string_encode});
    case Kind::kIa5:
      return f(Codec<zelk_ia5_string, uint8_t>{k, der_zelk_ia5_string_decode,
                                               der_zelk_ia5_string_encode});
    case Kind::kOid:
      return f(Codec<zelk_oid, uint32_t>{k, der_zelk_oid_decode,
                                         der_zelk_oid_encode});
    case Kind::kBmp:
      return f(Codec<zelk_bmp_string, uint16_t>{k, der_zelk_bmp_string_decode,
                                                der_zelk_bmp_string_encode});
    case Kind::kUniversal:
      return f(Codec<zelk_universal_string, uint32_t>{
          k, der_zelk_universal_string_decode,
          der_zelk_universal_string_encode});
    case Kind::kBit:
      return f(Codec<zelk_bit_string, uint8_t>{k, der_zelk_bit_string_decode,
                                               der_zelk_bit_string_encode});
    case Kind::kInteger:
      return f(Codec<zelk_integer, uint8_t>{k, der_zelk_integer_decode,
                                            der_zelk_integer_encode});
  }
}

// Encodes `v` through the contract and against the model; returns whether
// it is accepted, and its bytes.
template <class Rec, class Elem>
bool CheckEncode(const Codec<Rec, Elem> &c, const Rec &v,
                 std::vector<uint8_t> *bytes) {
  Model want = ModelEncode(c.kind, ValueOf(v));
  der_zelk_error err;
  ptrdiff_t n = RunWriter<uint8_t>(
      [&](uint8_t *out, size_t cap, der_zelk_error *e) {
        return c.encode(out, cap, &v, e);
      },
      false, bytes, &err);
  if (want.code != 0) {
    CHECK(n == -1 && err.code == want.code && err.offset == want.offset);
    CheckErrorText(err.code);
    return false;
  }
  CHECK(n >= 0);
  return true;
}

// Reads `len` bytes of OID text through the contract; when accepted, the
// record is encodable and formats back to exactly the text.
bool CheckFromText(const char *text, size_t len, zelk_oid *out,
                   Canaried<uint32_t> *buf) {
  der_zelk_error err;
  if (RunReader(der_zelk_oid_from_text, text, len, out, buf, &err) < 0) {
    CheckRefusal(err, len, kTextCodes);
    return false;
  }
  CHECK(ModelEncode(Kind::kOid, ValueOf(*out)).code == 0);
  CHECK(DottedText(*out) == std::string(text, len));
  // A leading zero on any arc, or a dot at the end, is refused.
  for (size_t i = 0; i <= len; ++i) {
    if (i != 0 && text[i - 1] != '.') continue;
    std::string zero =
        std::string(text, i) + '0' + std::string(text + i, len - i);
    der_zelk_error e = kUnset;
    CHECK(der_zelk_oid_from_text(nullptr, nullptr, 0, zero.data(), zero.size(),
                                 &e) == -1);
    CHECK(e.code == DER_ZELK_E_OID_TEXT_LEADING_ZERO && e.offset == i);
  }
  // (With every arc a record counts, that dot starts one arc too many.)
  std::string dot = std::string(text, len) + '.';
  der_zelk_error e = kUnset;
  CHECK(der_zelk_oid_from_text(nullptr, nullptr, 0, dot.data(), dot.size(),
                               &e) == -1);
  CHECK(e.code == DER_ZELK_E_OID_TEXT_EMPTY_ARC ||
        (e.code == DER_ZELK_E_LENGTH_RANGE && out->length == kMaxLength));
  CHECK(e.offset == len + 1);
  return true;
}

// Formats `v` through the contract, to the model's text; an encodable
// record reads back from it to the same arcs.
void CheckText(const zelk_oid &v) {
  std::vector<char> text;
  der_zelk_error unset;
  CHECK(RunWriter<char>(
            [&](char *out, size_t cap, der_zelk_error *) {
              return der_zelk_oid_to_text(out, cap, &v);
            },
            true, &text, &unset) >= 0);
  CHECK(std::string(text.begin(), text.end()) == DottedText(v));
  if (ModelEncode(Kind::kOid, ValueOf(v)).code != 0) return;
  zelk_oid back;
  Canaried<uint32_t> buf;
  bool read = CheckFromText(Place(3, text), text.size(), &back, &buf);
  CHECK(read == (v.length <= kMaxLength));
  CHECK(!read || der_zelk_oid_cmp(&v, &back) == 0);
}
template <class Rec>
void CheckText(const Rec &) {}

// Decodes the `len` bytes at `der` through the contract and against the
// model; an accepted input encodes back to exactly its bytes. Returns
// whether it is accepted, and the record (its array in `*buf`).
template <class Rec, class Elem>
bool CheckDecode(const Codec<Rec, Elem> &c, const uint8_t *der, size_t len,
                 Rec *out, Canaried<Elem> *buf) {
  Model m = ModelDecode(c.kind, der, len);
  der_zelk_error err;
  ptrdiff_t n = RunReader(c.decode, der, len, out, buf, &err);
  if (m.code != 0) {
    CHECK(n == -1 && err.code == m.code && err.offset == m.offset);
    CheckErrorText(err.code);
    return false;
  }
  CHECK(n >= 0 && static_cast<size_t>(n) == Elements(c.kind, m.length));
  CHECK(Matches(c.kind, ValueOf(*out), m));
  std::vector<uint8_t> again;
  CHECK(CheckEncode(c, *out, &again));
  CHECK(again.size() == len && std::equal(again.begin(), again.end(), der));
  CheckText(*out);
  return true;
}

// The previous accepted input of each kind.
struct State {
  std::vector<uint8_t> last[8];
  bool has[8] = {};
};

// Decodes `bytes` as CheckDecode does; an accepted input's record compares
// 0 with the previous accepted input's of its kind exactly when the bytes
// are the same.
template <class Rec, class Elem>
bool DecodeStep(State *s, const Codec<Rec, Elem> &c,
                const std::vector<uint8_t> &bytes, Rec *out,
                Canaried<Elem> *buf) {
  if (!CheckDecode(c, Place(0, bytes), bytes.size(), out, buf)) return false;
  int k = static_cast<int>(c.kind);
  if (s->has[k]) {
    Rec prev;
    Canaried<Elem> prev_buf;
    const std::vector<uint8_t> &last = s->last[k];
    CHECK(CheckDecode(c, Place(1, last), last.size(), &prev, &prev_buf));
    CHECK((Compare(c.kind, ValueOf(prev), ValueOf(*out)) == 0) ==
          (last == bytes));
  }
  s->last[k] = bytes;
  s->has[k] = true;
  return true;
}

void SetNegative(zelk_integer *v, FuzzedDataProvider &in) {
  v->negative = in.ConsumeIntegralInRange(0, 3) == 0
                    ? in.ConsumeIntegral<int32_t>()
                    : in.ConsumeBool();
}
template <class Rec>
void SetNegative(Rec *, FuzzedDataProvider &) {}

// A bit string with a partial final byte encodes to the same bytes with its
// unused bits flipped. (`v`'s data may be overwritten.)
void CheckUnusedBits(const zelk_bit_string &v,
                     const std::vector<uint8_t> &bytes) {
  if (v.length % 8 == 0) return;
  std::vector<uint8_t> flipped(v.data,
                               v.data + ByteCount(Kind::kBit, v.length));
  flipped.back() ^= static_cast<uint8_t>(0xFFu >> (v.length % 8));
  zelk_bit_string w = {v.length, const_cast<uint8_t *>(Place(2, flipped))};
  std::vector<uint8_t> again;
  CHECK(CheckEncode(
      Codec<zelk_bit_string, uint8_t>{Kind::kBit, der_zelk_bit_string_decode,
                                      der_zelk_bit_string_encode},
      w, &again));
  CHECK(again == bytes);
}
template <class Rec>
void CheckUnusedBits(const Rec &, const std::vector<uint8_t> &) {}

// A record of any contents through the encoder; an accepted one decodes
// back to a record that compares equal to it, or is refused as too long.
template <class Rec, class Elem>
void EncodeStep(FuzzedDataProvider &in, State *s, const Codec<Rec, Elem> &c) {
  uint32_t max = c.kind == Kind::kBit ? 8 * kMaxElements + 7 : kMaxElements;
  Rec v;
  v.length = in.ConsumeIntegralInRange<uint32_t>(0, max);
  std::vector<Elem> elements(Elements(c.kind, v.length));
  for (Elem &e : elements) e = in.ConsumeIntegral<Elem>();
  v.data = const_cast<Elem *>(Place(2, elements));
  SetNegative(&v, in);
  CheckText(v);
  std::vector<uint8_t> bytes;
  if (!CheckEncode(c, v, &bytes)) return;
  Rec back;
  Canaried<Elem> buf;
  bool decoded = DecodeStep(s, c, bytes, &back, &buf);
  CHECK(decoded == (v.length <= kMaxLength));
  CHECK(!decoded || Compare(c.kind, ValueOf(v), ValueOf(back)) == 0);
  CheckUnusedBits(v, bytes);
}

// der_zelk_tlv_read on `bytes`, placed at the end of guard 1: the
// refusal it must give.
void CheckTlvRefused(const std::vector<uint8_t> &bytes, int code,
                     size_t offset) {
  der_zelk_error err = kUnset;
  CHECK(der_zelk_tlv_read(nullptr, Place(1, bytes), bytes.size(), &err) == -1);
  CHECK(err.code == code && err.offset == offset);
}

// Reads the first element of the `len` bytes at `der` through the
// contract; returns whether it is accepted, and its fields in `*t`. An
// accepted element's header is the minimal one for its fields; the longer
// forms of its tag and of its length are refused, and so is every prefix.
bool CheckTlvRead(const uint8_t *der, size_t len, der_zelk_tlv *t) {
  der_zelk_error err = kUnset;
  Fill(t);
  ptrdiff_t n = der_zelk_tlv_read(nullptr, der, len, &err);
  // A one-byte universal identifier is judged by its form before anything
  // else: refused exactly where the model says so, at 0.
  int form = len != 0 && der[0] < 0x40 && (der[0] & 0x1f) != 0x1f
                 ? dercmp_test::UniversalFormFault(der[0] & 0x1fu, der[0] >> 5)
                 : 0;
  if (form != 0) CHECK(n == -1 && err.code == form && err.offset == 0);
  if (n < 0) {
    CHECK(n == -1);
    CheckRefusal(err, len, kTlvCodes);
    CHECK(form != 0 || (err.code != DER_ZELK_E_TLV_CONSTRUCTED &&
                        err.code != DER_ZELK_E_TLV_PRIMITIVE &&
                        err.code != DER_ZELK_E_TLV_END_OF_CONTENTS));
    der_zelk_error e = kUnset;
    CHECK(der_zelk_tlv_read(t, der, len, &e) == -1);
    CHECK(SameError(e, err) && IsFill(*t));
    CHECK(der_zelk_tlv_read(t, der, len, nullptr) == -1 && IsFill(*t));
    return false;
  }
  CHECK(SameError(err, kUnset));
  CHECK(der_zelk_tlv_read(t, der, len, &err) == n && SameError(err, kUnset));
  size_t size = static_cast<size_t>(n);
  CHECK(size >= 2 && size <= len && t->length <= size - 2);
  size_t header = size - t->length;
  CHECK(t->content == der + header && t->tag_class <= 3);
  CHECK(t->constructed == 0 || t->constructed == 1);
  std::vector<uint8_t> written;
  CHECK(RunWriter<uint8_t>(
            [&](uint8_t *out, size_t cap, der_zelk_error *) {
              return der_zelk_tlv_write_header(
                  out, cap, t->tag_class, t->constructed, t->tag, t->length);
            },
            false, &written, &err) == static_cast<ptrdiff_t>(header));
  CHECK(std::equal(written.begin(), written.end(), der));
  // What follows the element is not read; a prefix that ends in the
  // header, or one byte short, is truncated.
  std::vector<uint8_t> element(der, der + size);
  CHECK(der_zelk_tlv_read(nullptr, Place(1, element), size, nullptr) == n);
  for (size_t cut = 0; cut < size; ++cut) {
    if (cut >= header && cut + 1 != size) continue;
    CheckTlvRefused(std::vector<uint8_t>(der, der + cut),
                    DER_ZELK_E_TLV_TRUNCATED, cut);
  }
  size_t id = HeaderSize(t->tag, 0) - 1;  // the identifier's bytes
  // The tag one byte longer: in the high-tag-number form, or with a
  // leading 0x80.
  std::vector<uint8_t> longer(der, der + 1);
  if (t->tag < 31) {
    longer[0] |= 0x1F;
    longer.push_back(static_cast<uint8_t>(t->tag));
  } else {
    longer.push_back(0x80);
  }
  longer.insert(longer.end(), der + 1, der + size);
  CheckTlvRefused(longer,
                  t->tag < 31 ? DER_ZELK_E_TLV_TAG_LOW_FORM
                              : DER_ZELK_E_TLV_TAG_NOT_MINIMAL,
                  t->tag < 31 ? 0 : 1);
  // The length one byte longer: in the long form, or with a leading zero.
  longer.assign(der, der + id);
  size_t count = t->length < 128 ? 0 : header - id - 1;
  longer.push_back(static_cast<uint8_t>(0x80 | (count + 1)));
  if (count != 0) longer.push_back(0);
  longer.insert(longer.end(), der + id + (count != 0), der + size);
  CheckTlvRefused(longer,
                  count == 0 ? DER_ZELK_E_TLV_LENGTH_LONG_FORM
                             : DER_ZELK_E_TLV_LENGTH_LEADING_ZERO,
                  count == 0 ? id : id + 1);
  return true;
}

const size_t kMaxContent = 400;  // of an element written, then read back

// Writes a header through the contract and against the model, and reads it
// back: with `kMaxContent` bytes of content at most, the whole element;
// with more, the header alone, as truncated.
void CheckHeader(unsigned tag_class, int constructed, uint32_t tag,
                 size_t length) {
  bool refused = tag_class > 3 || (constructed != 0 && constructed != 1) ||
                 (tag_class == 0 && dercmp_test::UniversalFormFault(
                                        tag, constructed ? 1 : 0) != 0);
  std::vector<uint8_t> bytes;
  der_zelk_error err;
  ptrdiff_t n = RunWriter<uint8_t>(
      [&](uint8_t *out, size_t cap, der_zelk_error *) {
        return der_zelk_tlv_write_header(out, cap, tag_class, constructed, tag,
                                         length);
      },
      false, &bytes, &err);
  if (refused) {
    CHECK(n == -1);
    return;
  }
  CHECK(n >= 0 && static_cast<size_t>(n) == HeaderSize(tag, length));
  if (length > kMaxContent) {
    CheckTlvRefused(bytes, DER_ZELK_E_TLV_TRUNCATED, bytes.size());
    return;
  }
  bytes.resize(bytes.size() + length, 0x5A);
  const uint8_t *der = Place(0, bytes);
  der_zelk_tlv t;
  CHECK(CheckTlvRead(der, bytes.size(), &t));
  CHECK(t.tag_class == tag_class && t.constructed == constructed);
  CHECK(t.tag == tag && t.length == length && t.content == der + n);
}

// A header of the identifier and length read from the input; then, with
// the same class and form, that length with the tags, and that tag with
// the lengths, where the form of either changes.
void CheckTlvWrite(FuzzedDataProvider &in) {
  unsigned tag_class = in.ConsumeIntegralInRange(0u, 4u);
  int constructed = in.ConsumeIntegralInRange(-1, 2);
  uint32_t tag = in.ConsumeBool() ? in.ConsumeIntegralInRange(0u, 40u)
                                  : in.ConsumeIntegral<uint32_t>();
  size_t length = in.ConsumeBool()
                      ? in.ConsumeIntegralInRange(size_t{0}, kMaxContent)
                      : in.ConsumeIntegral<size_t>();
  CheckHeader(tag_class, constructed, tag, length);
  for (uint64_t edge = uint64_t{1} << 7; edge <= uint64_t{1} << 35;
       edge <<= 7) {
    for (uint64_t t : {edge - 1, edge}) {
      if (t <= UINT32_MAX) {
        CheckHeader(tag_class, constructed, static_cast<uint32_t>(t), length);
      }
    }
  }
  CheckHeader(tag_class, constructed, 30, length);
  CheckHeader(tag_class, constructed, 31, length);
  CheckHeader(tag_class, constructed, UINT32_MAX, length);
  for (size_t bytes = 1; bytes <= sizeof(size_t); ++bytes) {
    size_t edge = SIZE_MAX >> (8 * (sizeof(size_t) - bytes));
    for (size_t l : {edge, edge + 1})
      CheckHeader(tag_class, constructed, tag, l);
  }
  CheckHeader(tag_class, constructed, tag, 127);
  CheckHeader(tag_class, constructed, tag, 128);
}

enum class Step {
  kDecode,
  kEncode,
  kTlvRead,
  kTlvWrite,
  kOidFromText,
  kErrorString,
  kMaxValue = kErrorString
};

// Where a decoder's input comes from: the previous accepted input of the
// kind, as it is or with one byte changed, makes equal and near records.
enum class From { kFresh, kLast, kPatch, kMaxValue = kPatch };

std::vector<uint8_t> InputBytes(FuzzedDataProvider &in, const State &s,
                                Kind k) {
  From from = in.ConsumeEnum<From>();
  if (from == From::kFresh || !s.has[static_cast<int>(k)]) {
    return in.ConsumeBytes<uint8_t>(
        in.ConsumeIntegralInRange(size_t{0}, kMaxInput));
  }
  std::vector<uint8_t> bytes = s.last[static_cast<int>(k)];
  if (from == From::kPatch && !bytes.empty()) {
    bytes[in.ConsumeIntegralInRange(size_t{0}, bytes.size() - 1)] =
        in.ConsumeIntegral<uint8_t>();
  }
  return bytes;
}

// Every code from -1 to 64, and `any`, has a text; no two codes with a text
// of their own (not the unknown code's) share it, and 0 has one.
void CheckErrorStrings(int any) {
  const char *unknown = der_zelk_error_string(-1);
  std::vector<std::string> seen;
  for (int code = -1; code <= 100; ++code) {
    const char *text = der_zelk_error_string(code == 100 ? any : code);
    CHECK(text != nullptr && *text != '\0');
    if (code == 100 || strcmp(text, unknown) == 0) continue;
    CHECK(std::find(seen.begin(), seen.end(), text) == seen.end());
    seen.push_back(text);
  }
  CheckErrorText(DER_ZELK_E_NONE);
}

// Text for der_zelk_oid_from_text: bytes as they come, or arcs of up to 64
// bits joined by dots, as they are or with one byte changed.
std::vector<char> OidText(FuzzedDataProvider &in) {
  if (in.ConsumeBool()) {
    return in.ConsumeBytes<char>(
        in.ConsumeIntegralInRange(size_t{0}, kMaxInput));
  }
  std::string text;
  for (int arcs = in.ConsumeIntegralInRange(0, 6); arcs > 0; --arcs) {
    if (!text.empty()) text += '.';
    text += std::to_string(in.ConsumeIntegral<uint64_t>() >>
                           in.ConsumeIntegralInRange(0, 63));
  }
  std::vector<char> bytes(text.begin(), text.end());
  if (!bytes.empty() && in.ConsumeBool()) {
    bytes[in.ConsumeIntegralInRange(size_t{0}, bytes.size() - 1)] =
        in.ConsumeIntegral<char>();
  }
  return bytes;
}

// Text through CheckFromText; an accepted record encodes, and decodes as
// DecodeStep does, to a record equal to it.
void TextStep(State *s, const std::vector<char> &text) {
  zelk_oid v;
  Canaried<uint32_t> buf;
  if (!CheckFromText(Place(3, text), text.size(), &v, &buf)) return;
  const Codec<zelk_oid, uint32_t> c = {Kind::kOid, der_zelk_oid_decode,
                                       der_zelk_oid_encode};
  std::vector<uint8_t> bytes;
  CHECK(CheckEncode(c, v, &bytes));
  zelk_oid back;
  Canaried<uint32_t> back_buf;
  CHECK(DecodeStep(s, c, bytes, &back, &back_buf));
  CHECK(der_zelk_oid_cmp(&v, &back) == 0);
}

// The edges of the rules, whatever the inputs: every byte as a
// PrintableString and an IA5String, the first and last unit of every block
// of 256 as a BMPString and a UniversalString, and the characters around
// 0x10FFFF, each alone and at each place of nine ('A' elsewhere, so that a
// decoder that judges a word at a time meets it in every lane), through
// CheckDecode; every one-byte OID; every identifier of one byte through
// CheckHeader.
void CheckEdges() {
  auto decode = [](Kind k, uint32_t c, size_t width, size_t count, size_t at) {
    std::vector<uint8_t> bytes;
    for (size_t e = 0; e < count; ++e) {
      for (size_t i = width; i-- > 0;) {
        bytes.push_back(static_cast<uint8_t>((e == at ? c : 'A') >> (8 * i)));
      }
    }
    WithCodec(k, [&](const auto &codec) {
      using C = std::decay_t<decltype(codec)>;
      typename C::Record out;
      Canaried<typename C::Element> buf;
      CheckDecode(codec, Place(0, bytes), bytes.size(), &out, &buf);
    });
  };
  auto everywhere = [&](Kind k, uint32_t c, size_t width) {
    decode(k, c, width, 1, 0);
    for (size_t at = 0; at < 9; ++at) decode(k, c, width, 9, at);
  };
  for (uint32_t c = 0; c <= 0xFF; ++c) {
    everywhere(Kind::kPrintable, c, 1);
    everywhere(Kind::kIa5, c, 1);
    for (uint32_t unit : {c << 8, c << 8 | 0xFF}) {
      everywhere(Kind::kBmp, unit, 2);
      everywhere(Kind::kUniversal, unit, 4);
    }
  }
  for (uint32_t c : {0x10FFFFu, 0x110000u, 0xFFFFFFFFu}) {
    everywhere(Kind::kUniversal, c, 4);
  }
  for (uint32_t c = 0; c <= 0xFF; ++c) decode(Kind::kOid, c, 1, 1, 0);
  for (unsigned id = 0; id <= 0xFF; ++id) {
    if ((id & 0x1F) != 0x1F) CheckHeader(id >> 6, id >> 5 & 1, id & 0x1F, 0);
  }
  // Through TextStep, the arcs on either side of the first arc's ranges, of
  // the largest arc and of each count of decimal digits.
  State s;
  for (const char *text :
       {"0.39", "0.40", "1.39", "1.40", "2.39", "2.40", "2.47", "2.48", "3.0",
        "2.4294967295", "2.4294967296", "1.2.4294967295", "1.2.4294967296",
        "1.2.42949672950",
        "2.9.10.99.100.999.1000.9999.10000.99999.100000.999999.1000000."
        "9999999.10000000.99999999.100000000.999999999.1000000000"}) {
    TextStep(&s, std::vector<char>(text, text + strlen(text)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool once = (CheckEdges(), true);
  (void)once;
  FuzzedDataProvider in(data, size);
  State s;
  // A bound on the steps keeps one input's work small.
  for (int steps = 0; steps < 32 && in.remaining_bytes() != 0; ++steps) {
    switch (in.ConsumeEnum<Step>()) {
      case Step::kDecode: {
        Kind k = in.PickValueInArray(dercmp_test::kAllKinds);
        std::vector<uint8_t> bytes = InputBytes(in, s, k);
        WithCodec(k, [&](const auto &c) {
          using C = std::decay_t<decltype(c)>;
          typename C::Record out;
          Canaried<typename C::Element> buf;
          DecodeStep(&s, c, bytes, &out, &buf);
        });
        break;
      }
      case Step::kEncode:
        WithCodec(in.PickValueInArray(dercmp_test::kAllKinds),
                  [&](const auto &c) { EncodeStep(in, &s, c); });
        break;
      case Step::kTlvRead: {
        // Bytes, then filler, so that long-form elements can be whole.
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(
            in.ConsumeIntegralInRange(size_t{0}, kMaxInput));
        bytes.resize(
            bytes.size() + in.ConsumeIntegralInRange(size_t{0}, kMaxContent),
            0x5A);
        der_zelk_tlv t;
        CheckTlvRead(Place(0, bytes), bytes.size(), &t);
        break;
      }
      case Step::kTlvWrite:
        CheckTlvWrite(in);
        break;
      case Step::kOidFromText:
        TextStep(&s, OidText(in));
        break;
      case Step::kErrorString:
        CheckErrorStrings(in.ConsumeIntegral<int>());
        break;
    }
  }
  return 0;
}
