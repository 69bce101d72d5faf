// SPDX-License-Identifier: MIT
// der_writer_fuzz.cpp: checks the document writer of der_codec.h against a
// model that builds the same document inside out, on runs of calls read
// from the fuzzer's bytes.
//
// The input, read through FuzzedDataProvider, is a run of up to 48 calls:
// _begin and _end, _put of bytes (with filler, so that lengths reach the
// long forms), _put_element of bytes or of an element the model makes, and
// the typed puts of records of any contents, each under an identifier of
// any class, form and number, or 0. The model refuses as the writer must
// (the first refusal, code and offset) and otherwise writes each element
// with der_zelk_tlv_write_header and the encoders once its content is
// known. Then:
// - the size query and a pass into an array of exactly the size, which
//   ends where an inaccessible page begins, agree with the model, and the
//   array holds the model's document;
// - a pass with a capacity one short, and with one drawn from the input,
//   gives the same size (or refusal) and writes nothing past the capacity;
// - the document, walked back with the cursor, gives the same calls: each
//   constructed element a _begin and an _end, each primitive one the
//   _put's identifier and bytes, or a record equal to the typed put's, and
//   each copied element its bytes.
// A pair of byte strings goes through der_zelk_set_of_cmp against the rule
// it implements. The writer is built with a document limit of 2048 bytes
// (fuzz/CMakeLists.txt), so that the size refusal is reached too.
//
// fuzz/corpus-writer/ is a fuzz run merged down to the inputs that reach
// new edges; CI checks that it covers all of lib/der_writer.cpp. To make
// it again, as for fuzz/corpus-codec (der_codec_fuzz.cpp), with
// dercmp_writer_fuzz and fuzz/corpus-writer.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec_util.h"
#include "der_codec.h"
#include "fuzz_check.h"
#include "test_util.h"
#include "writer_util.h"

namespace {

using dercmp_test::Bytes;
using dercmp_test::GuardedBuffer;
using dercmp_test::Kind;
using dercmp_test::Value;

const size_t kMaxSize = DERCMP_TEST_MAX_SIZE;
const size_t kMaxFiller = 400;

struct Call {
  enum What {
    kBegin,
    kEnd,
    kPut,
    kElement,
    kTyped,
    kUtf8,
    kMaxValue = kUtf8
  } what;
  uint32_t id;
  Bytes bytes;            // kPut's content, kElement's element, kUtf8's
  Kind kind;              // kTyped's
  dercmp_test::Record r;  // kTyped's record
};

uint32_t Identifier(FuzzedDataProvider &in) {
  static const uint32_t kIds[] = {
      DER_ZELK_ID_SEQUENCE,
      DER_ZELK_ID_SET,
      DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED | 0,
      DER_ZELK_ID_CONTEXT | 1,
      DER_ZELK_TAG_NULL,
      DER_ZELK_TAG_OCTET_STRING,
      DER_ZELK_TAG_SEQUENCE,
      DER_ZELK_ID_CONSTRUCTED | DER_ZELK_TAG_INTEGER,
      0,
      DER_ZELK_ID_PRIVATE | 0x1fffffff,
  };
  if (in.ConsumeBool()) return in.PickValueInArray(kIds);
  return in.ConsumeIntegral<uint32_t>();
}

// Bytes of the input, then up to kMaxFiller filler bytes.
Bytes Content(FuzzedDataProvider &in) {
  Bytes b =
      in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(size_t{0}, size_t{8}));
  b.resize(b.size() + in.ConsumeIntegralInRange(size_t{0}, kMaxFiller), 0x5a);
  return b;
}

// The header of `length` content bytes under `id`, or empty when it is
// refused.
Bytes Header(uint32_t id, size_t length) {
  Bytes h(16);
  ptrdiff_t n = der_zelk_tlv_write_header(
      h.data(), h.size(), id >> 30, id >> 29 & 1, id & 0x1fffffff, length);
  h.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return h;
}

// The record's content by its encoder, or the refusal in `*err`.
Bytes Encoded(const Call &c, der_zelk_error *err) {
  if (c.what == Call::kUtf8) {
    zelk_octet_string v = {static_cast<uint32_t>(c.bytes.size()),
                           const_cast<uint8_t *>(c.bytes.data())};
    if (der_zelk_utf8_string_encode(nullptr, 0, &v, err) < 0) return Bytes();
    return c.bytes;
  }
  ptrdiff_t result;
  return dercmp_test::EncodeOwned(c.kind, c.r.value, &result, err);
}

// The writer's document made inside out: an element is written to its
// parent once closed, with the header of its known length.
struct Model {
  std::vector<Bytes> levels = std::vector<Bytes>(1);  // [0]: the document
  std::vector<uint32_t> ids;
  size_t reserved = 0;  // the open headers, one length byte each
  int code = 0;
  size_t offset = 0;

  size_t Here() const {
    size_t n = 0;
    for (const Bytes &b : levels) n += b.size();
    return n;
  }
  void Refuse(int c, size_t at) {
    code = c;
    offset = at;
  }
  // The writer counts the open headers with one length byte each.
  bool Grow(size_t n) {
    if (n > kMaxSize - Here() - reserved) {
      Refuse(DER_ZELK_E_SIZE_RANGE, Here());
      return false;
    }
    return true;
  }
  void Append(const Bytes &b) {
    levels.back().insert(levels.back().end(), b.begin(), b.end());
  }

  void Run(const Call &c) {
    if (code != 0) return;
    bool constructed = c.id & DER_ZELK_ID_CONSTRUCTED;
    switch (c.what) {
      case Call::kBegin: {
        if (!constructed) return Refuse(DER_ZELK_E_WRITER_PRIMITIVE, Here());
        if (ids.size() == DER_ZELK_WRITER_DEPTH)
          return Refuse(DER_ZELK_E_WRITER_DEPTH, Here());
        Bytes h = Header(c.id, 0);
        if (h.empty()) return Refuse(DER_ZELK_E_WRITER_IDENTIFIER, Here());
        if (!Grow(h.size())) return;
        ids.push_back(c.id);
        levels.emplace_back();
        reserved += h.size();
        return;
      }
      case Call::kEnd: {
        if (ids.empty()) return Refuse(DER_ZELK_E_WRITER_NOTHING_OPEN, Here());
        Bytes h = Header(ids.back(), levels.back().size());
        size_t h0 = Header(ids.back(), 0).size();
        if (!Grow(h.size() - h0)) return;
        h.insert(h.end(), levels.back().begin(), levels.back().end());
        levels.pop_back();
        ids.pop_back();
        reserved -= h0;
        return Append(h);
      }
      case Call::kPut: {
        if (constructed) return Refuse(DER_ZELK_E_WRITER_CONSTRUCTED, Here());
        Bytes h = Header(c.id, c.bytes.size());
        if (h.empty()) return Refuse(DER_ZELK_E_WRITER_IDENTIFIER, Here());
        if (!Grow(h.size() + c.bytes.size())) return;
        Append(h);
        return Append(c.bytes);
      }
      case Call::kElement: {
        der_zelk_tlv t;
        if (der_zelk_tlv_read(&t, c.bytes.data(), c.bytes.size(), nullptr) !=
            static_cast<ptrdiff_t>(c.bytes.size()))
          return Refuse(DER_ZELK_E_WRITER_ELEMENT, Here());
        if (!Grow(c.bytes.size())) return;
        return Append(c.bytes);
      }
      case Call::kTyped:
      case Call::kUtf8: {
        if (constructed) return Refuse(DER_ZELK_E_WRITER_CONSTRUCTED, Here());
        uint32_t id = c.id != 0               ? c.id
                      : c.what == Call::kUtf8 ? DER_ZELK_TAG_UTF8_STRING
                                              : dercmp_test::Tag(c.kind);
        if (Header(id, 0).empty())
          return Refuse(DER_ZELK_E_WRITER_IDENTIFIER, Here());
        der_zelk_error e = {0, 0};
        Bytes content = Encoded(c, &e);
        if (e.code != 0) return Refuse(e.code, e.offset);
        Bytes h = Header(id, content.size());
        if (!Grow(h.size() + content.size())) return;
        Append(h);
        return Append(content);
      }
    }
  }
};

void Replay(der_zelk_writer *w, const std::vector<Call> &calls) {
  for (const Call &c : calls) {
    switch (c.what) {
      case Call::kBegin:
        der_zelk_writer_begin(w, c.id);
        break;
      case Call::kEnd:
        der_zelk_writer_end(w);
        break;
      case Call::kPut:
        der_zelk_writer_put(w, c.id, c.bytes.data(), c.bytes.size());
        break;
      case Call::kElement:
        der_zelk_writer_put_element(w, c.bytes.data(), c.bytes.size());
        break;
      case Call::kTyped:
        dercmp_test::WriterPut(w, c.kind, c.id, c.r.value);
        break;
      case Call::kUtf8: {
        const zelk_octet_string v = {static_cast<uint32_t>(c.bytes.size()),
                                     const_cast<uint8_t *>(c.bytes.data())};
        der_zelk_writer_put_utf8_string(w, c.id, &v);
        break;
      }
    }
  }
}

GuardedBuffer &Guard() {
  static GuardedBuffer guard(kMaxSize + 64);
  return guard;
}

// The calls into `cap` bytes that end at the guard page; returns finish's
// result, with its error in `*err` (which may be NULL).
ptrdiff_t WriteAt(const std::vector<Call> &calls, size_t cap, uint8_t **out,
                  der_zelk_error *err) {
  *out = static_cast<uint8_t *>(Guard().WritableEnd(cap));
  der_zelk_writer w;
  der_zelk_writer_init(&w, *out, cap);
  Replay(&w, calls);
  return der_zelk_writer_finish(&w, err);
}

// Walks the `len` bytes at `der` with the cursor, matching its elements
// against the calls from `*next` on, which it moves past them.
void Walk(const uint8_t *der, size_t len, const std::vector<Call> &calls,
          size_t *next) {
  der_zelk_cursor c;
  der_zelk_cursor_init(&c, der, len);
  while (c.length != 0) {
    CHECK(*next < calls.size());
    const Call &call = calls[(*next)++];
    der_zelk_tlv t;
    der_zelk_cursor e;
    CHECK(der_zelk_cursor_get_any(&c, &t, &e, nullptr) == 0);
    uint32_t id = dercmp_test::IdOf(t);
    switch (call.what) {
      case Call::kBegin:
        CHECK(id == call.id);
        Walk(t.content, t.length, calls, next);
        CHECK(*next < calls.size() && calls[(*next)++].what == Call::kEnd);
        break;
      case Call::kPut:
        CHECK(id == call.id &&
              Bytes(t.content, t.content + t.length) == call.bytes);
        break;
      case Call::kElement:
        CHECK(Bytes(e.data, e.data + e.length) == call.bytes);
        break;
      case Call::kTyped: {
        CHECK(id == (call.id == 0 ? dercmp_test::Tag(call.kind) : call.id));
        dercmp_test::Decoded d = dercmp_test::DecodeOwned(
            call.kind, Bytes(t.content, t.content + t.length));
        CHECK(d.result >= 0);
        CHECK(dercmp_test::Compare(call.kind, d.value, call.r.value) == 0);
        break;
      }
      case Call::kUtf8: {
        CHECK(id == (call.id == 0 ? DER_ZELK_TAG_UTF8_STRING : call.id));
        Bytes buf(t.length);
        zelk_octet_string v;
        CHECK(der_zelk_utf8_string_decode(&v, buf.data(), buf.size(), t.content,
                                          t.length, nullptr) >= 0);
        CHECK(buf == call.bytes);
        break;
      }
      case Call::kEnd:
        CHECK(false);
    }
  }
}

// der_zelk_set_of_cmp against its rule: the shorter padded with zeros,
// then the shorter first.
void CheckSetOf(const Bytes &a, const Bytes &b) {
  int want = 0;
  for (size_t i = 0; want == 0 && i < std::max(a.size(), b.size()); ++i) {
    uint8_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    want = (x > y) - (x < y);
  }
  if (want == 0) want = (a.size() > b.size()) - (a.size() < b.size());
  int got = der_zelk_set_of_cmp(a.data(), a.size(), b.data(), b.size());
  CHECK((got > 0) - (got < 0) == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<Call> calls;
  std::mt19937 rng(in.ConsumeIntegral<uint32_t>());
  CheckSetOf(
      in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(size_t{0}, size_t{4})),
      in.ConsumeBytes<uint8_t>(
          in.ConsumeIntegralInRange(size_t{0}, size_t{4})));
  Model m;
  while (calls.size() < 48 && in.remaining_bytes() != 0) {
    Call c;
    c.what = in.ConsumeEnum<Call::What>();
    c.id = Identifier(in);
    c.kind = Kind::kOctet;
    if (c.what == Call::kPut) c.bytes = Content(in);
    if (c.what == Call::kUtf8) {
      // Mostly well-formed: characters of one to four bytes, or any bytes.
      static const char *const kChars[] = {"A", "\xc3\xa9", "\xe2\x82\xac",
                                           "\xf0\x9f\x98\x80"};
      if (in.ConsumeBool()) {
        c.bytes = in.ConsumeBytes<uint8_t>(
            in.ConsumeIntegralInRange(size_t{0}, size_t{8}));
      } else {
        for (int k = in.ConsumeIntegralInRange(0, 8); k > 0; --k) {
          const char *ch = in.PickValueInArray(kChars);
          c.bytes.insert(c.bytes.end(), ch, ch + strlen(ch));
        }
      }
    }
    if (c.what == Call::kElement) {
      c.bytes = Content(in);
      // Mostly a whole element: a header of the bytes' length before them.
      if (in.ConsumeBool()) {
        Bytes h = Header(c.id, c.bytes.size());
        c.bytes.insert(c.bytes.begin(), h.begin(), h.end());
      }
    }
    if (c.what == Call::kTyped) {
      c.kind = in.PickValueInArray(dercmp_test::kAllKinds);
      c.r = dercmp_test::RandomRecord(c.kind, rng);
      if (c.kind == Kind::kOctet && in.ConsumeBool()) {
        // A long one, so that the writer moves the content.
        c.r.storage.assign(kMaxFiller / 4 + 1, 0x41424344);
        c.r.value.length = static_cast<uint32_t>(kMaxFiller);
        c.r.value.data = c.r.storage.data();
      }
    }
    m.Run(c);
    calls.push_back(std::move(c));
  }
  if (m.code == 0 && !m.ids.empty()) m.Refuse(DER_ZELK_E_WRITER_OPEN, m.Here());

  der_zelk_writer w;
  der_zelk_writer_init(&w, nullptr, 0);
  Replay(&w, calls);
  der_zelk_error err = {-1, 0};
  ptrdiff_t n = der_zelk_writer_finish(&w, &err);
  if (m.code != 0) {
    CHECK(n == -1 && err.code == m.code && err.offset == m.offset);
    uint8_t *out;
    der_zelk_error again = {-1, 0};
    size_t cap = in.ConsumeIntegralInRange(size_t{0}, kMaxSize);
    CHECK(WriteAt(calls, cap, &out, &again) == -1);
    CHECK(again.code == m.code && again.offset == m.offset);
    CHECK(WriteAt(calls, cap, &out, nullptr) == -1);
    return 0;
  }
  const Bytes &want = m.levels[0];
  CHECK(n == static_cast<ptrdiff_t>(want.size()) && err.code == -1);
  uint8_t *out;
  CHECK(WriteAt(calls, want.size(), &out, &err) == n);
  CHECK(std::equal(want.begin(), want.end(), out));
  size_t next = 0;
  Walk(out, want.size(), calls, &next);
  CHECK(next == calls.size());
  for (size_t cap : {want.size() - (want.empty() ? 0 : 1),
                     in.ConsumeIntegralInRange(size_t{0}, want.size())}) {
    CHECK(WriteAt(calls, cap, &out, &err) == n && err.code == -1);
  }
  return 0;
}
