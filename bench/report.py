#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the instruction targets; writes the targets, the tables and the plot.

usage: report.py RESULTS_DIR BUILD_DIR [--docs DOCS_DIR]

RESULTS_DIR holds what bench/run.sh put there: bench.json, run.txt and the
callgrind dumps callgrind/cg.out.*. Writes performance.md and ns-per-call.svg
there; with --docs also into DOCS_DIR/performance.md (between its bench
markers) and DOCS_DIR. Exits 1 when an instruction target or the PLT check
fails or a benchmark is missing. Timing is reported, never judged: it
depends on the load, instructions do not.
"""
import glob, json, math, os, platform, re, statistics, subprocess, sys

TYPES = "octet printable ia5 oid bmp universal bit integer".split()
SHAPES = "lastdiff equal countdiff".split()
ELEM = {"oid": 4, "bmp": 2, "universal": 4}  # bytes per element, else 1
IMPLS = {"ours": "#d62728", "memcmp": "#7f7f7f", "peer": "#2ca02c"}
KEYS = {"ours": "zelk_integer", "owned": "dercmp::integer"}  # the hash sets' keys
PANELS = ["octet/lastdiff", "octet/equal", "oid/equal", "bmp/equal",
          "bit/lastdiff", "integer/lastdiff"]
failed = []


def check(ok, what):
    if not ok:
        failed.append(what)
        print("FAIL " + what)
    return ok


def verdict(ok):
    return "met" if ok else "**missed**"


def table(head, rows, text=1):
    """A Markdown table whose first `text` columns are left-aligned."""
    return (["| " + " | ".join(head) + " |",
             "|" + "|".join("---" if i < text else "---:" for i in range(len(head))) + "|"]
            + ["| " + " | ".join(map(str, r)) + " |" for r in rows] + [""])


def counts(results):
    """{(group, variant, impl, size): instructions of one call}: the 2N
    batch less the N batch, over N."""
    raw = {}
    for path in glob.glob(os.path.join(results, "callgrind", "cg.out.*")):
        text = open(path, encoding="latin-1").read()
        name = re.search(r"^desc: Trigger: Client Request: (.*)$", text, re.M)
        if name:
            g, v, impl, size, calls = name.group(1).split("/")
            raw.setdefault((g, v, impl, int(size)), {})[int(calls)] = int(
                re.search(r"^summary: (\d+)", text, re.M).group(1))
    per = {}
    for key, c in raw.items():
        n = min(c)
        per[key] = (c[2 * n] - c[n]) // n
        check(c[n] == per[key] * n, "%s/%s/%s/%d: not linear in the calls" % key)
    return per


def enforce(per):
    """The instruction rows, each (type, variant, size, ours, base, met),
    by group."""
    rules = {  # group: (ours, base, limit, words)
        "cmp": ("ours", "floor", lambda o, b, n: o <= b + 1, "over floor + 1"),
        "hash": ("ours", "std", lambda o, b, n: o <= 1.10 * b + 8, "over 1.10 x std + 8"),
        "decode": ("ours", "peer", lambda o, b, n: 5 * o <= b, "over 1/5 of OpenSSL"),
        "linear": ("decode", "encode", lambda o, b, n: max(o, b) <= 8 * n, "over 8 per byte"),
    }
    rows = {g: [] for g in rules}
    for (g, v, impl, n), ours in per.items():
        group = "cmp" if g in TYPES else g
        mine, other, ok, words = rules[group]
        if impl == mine:
            base = per[(g, v, other, n)]
            extra = (per[(g, v, "decode-exact", n)], per[(g, v, "encode-exact", n)]
                     ) if group == "linear" else ()
            rows[group].append(((g, v) if group == "cmp" else (v, "")) + (n, ours, base) + extra + (
                check(ok(ours, base, n), "%s/%s/%d: %d and %d, %s" % (g, v, n, ours, base, words)),))
    for r in rows.values():
        r.sort(key=lambda x: (TYPES.index(x[0]), SHAPES.index(x[1]) if x[1] else 0, x[2]))
    check([len(rows[g]) for g in rules] == [210, 24, 8, 2], "callgrind dumps missing")
    print("instruction targets met: " + ", ".join(
        "%s %d of %d" % (g, sum(x[-1] for x in r), len(r)) for g, r in rows.items()))
    return rows


def plt_check(build):
    """printable and IA5 must not reach der_zelk_octet_string_cmp through
    the shared library's PLT, nor any call there reach a der_* name."""
    lib = glob.glob(os.path.join(build, "libdercmp.so.*.*.*"))
    if not check(lib, "no libdercmp.so.X.Y.Z in " + build):
        return
    dis = subprocess.run(["objdump", "-d", "--no-show-raw-insn", lib[0]],
                         check=True, capture_output=True, text=True).stdout
    for fn in ["der_printable_string_cmp", "der_ia5_string_cmp"]:
        check(re.search(r"<%s>:\n" % fn, dis), fn + " not in the library")
    check(not re.search(r"<der_\w+@plt>", dis), "a call through the PLT to a "
          "der_* name in " + os.path.basename(lib[0]))


def timings(results):
    """Median CPU times in ns by name; the per-call ones also as
    {type/shape/impl: {count: ns}}; the coefficients of variation."""
    ns, cvs, series = {}, [], {}
    unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    for b in json.load(open(os.path.join(results, "bench.json")))["benchmarks"]:
        name = b.get("run_name", b["name"]).split("/min_time:")[0]
        if b.get("aggregate_name") == "cv":
            cvs.append(b["cpu_time"])
        elif b.get("aggregate_name", "median") == "median":
            ns[name] = b["cpu_time"] * unit[b.get("time_unit", "ns")]
            p = name.split("/")
            if p[0] in TYPES:
                series.setdefault("/".join(p[:3]), {})[int(p[3])] = ns[name]
    want = ["%s/%s/%s" % (t, s, i) for t in TYPES for s in SHAPES for i in IMPLS
            if (s, i) != ("countdiff", "memcmp")]
    want += ["set/%s/%s" % (p, i) for p in ["build", "probe"] for i in ["ours", "string"]]
    for w in want:
        check(w in series or w in ns, "benchmark missing: " + w)
    return ns, series, cvs


def markdown(results, build, rows, ns, series, cvs):
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    flags = re.search(r"CMAKE_CXX_FLAGS_RELEASE:\w+=(.*)", cache).group(1)
    cxx = re.search(r"CMAKE_CXX_COMPILER:\w+=(.*)", cache).group(1)
    cpu = re.search(r"model name\s*: (.*)", open("/proc/cpuinfo").read())
    version = subprocess.run([cxx, "--version"], capture_output=True, text=True).stdout
    run = open(os.path.join(results, "run.txt")).read().strip()

    # Timing, per call: ours against the peer at equal counts, and against
    # memcmp on equal 64 KiB values (throughput, so memcmp's time over ours).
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
    sets = [("%s %s" % (KEYS[k], p), ns["set/%s/%s" % (p, k)] / 1e6, ns["set/%s/string" % p] / 1e6)
            for k in KEYS for p in ["build", "probe"] if "set/%s/%s" % (p, k) in ns]

    def stand(ok, met, of, what=""):
        return ("met on all %d" % of if ok else "**missed** on %d of %d" % (of - met, of)) + what

    def instr(group, what):
        r = rows[group]
        return stand(all(x[-1] for x in r), sum(x[-1] for x in r), len(r), what(r))

    d = max(rows["decode"], key=lambda x: x[3] / x[4])
    w = ["Machine: %s, %d CPUs, Linux %s. Compiler: %s, `%s`, shared libraries. %s" % (
        cpu.group(1) if cpu else platform.machine(), os.cpu_count(), platform.release(),
        version.splitlines()[0], flags, run), ""]
    w += table(["target", "checked", "where it stands"], [
        ("instructions per comparator call at most the floor's + 1", "CI, exact",
         instr("cmp", lambda r: "; ours - floor from %+d to %+d" % (
             min(x[3] - x[4] for x in r), max(x[3] - x[4] for x in r)))),
        ("instructions per `dercmp::hash` call at most 1.10 x `std::hash` + 8", "CI, exact",
         instr("hash", lambda r: "; ours - std from %+d to %+d" % (
             min(x[3] - x[4] for x in r), max(x[3] - x[4] for x in r)))),
        ("instructions to decode an element at most 1/5 of OpenSSL's `d2i_ASN1_*`", "CI, exact",
         instr("decode", lambda r: "; highest %s, %.3f of OpenSSL's" % (d[0], d[3] / d[4]))),
        ("instructions per byte of 1 MiB of content at most 8, to decode and to encode",
         "CI, exact", instr("linear", lambda r: "; highest %.2f" % max(
             max(x[3], x[4]) / x[2] for x in r))),
        ("time per comparator call at most OpenSSL's at equal counts", "reported",
         stand(not slower, len(at_equal) - len(slower), len(at_equal), "; slowest " + ", ".join(
             "%s %.2f" % (n, x) for x, n in slower[:3]) if slower else "")),
        ("equal 64 KiB values at 0.98 of `memcmp`'s throughput or better", "reported",
         "%s: lowest %s %.3f" % (verdict(min(thr)[0] >= 0.98), min(thr)[1], min(thr)[0])),
        ("hash set build and probe at most the `std::string` set's time", "reported",
         "%s: %s" % (verdict(all(o <= s for _, o, s in sets)),
                     ", ".join("%s %.3f" % (p, o / s) for p, o, s in sets))),
    ], 3)
    w += ["Instructions per comparator call, ours / floor, at 1 element and at "
          "64 KiB, and where ours is furthest above the floor:", ""]
    out = []
    for t in TYPES:
        for s in SHAPES:
            c = [x for x in rows["cmp"] if x[:2] == (t, s)]
            top = max(c, key=lambda x: (x[3] - x[4], -x[2]))
            out.append((t, s, "%d / %d" % c[0][3:5], "%d / %d" % c[-1][3:5],
                        "%+d at %d" % (top[3] - top[4], top[2]), verdict(all(x[5] for x in c))))
    w += table(["type", "shape", "1 elem", "64 KiB", "ours - floor, most", "target"], out, 2)
    w += ["Instructions per `dercmp::hash` call / `std::hash<std::string_view>` "
          "on the bytes the record occupies:", ""]
    w += table(["type", "20 B", "1 KiB", "64 KiB", "target"], [
        (t,) + tuple("%d / %d" % x[3:5] for x in rows["hash"] if x[0] == t)
        + (verdict(all(x[5] for x in rows["hash"] if x[0] == t)),)
        for t in TYPES])
    w += ["Instructions to decode one element, header included: ours "
          "(`der_zelk_tlv_read` and the decoder) and OpenSSL's `d2i_ASN1_*`:", ""]
    w += table(["type", "element bytes", "ours", "OpenSSL", "ours / OpenSSL", "target"],
               [(t, n, o, p, "%.3f" % (o / p), verdict(ok)) for t, _, n, o, p, ok in rows["decode"]])
    w += ["Instructions per byte of content, into arrays as large as any input "
          "of that length can need (one pass), and, not held to the target, into "
          "arrays of exactly the size query's answer (for OIDs, a counting pass "
          "first):", ""]
    w += table(["content", "bytes", "decode", "encode", "target", "decode, exact",
                "encode, exact"],
               [(t, n, "%.2f" % (o / n), "%.2f" % (e / n), verdict(ok), "%.2f" % (xo / n),
                 "%.2f" % (xe / n)) for t, _, n, o, e, xo, xe, ok in rows["linear"]])
    w += ["Time per comparator call, median CPU time: ours in ns, then ours / "
          "OpenSSL and ours / `memcmp` (below 1: ours is faster). Sizes in "
          "elements (bytes for bit strings):", ""]
    w += table(["type", "shape", "ours, 1 elem", "/ peer, 1 elem", "/ peer, 64 KiB",
                "/ peer, worst (size)", "/ memcmp, 64 KiB"], per_call, 2)
    w += ["A `std::unordered_set` of 20-byte serial numbers, in ms: ours with "
          "`dercmp::hash`, and `std::string` keys with `std::hash`:", ""]
    w += table(["keys, pass", "ours", "std::string", "ours / std::string"],
               [(p, "%.1f" % o, "%.1f" % s, "%.3f" % (o / s)) for p, o, s in sets])
    if cvs:
        cvs.sort()
        w += ["Noise: the coefficient of variation of CPU time across the repetitions "
              "is %.1f %% at the median benchmark, %.1f %% at the 90th percentile, %.1f %% "
              "at worst." % (100 * statistics.median(cvs), 100 * cvs[int(0.9 * len(cvs))],
                            100 * cvs[-1]), ""]
    for p, o, s in sets:
        print("hash set, %s: ours / std::string %.3f (timed, not judged)" % (p, o / s))
    return "\n".join(w)


def svg(series):
    """ns per call against bytes compared, log-log, one panel per PANELS."""
    pw, ph = 330, 230
    o = ['<svg xmlns="http://www.w3.org/2000/svg" width="990" height="490" '
         'font-family="sans-serif" font-size="10"><rect width="100%" '
         'height="100%" fill="white"/><text x="495" y="16" font-size="13" '
         'text-anchor="middle">dercmp: ns per comparison (median CPU time) '
         'against bytes compared, each side</text>']
    for i, panel in enumerate(PANELS):
        x0, y0, w, h = (i % 3) * pw + 52, 54 + (i // 3) * ph, pw - 64, ph - 58
        e = ELEM.get(panel.split("/")[0], 1)
        pts = {m: sorted((n * e, v) for n, v in series[panel + "/" + m].items()) for m in IMPLS}
        ys = [y for p in pts.values() for _, y in p]
        lo = 10 ** math.floor(math.log10(min(ys)))
        top = math.log10(max(ys) * 1.2 / lo)
        X = lambda b: x0 + w * math.log2(b) / 16
        Y = lambda v: y0 + h - h * math.log10(v / lo) / top
        o.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#999"/>'
                 '<text x="%d" y="%d" text-anchor="middle">%s</text>'
                 % (x0, y0, w, h, x0 + w / 2, y0 - 6, panel))
        for k, label in zip(range(0, 17, 4), ["1", "16", "256", "4K", "64K"]):
            o.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>'
                     % (X(1 << k), y0 + h + 13, label))
        d = lo
        while d <= max(ys) * 1.2:
            o.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>'
                     '<text x="%d" y="%.1f" text-anchor="end">%g</text>'
                     % (x0, x0 + w, Y(d), Y(d), x0 - 4, Y(d) + 3, d))
            d *= 10
        for k, (m, colour) in enumerate(IMPLS.items()):
            o.append('<polyline fill="none" stroke-width="1.5" stroke="%s" points="%s"/>'
                     '<text x="%d" y="%d" fill="%s">%s</text>' % (
                         colour, " ".join("%.1f,%.1f" % (X(b), Y(v)) for b, v in pts[m]),
                         x0 + 6, y0 + 12 + 11 * k, colour, m))
    return "\n".join(o) + "\n</svg>\n"


def main(results, build, docs_flag=None, docs=None):
    plt_check(build)
    rows = enforce(counts(results))
    ns, series, cvs = timings(results)
    if any("missing" in f for f in failed):
        print("report: %d failed, no tables" % len(failed))
        return 1
    files = {"performance.md": markdown(results, build, rows, ns, series, cvs),
             "ns-per-call.svg": svg(series)}
    for name, text in files.items():
        open(os.path.join(results, name), "w").write(text)
    if docs:
        page = os.path.join(docs, "performance.md")
        head, rest = open(page).read().split("<!-- bench:begin -->\n", 1)
        tail = rest.split("<!-- bench:end -->", 1)[1]
        open(page, "w").write(head + "<!-- bench:begin -->\n" + files["performance.md"]
                              + "<!-- bench:end -->" + tail)
        open(os.path.join(docs, "ns-per-call.svg"), "w").write(files["ns-per-call.svg"])
        print("wrote " + page + " and its plot")
    print("report: %d failed" % len(failed) if failed else "report: ok")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
