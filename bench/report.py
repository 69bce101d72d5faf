#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""usage: report.py RESULTS_DIR BUILD_DIR [--docs DOCS_DIR]

Checks the instruction counts and the PLT and writes performance.md and
ns-per-call.svg from what bench/run.sh left in RESULTS_DIR, with --docs also
into DOCS_DIR (performance.md between its bench markers). Exits 1 when one
of our counts is over its target against our own floor or size, or over its
committed ceiling (CEILINGS), when the PLT check fails or a result is
missing. Ratios to a peer's counts (OpenSSL's, the standard library's) and
timing are reported, never judged: they move with the distribution and the
machine.
"""
import glob, json, math, os, platform, re, statistics, subprocess, sys

TYPES = "octet printable ia5 oid bmp universal bit integer".split()
SHAPES = "lastdiff equal countdiff".split()
IMPLS = {"ours": "#d62728", "memcmp": "#7f7f7f", "peer": "#2ca02c"}
SORTS = ["serial", "mixed", "oid"]
SORT_FALLBACK = 1536  # der_sort.hpp: detail::sort_threshold
PANELS = ["octet/lastdiff", "octet/equal", "oid/equal", "bmp/equal",
          "bit/lastdiff", "integer/lastdiff"]
ELEM = {"oid": 4, "bmp": 2, "universal": 4}  # bytes per element, else 1


class Rule:
    """A group of workloads and its target: ours against `base` (an impl of
    the same workload, or None: the size itself), `allowed(base, size)` the
    most the target allows, `measure(ours, base)` the figure reported as
    `mname` in `fmt`; `words` the target in words, `workloads` how many
    there are. `gate` says what fails CI: "target" when the base is this
    project's own (the floor, the size), else "ceiling": the base is a
    peer's code (OpenSSL's, the standard library's), which moves with the
    distribution, so the target is reported and CI holds ours at the
    committed CEILINGS."""

    def __init__(self, base, against, allowed, measure, mname, fmt, words, workloads, gate):
        self.base, self.against, self.allowed, self.measure = base, against, allowed, measure
        self.mname, self.fmt, self.words, self.workloads, self.gate = mname, fmt, words, workloads, gate


RULES = {
    "cmp": Rule("floor", "floor", lambda b, n: b + 1, lambda o, b: o - b, "ours - floor", "%+d",
                "instructions per comparator call at most the floor's + 1", 210, "target"),
    "hash": Rule("std", "std::hash", lambda b, n: (1.6 if n <= 20 else 3) * b, lambda o, b: o / b,
                 "ours / std", "%.2f", "instructions per `dercmp::hash` call at most 1.6 x "
                 "`std::hash` at 20 B, 3 x from 1 KiB", 24, "ceiling"),
    "decode": Rule("peer", "OpenSSL", lambda b, n: b / 5, lambda o, b: o / b, "ours / OpenSSL",
                   "%.3f", "instructions to decode an element at most 1/5 of OpenSSL's "
                   "`d2i_ASN1_*`", 8, "ceiling"),
    "set": Rule("string", "std::string set", lambda b, n: 1.40 * b, lambda o, b: o / b,
                "ours / std::string", "%.3f", "instructions to probe the hash set of serial "
                "numbers at most 1.40 x the `std::string` set's", 2, "ceiling"),
    "linear": Rule(None, "bytes", lambda b, n: 8 * n, lambda o, b: o / b, "per byte", "%.2f",
                   "instructions per byte to decode and to encode 1 MiB of content at most 8",
                   4, "target"),
    "write": Rule("hand", "by hand", lambda b, n: 1.5 * b, lambda o, b: o / b, "ours / by hand",
                  "%.3f", "instructions to write `tests/data/cert.der` back through the writer "
                  "at most 1.5 x by hand, inside out", 1, "target"),
    "nest": Rule("one", "one level", lambda b, n: 1.5 * b, lambda o, b: o / b,
                 "ours / one level", "%.3f", "instructions to write 1 MiB nested 32 deep at "
                 "most 1.5 x one deep (at most 2 MiB moved)", 1, "target"),
    "walk": Rule("hand", "by hand", lambda b, n: b, lambda o, b: o / b, "cursor / by hand",
                 "%.3f", "instructions to walk a certificate to four fields through the cursor "
                 "at most the same walk by hand with `der_zelk_tlv_read`", 1, "target"),
    "utf8": Rule(None, "bytes", lambda b, n: 3 * n, lambda o, b: o / b, "per byte", "%.2f",
                 "instructions per byte to validate 1 MiB of mixed UTF-8 at most 3", 1, "target"),
    "pem": Rule(None, "characters", lambda b, n: 4 * n, lambda o, b: o / b, "per character",
                "%.2f", "instructions per base64 character to decode 1 MiB of PEM at most 4",
                1, "target"),
}
# Our instructions per call, at most A + B x size (size as the workload
# names it: bytes, elements), committed a little above where they stand so
# that no change makes them worse unseen. Every workload of a "ceiling"
# group has one; in a "target" group one holds a missed target where it
# stands, in place of the target (remove it once the target is met). Lower
# a ceiling with the change that lowers the count.
CEILINGS = {
    ("hash", "octet"): (100, 2.55), ("hash", "printable"): (100, 2.55),
    ("hash", "ia5"): (100, 2.55), ("hash", "oid"): (100, 2.55),
    ("hash", "bmp"): (100, 2.55), ("hash", "universal"): (100, 2.55),
    ("hash", "bit"): (100, 2.55), ("hash", "integer"): (100, 2.55),
    ("set", "integer"): (0, 182), ("set", "integer.owned"): (0, 182),
    ("decode", "octet"): (70, 0), ("decode", "printable"): (113, 0),
    ("decode", "ia5"): (65, 0), ("decode", "oid"): (156, 0),
    ("decode", "bmp"): (98, 0), ("decode", "universal"): (117, 0),
    ("decode", "bit"): (160, 0), ("decode", "integer"): (107, 0),
    ("linear", "oid.decode"): (0, 8.10), ("linear", "bmp.decode"): (0, 1.25),
}
# Google Benchmark's time units in ns.
UNIT = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
failed = []


def check(ok, what):
    if not ok:
        failed.append(what)
        print("FAIL " + what)
    return ok


def verdict(ok):
    return "met" if ok else "**missed**"


def stand(oks):
    n, met = len(oks), sum(oks)
    return "met on all %d" % n if met == n else "**missed** on %d of %d" % (n - met, n)


def gate(g, v):
    """What CI holds workload g/v to, in words."""
    if (g, v) not in CEILINGS:
        return "the target"
    a, b = CEILINGS[(g, v)]
    return " + ".join(t for t in ["%g" % a if a else "", "%g n" % b if b else ""] if t) or "0"


def table(head, rows, text):
    """A Markdown table whose first `text` columns are left-aligned."""
    return (["| " + " | ".join(head) + " |",
             "|" + "|".join("---" if i < text else "---:" for i in range(len(head))) + "|"]
            + ["| " + " | ".join(map(str, r)) + " |" for r in rows] + [""])


def dumps(results, prefix):
    """(name, instructions) of each named callgrind dump results/callgrind/prefix.*"""
    for path in glob.glob(os.path.join(results, "callgrind", prefix + ".*")):
        text = open(path, encoding="latin-1").read()
        name = re.search(r"^desc: Trigger: Client Request: (.*)$", text, re.M)
        if name:
            yield name.group(1), int(re.search(r"^summary: (\d+)", text, re.M).group(1))


def instructions(results):
    """{(group, variant): [(size, ours, base, ok)]} by size, each target checked.
    One call is the 2N dump less the N dump, over N."""
    raw, per, out = {}, {}, {}
    for name, count in dumps(results, "cg.out"):
        g, v, impl, size, calls = name.split("/")
        raw.setdefault((g, v, impl, int(size)), {})[int(calls)] = count
    for key, c in raw.items():
        n = min(c)
        if not check(sorted(c) == [n, 2 * n], "%s/%s/%s/%d: callgrind dumps missing" % key):
            continue
        per[key] = (c[2 * n] - c[n]) // n
        check(c[n] == per[key] * n, "%s/%s/%s/%d: not linear in the calls" % key)
    for (g, v, impl, n), ours in sorted(per.items()):
        rule, ceiling = RULES[g], CEILINGS.get((g, v))
        base = per.get((g, v, rule.base, n)) if rule.base else n
        if impl == "ours" and check(base is not None, "%s/%s/%d: callgrind dumps missing" % (g, v, n)):
            ok, what = ours <= rule.allowed(base, n), "%s/%s/%d: %d" % (g, v, n, ours)
            if ceiling is not None:
                check(ours <= ceiling[0] + ceiling[1] * n,
                      "%s instructions, over its ceiling %g + %g x %d" % ((what,) + ceiling + (n,)))
            elif check(rule.gate == "target", "%s/%s: no committed ceiling" % (g, v)):
                check(ok, "%s against %d, over the target" % (what, base))
            out.setdefault((g, v), []).append((n, ours, base, ok))
    for g, rule in RULES.items():
        rows = [r for (h, _), rs in out.items() if h == g for r in rs]
        check(len(rows) == rule.workloads,
              "callgrind dumps missing: %s %d of %d" % (g, len(rows), rule.workloads))
    order = lambda k: (list(RULES).index(k[0]),) + tuple(
        (TYPES + SHAPES + ["decode", "encode", "owned", "cert", "mixed", "validate",
                           "depth32"]).index(p)
        for p in k[1].split("."))
    return {k: sorted(out[k]) for k in sorted(out, key=order)}


def plt_check(build):
    """printable and IA5 must not reach der_zelk_octet_string_cmp through the
    shared library's PLT, nor any call there reach a der_* name."""
    lib = glob.glob(os.path.join(build, "libdercmp.so.*.*.*"))
    if not check(lib, "no libdercmp.so.X.Y.Z in " + build):
        return
    dis = subprocess.run(["objdump", "-d", "--no-show-raw-insn", lib[0]],
                         check=True, capture_output=True, text=True).stdout
    for fn in ["der_printable_string_cmp", "der_ia5_string_cmp"]:
        check(re.search(r"<%s>:\n" % fn, dis), fn + " not in the library")
    check(not re.search(r"<der_\w+@plt>", dis),
          "a call through the PLT to a der_* name in " + os.path.basename(lib[0]))


def timings(results):
    """Median CPU times in ns by name, the per-call ones also as
    {type/shape/impl: {count: ns}}, and the coefficients of variation."""
    ns, cvs, series = {}, [], {}
    for b in json.load(open(os.path.join(results, "bench.json")))["benchmarks"]:
        name = b.get("run_name", b["name"]).split("/min_time:")[0]
        if b.get("aggregate_name") == "cv":
            cvs.append(b["cpu_time"])
        elif b.get("aggregate_name", "median") == "median":
            ns[name] = b["cpu_time"] * UNIT[b.get("time_unit", "ns")]
            p = name.split("/")
            if p[0] in TYPES:
                series.setdefault("/".join(p[:3]), {})[int(p[3])] = ns[name]
    want = ["%s/%s/%s" % (t, s, i) for t in TYPES for s in SHAPES for i in IMPLS
            if (s, i) != ("countdiff", "memcmp")]
    want += ["set/%s/%s" % (p, i) for p in ["build", "probe"] for i in ["ours", "owned", "string"]]
    want += ["flood/insert/%s/%s" % (i, k) for i in ["ours", "owned"] for k in ["crafted", "random"]]
    want += ["sort/%s/%s" % (w, i) for w in SORTS for i in ["ours", "std"]]
    for w in want:
        check(w in series or w in ns or any(n.startswith(w + "/") for n in ns),
              "benchmark missing: " + w)
    return ns, series, sorted(cvs)


# The certificate job end to end (e2e.cpp): ours, OpenSSL's d2i_X509 with
# its getters, OpenSSL's element walk, and the limit (every byte read once).
E2E = {"ours": "dercmp: the cursor, `dercmp::sort`, `bsearch`",
       "x509": "OpenSSL: `d2i_X509` and its getters",
       "walk": "OpenSSL: `ASN1_get_object` and `d2i_ASN1_*`",
       "limit": "the limit: every byte read once"}
# Our instructions per certificate, held at a committed ceiling (a little
# above the last measurement) so that the job cannot get slower unseen.
E2E_CEILING = 3850


def e2e(results):
    """Instructions and ns per certificate by way, and Go's ns if measured."""
    raw, per, ns = {}, {}, {}
    for name, count in dumps(results, "e2e.out"):
        _, _, impl, certs, runs = name.split("/")
        raw.setdefault(impl, {})[int(runs)] = (int(certs), count)
    for impl in E2E:
        c = raw.get(impl, {})
        if check(sorted(c) == [1, 2], "e2e/%s: callgrind dumps missing" % impl):
            per[impl] = (c[2][1] - c[1][1]) / c[1][0]
    for b in json.load(open(os.path.join(results, "e2e.json")))["benchmarks"]:
        if b.get("aggregate_name", "median") == "median":
            impl = b.get("run_name", b["name"]).split("/")[1]
            ns[impl] = b["cpu_time"] * UNIT[b.get("time_unit", "ns")] / b["certs"]
    for impl in E2E:
        check(impl in ns, "benchmark missing: e2e/" + impl)
    if "ours" in per:
        check(per["ours"] <= E2E_CEILING, "e2e/ours: %.0f instructions a certificate, "
              "over the %d it is held at" % (per["ours"], E2E_CEILING))
    go = None
    path = os.path.join(results, "go.txt")
    if os.path.exists(path):
        m = re.search(r"go e2e: ([\d.]+) ns", open(path).read())
        go = float(m.group(1)) if m else None
    return per, ns, go


def markdown(results, build, instr, ns, series, cvs, job):
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    flags = re.search(r"CMAKE_CXX_FLAGS_RELEASE:\w+=(.*)", cache).group(1)
    cxx = re.search(r"CMAKE_CXX_COMPILER:\w+=(.*)", cache).group(1)
    cpu = re.search(r"model name\s*: (.*)", open("/proc/cpuinfo").read())
    version = subprocess.run([cxx, "--version"], capture_output=True, text=True).stdout
    run = open(os.path.join(results, "run.txt")).read().strip()

    # Instructions: per target, the workload furthest from it; per workload,
    # ours / what it is measured against at the smallest and largest size,
    # and what CI holds it to.
    targets, detail = [], []
    for g, rule in RULES.items():
        m = lambda r: rule.measure(r[1], r[2])
        mine = [(v, rs, max(rs, key=m)) for (h, v), rs in instr.items() if h == g]
        detail += [(g, v, rule.against, "%d / %d" % rs[0][1:3], "%d / %d" % rs[-1][1:3],
                    (rule.fmt + " at %d") % (m(t), t[0]), verdict(all(r[-1] for r in rs)),
                    gate(g, v)) for v, rs, t in mine]
        v, _, t = max(mine, key=lambda x: m(x[2]))
        checked = "CI, exact" if rule.gate == "target" else "reported; CI: ceilings"
        targets.append((rule.words, checked, "%s; %s at most %s (%s at %d)" % (
            stand([r[-1] for _, rs, _ in mine for r in rs]), rule.mname, rule.fmt % m(t), v, t[0])))

    # Time per call: ours / OpenSSL at equal counts, ours / memcmp on equal
    # 64 KiB values (memcmp's throughput over ours, inverted).
    ratio = lambda t, s, impl, n: series["%s/%s/ours" % (t, s)][n] / series["%s/%s/%s" % (t, s, impl)][n]
    per_call, at_equal, thr = [], [], []
    for t in TYPES:
        for s in SHAPES:
            sizes = sorted(series["%s/%s/ours" % (t, s)])
            peer = [(ratio(t, s, "peer", n), n) for n in sizes]
            at_equal += [(x, "%s/%s/%d" % (t, s, n)) for x, n in peer if s != "countdiff"]
            if s == "equal":
                thr.append((1 / ratio(t, s, "memcmp", sizes[-1]), t))
            per_call.append((t, s, "%.2f" % series["%s/%s/ours" % (t, s)][sizes[0]],
                             "%.2f" % peer[0][0], "%.2f" % peer[-1][0], "%.2f (%d)" % max(peer),
                             "%.2f" % ratio(t, s, "memcmp", sizes[-1]) if s != "countdiff" else ""))
    slower = sorted((x for x in at_equal if x[0] > 1), reverse=True)
    keys = {"ours": "zelk_integer", "owned": "dercmp::integer"}
    sets = [("%s %s" % (keys[k], p), ns["set/%s/%s" % (p, k)] / 1e6, ns["set/%s/string" % p] / 1e6)
            for k in keys for p in ["build", "probe"]]
    floods = [(keys[k], ns["flood/insert/%s/crafted" % k] / ns["flood/insert/%s/random" % k])
              for k in keys]
    # dercmp::sort / std::sort with dercmp::less, by workload and size.
    sorts = {w: sorted((int(n.split("/")[3]), ns[n] / ns[n.replace("/ours/", "/std/")])
                       for n in ns if n.startswith("sort/%s/ours/" % w)) for w in SORTS}
    largest = {w: r[-1] for w, r in sorts.items()}
    # Below SORT_FALLBACK records dercmp::sort is std::sort itself: the ratio
    # there is 1 but for noise, and is shown, not judged.
    worst = max((x, "%s/%d" % (w, n)) for w, r in sorts.items() for n, x in r
                if n >= SORT_FALLBACK)
    targets += [
        ("inserting serial numbers crafted to collide under `std::hash` at most 3 x the "
         "time of random ones", "reported", "%s: %s" % (
             verdict(all(x <= 3 for _, x in floods)),
             ", ".join("%s %.2f" % f for f in floods))),
        ("`dercmp::sort` at most 0.30 of `std::sort` with `dercmp::less` on 10^6 "
         "serials and mixed integers, 0.45 on OIDs, never above 1.0 from %d records "
         "(below, it is std::sort)" % SORT_FALLBACK, "reported",
         "%s: %s; worst %s %.2f" % (
             verdict(largest["serial"][1] <= 0.30 and largest["mixed"][1] <= 0.30 and largest["oid"][1] <= 0.45
                     and worst[0] <= 1.0),
             ", ".join("%s %.2f at %d" % (w, x, n) for w, (n, x) in largest.items()),
             worst[1], worst[0])),
        ("time per comparator call at most OpenSSL's at equal counts", "reported",
         stand([x <= 1 for x, _ in at_equal]) + ("; slowest " + ", ".join(
             "%s %.2f" % (n, x) for x, n in slower[:3]) if slower else "")),
        ("equal 64 KiB values at 0.98 of `memcmp`'s throughput or better", "reported",
         "%s: lowest %s %.3f" % (verdict(min(thr)[0] >= 0.98), min(thr)[1], min(thr)[0])),
        ("hash set build and probe at most the `std::string` set's time", "reported",
         "%s: %s" % (verdict(all(o <= s for _, o, s in sets)),
                     ", ".join("%s %.3f" % (p, o / s) for p, o, s in sets)))]

    per, e2e_ns, go = job
    targets.insert(0, ("instructions a certificate for the certificate job at most %d"
                       % E2E_CEILING, "CI, exact", "%s: %.0f, %.2f x the limit; OpenSSL "
                       "%.1f x ours (`d2i_X509`), %.1f x (its element walk)" % (
                           verdict(per["ours"] <= E2E_CEILING), per["ours"],
                           per["ours"] / per["limit"], per["x509"] / per["ours"],
                           per["walk"] / per["ours"])))
    w_e2e = ["The certificate job (bench/e2e.cpp): each certificate of `tests/data/` and "
             "of the system store read to its serial number, signature algorithm, issuer "
             "attributes and public key, then the serial numbers sorted and each found "
             "again. Instructions by callgrind over the distinct certificates; time, "
             "median CPU time, over them repeated to about 10^5; both per certificate:", ""]
    rows = [(E2E[i], "%.0f" % per[i], "%.2f" % (per[i] / per["ours"]), "%.0f" % e2e_ns[i],
             "%.2f" % (e2e_ns[i] / e2e_ns["ours"])) for i in E2E]
    if go:
        rows.append(("Go 1.19: cryptobyte, `big.Int` serials, `sort.Slice`", "", "",
                     "%.0f" % go, "%.2f" % (go / e2e_ns["ours"])))
    w_e2e += table(["way", "instructions", "/ ours", "ns", "/ ours"], rows, 1)
    w = ["Machine: %s, %d CPUs, Linux %s. Compiler: %s, `%s`, shared libraries. %s" % (
        cpu.group(1) if cpu else platform.machine(), os.cpu_count(), platform.release(),
        version.splitlines()[0], flags, run), ""]
    w += table(["target", "checked", "where it stands"], targets, 3)
    w += w_e2e
    w += ["Instructions per call, ours / what it is measured against, at the smallest "
          "and the largest size (comparators: 1 element and 64 KiB; hashes: 20 B "
          "and 64 KiB; decoders: one element, header included; linear: 1 MiB), "
          "where ours is furthest from the target, and what fails CI (the target, "
          "or ours above its committed ceiling, n the size):", ""]
    w += table(["check", "workload", "against", "smallest", "largest", "furthest", "target",
                "CI fails above"], detail, 3)
    w += ["Time per comparator call, median CPU time: ours in ns, then ours / "
          "OpenSSL and ours / `memcmp` (below 1: ours is faster). Sizes in "
          "elements (bytes for bit strings):", ""]
    w += table(["type", "shape", "ours, 1 elem", "/ peer, 1 elem", "/ peer, 64 KiB",
                "/ peer, worst (size)", "/ memcmp, 64 KiB"], per_call, 2)
    w += ["A `std::unordered_set` of 20-byte serial numbers, in ms: ours with "
          "`dercmp::hash`, and `std::string` keys with `std::hash`:", ""]
    w += table(["keys, pass", "ours", "std::string", "ours / std::string"],
               [(p, "%.1f" % o, "%.1f" % s, "%.3f" % (o / s)) for p, o, s in sets], 1)
    sizes = sorted({n for r in sorts.values() for n, _ in r})
    w += ["Sorting, median CPU time of `dercmp::sort` / `std::sort` with "
          "`dercmp::less` (each pass copies the records first, 16 bytes each, for "
          "both), by number of records (below %d: std::sort itself):" % SORT_FALLBACK, ""]
    w += table(["workload"] + [str(n) for n in sizes],
               [[w_] + ["%.2f" % dict(r).get(n, float("nan")) for n in sizes]
                for w_, r in sorts.items()], 1)
    if cvs:
        w += ["Noise: the coefficient of variation of CPU time across the repetitions "
              "is %.1f %% at the median benchmark, %.1f %% at the 90th percentile, %.1f %% "
              "at worst." % (100 * statistics.median(cvs), 100 * cvs[int(0.9 * len(cvs))],
                            100 * cvs[-1]), ""]
    for p, o, s in sets:
        print("hash set, %s: ours / std::string %.3f (timed, not judged)" % (p, o / s))
    for k, x in floods:
        print("flooding, %s: crafted / random serials %.2f (timed, not judged)" % (k, x))
    return "\n".join(w)


def svg(series):
    """ns per call against bytes compared, log-log, a panel per PANELS."""
    pw, ph = 330, 230
    o = ['<svg xmlns="http://www.w3.org/2000/svg" width="990" height="490" '
         'font-family="sans-serif" font-size="10"><rect width="100%" height="100%" '
         'fill="white"/><text x="495" y="16" font-size="13" text-anchor="middle">'
         'dercmp: ns per comparison (median CPU time) against bytes compared, each side</text>']
    for i, panel in enumerate(PANELS):
        x0, y0, w, h = (i % 3) * pw + 52, 54 + (i // 3) * ph, pw - 64, ph - 58
        e = ELEM.get(panel.split("/")[0], 1)
        pts = {m: sorted((n * e, v) for n, v in series[panel + "/" + m].items()) for m in IMPLS}
        ys = [y for p in pts.values() for _, y in p]
        lo, hi = 10 ** math.floor(math.log10(min(ys))), max(ys) * 1.2
        X = lambda b: x0 + w * math.log2(b) / 16
        Y = lambda v: y0 + h - h * math.log10(v / lo) / math.log10(hi / lo)
        o.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#999"/>'
                 '<text x="%d" y="%d" text-anchor="middle">%s</text>'
                 % (x0, y0, w, h, x0 + w / 2, y0 - 6, panel))
        o += ['<text x="%.1f" y="%d" text-anchor="middle">%s</text>' % (X(1 << k), y0 + h + 13, t)
              for k, t in zip(range(0, 17, 4), ["1", "16", "256", "4K", "64K"])]
        o += ['<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/><text x="%d" y="%.1f" '
              'text-anchor="end">%g</text>' % (x0, x0 + w, Y(d), Y(d), x0 - 4, Y(d) + 3, d)
              for d in (lo * 10 ** k for k in range(9)) if d <= hi]
        o += ['<polyline fill="none" stroke-width="1.5" stroke="%s" points="%s"/><text x="%d" '
              'y="%d" fill="%s">%s</text>' % (c, " ".join("%.1f,%.1f" % (X(b), Y(v)) for b, v in
                                                          pts[m]), x0 + 6, y0 + 12 + 11 * k, c, m)
              for k, (m, c) in enumerate(IMPLS.items())]
    return "\n".join(o) + "\n</svg>\n"


def main(results, build, docs_flag=None, docs=None):
    plt_check(build)
    instr = instructions(results)
    ns, series, cvs = timings(results)
    if any("missing" in f for f in failed):
        print("report: %d failed, no tables" % len(failed))
        return 1
    print("instruction targets met (%s: reported, ours within its ceilings): " % ", ".join(
        g for g in RULES if RULES[g].gate == "ceiling") + ", ".join("%s %d of %d" % (
            g, sum(r[-1] for (h, _), rs in instr.items() if h == g for r in rs),
            RULES[g].workloads) for g in RULES))

    job = e2e(results)
    if any("missing" in f for f in failed):
        print("report: %d failed, no tables" % len(failed))
        return 1
    print("certificate job: %.0f instructions a certificate (held at %d); OpenSSL "
          "d2i_X509 %.1f x, its walk %.1f x" % (job[0]["ours"], E2E_CEILING,
                                                 job[0]["x509"] / job[0]["ours"],
                                                 job[0]["walk"] / job[0]["ours"]))
    files = {"performance.md": markdown(results, build, instr, ns, series, cvs, job),
             "ns-per-call.svg": svg(series)}
    for name, text in files.items():
        open(os.path.join(results, name), "w").write(text)
    if docs:
        page = os.path.join(docs, "performance.md")
        head, rest = open(page).read().split("<!-- bench:begin -->\n", 1)
        open(page, "w").write("%s<!-- bench:begin -->\n%s<!-- bench:end -->%s" % (
            head, files["performance.md"], rest.split("<!-- bench:end -->", 1)[1]))
        open(os.path.join(docs, "ns-per-call.svg"), "w").write(files["ns-per-call.svg"])
        print("wrote " + page + " and its plot")
    print("report: %d failed" % len(failed) if failed else "report: ok")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
