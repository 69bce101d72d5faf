#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the instruction targets; writes the benchmark tables and the plot.

usage: report.py RESULTS_DIR BUILD_DIR [--docs DOCS_DIR]

RESULTS_DIR holds what bench/run.sh put there: bench.json, run.txt and the
callgrind dumps callgrind/cg.out.* (per call) and callgrind/sort.out.*. Writes
performance.md and ns-per-call.svg there; with --docs also into
DOCS_DIR/performance.md (between its bench markers) and DOCS_DIR. Exits 1
when an instruction target or the PLT check fails or a benchmark is missing.
Timing is reported, never judged: it depends on the load, instructions not.
"""
import glob, json, math, os, platform, re, statistics, subprocess, sys

TYPES = "octet printable ia5 oid bmp universal bit integer".split()
SHAPES = "lastdiff equal countdiff".split()
IMPLS = {"ours": "#d62728", "floor": "#1f77b4", "memcmp": "#7f7f7f",
         "peer": "#2ca02c"}
PANELS = ["octet/lastdiff", "octet/equal", "oid/equal", "bmp/equal",
          "bit/lastdiff", "integer/lastdiff"]
failed = []


def check(ok, what):
    if not ok:
        failed.append(what)
        print("FAIL " + what)
    return ok


def dumps(pattern):
    """{dump name: {event: count}} from callgrind's numbered dumps."""
    out = {}
    for path in glob.glob(pattern):
        text = open(path).read()
        name = re.search(r"^desc: Trigger: Client Request: (.*)$", text, re.M)
        events = re.search(r"^events: (.*)$", text, re.M).group(1).split()
        total = re.search(r"^summary: (.*)$", text, re.M).group(1).split()
        if name:
            out[name.group(1)] = dict(zip(events, map(int, total)))
    return out


def instructions(results):
    """Per call: the 2N batch less the N batch, over N. Returns
    {(group, variant, count): {impl: per call}} and the sorts."""
    by = {}
    for name, ev in dumps(os.path.join(results, "callgrind", "cg.out.*")).items():
        g, v, impl, count, calls = name.split("/")
        by.setdefault((g, v, int(count)), {}).setdefault(impl, {})[
            int(calls)] = ev["Ir"]
    calls = {}
    for key, impls in by.items():
        for impl, c in impls.items():
            n = min(c)
            one = (c[2 * n] - c[n]) // n
            check(c[n] == one * n, "%s %s: not linear in the calls" % (key, impl))
            calls.setdefault(key, {})[impl] = one
    sorts = {}
    for name, ev in dumps(os.path.join(results, "callgrind", "sort.out.*")).items():
        _, w, impl, n = name.split("/")
        sorts.setdefault("%s (%s values)" % (w, n), {})[impl] = ev
    return calls, sorts


def enforce(calls, sorts):
    tally = {"comparators": [0, 0], "hash": [0, 0], "sorts": [0, 0]}
    for (g, v, n), c in sorted(calls.items()):
        kind, base = ("hash", "std") if g == "hash" else ("comparators", "floor")
        a, b = (1.10, 8) if kind == "hash" else (1, 1)
        c["limit"] = a * c[base] + b
        c["ok"] = check(c["ours"] <= c["limit"], "%s/%s/%d: %d, over %.2f x %d "
                        "+ %d" % (g, v, n, c["ours"], a, c[base], b))
        tally[kind][0] += c["ok"]
        tally[kind][1] += 1
    for k, s in sorted(sorts.items()):
        s["ratio"] = s["ours"]["Ir"] / s["floor"]["Ir"]
        tally["sorts"][0] += check(s["ratio"] <= 1.05, "sort %s: %.3f of the "
                                   "floor" % (k, s["ratio"]))
        tally["sorts"][1] += 1
    check(tally["hash"][1] == 18 and tally["sorts"][1] == 2 and
          tally["comparators"][1] == 210, "callgrind dumps missing")
    print("instruction targets met: " + ", ".join(
        "%s %d of %d" % (k, *v) for k, v in tally.items()))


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
    doc = json.load(open(os.path.join(results, "bench.json")))
    med, cvs = {}, []
    unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    for b in doc["benchmarks"]:
        name = b.get("run_name", b["name"]).split("/min_time:")[0]
        if b.get("aggregate_name") == "cv":
            cvs.append(b["cpu_time"])
        elif b.get("aggregate_name", "median") == "median":
            b["ns"] = b["cpu_time"] * unit[b.get("time_unit", "ns")]
            med[name] = b
    kinds = {n.rsplit("/", 1)[0] if n.split("/")[0] in TYPES else n
             for n in med}
    want = ["%s/%s/%s" % (t, s, i) for t in TYPES for s in SHAPES
            for i in IMPLS if (s, i) != ("countdiff", "memcmp")]
    want += ["sort/%s/%s" % (w, i) for w in ["oid", "serial"]
             for i in ["ours", "floor", "ours-ptr", "peer"]]
    want += ["map/%s/%s" % (p, i) for p in ["build", "probe"]
             for i in ["ours", "string"]]
    for w in want:
        check(w in kinds, "benchmark missing: " + w)
    print("benchmarks run: %d, covering %d of the %d kinds expected"
          % (len(med), len(set(want) & kinds), len(want)))
    series = {}
    for name, b in med.items():
        p = name.split("/")
        if p[0] in TYPES:
            series.setdefault("/".join(p[:3]), {})[int(p[3])] = b
    return med, series, cvs


def table(head, rows, text=1):
    """A Markdown table whose first `text` columns are left-aligned."""
    out = ["| " + " | ".join(head) + " |",
           "|" + "|".join("---" if i < text else "---:" for i in range(len(head))) + "|"]
    return out + ["| " + " | ".join(map(str, r)) + " |" for r in rows] + [""]


def markdown(results, build, calls, sorts, med, series, cvs):
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    flags = re.search(r"CMAKE_CXX_FLAGS_RELEASE:\w+=(.*)", cache).group(1)
    cxx = re.search(r"CMAKE_CXX_COMPILER:\w+=(.*)", cache).group(1)
    cpu = re.search(r"model name\s*: (.*)", open("/proc/cpuinfo").read())
    w = ["Machine: %s, %d CPUs, Linux %s. Compiler: %s, `%s`, shared "
         "libraries. %s" % (cpu.group(1) if cpu else platform.machine(),
                            os.cpu_count(), platform.release(),
                            subprocess.run([cxx, "--version"], capture_output=True,
                                           text=True).stdout.splitlines()[0],
                            flags, open(os.path.join(results, "run.txt")).read().strip()), ""]
    w += ["Instructions per comparator call (ours / floor; target ours at most "
          "1.05 x floor + 3) at 1 element, at 64 KiB, and at the size where "
          "ours comes closest to its limit:", ""]
    rows = []
    for t in TYPES:
        for s in SHAPES:
            c = sorted((n, v) for (g, sh, n), v in calls.items() if (g, sh) == (t, s))
            top = max(c, key=lambda x: x[1]["ours"] - x[1]["limit"])
            f = lambda x: "%d / %d" % (x[1]["ours"], x[1]["floor"])
            rows.append((t, s, f(c[0]), f(c[-1]), f(top) + " at %d" % top[0],
                         "met" if all(v["ok"] for _, v in c) else "**missed**"))
    w += table(["type", "shape", "1 elem", "64 KiB", "closest", "target"], rows, 2)
    w += ["dercmp::hash against std::hash<std::string_view> on the bytes the "
          "record occupies (target at most 1.10 x std + 8):", ""]
    rows = [(v, n, c["ours"], c["std"], "%.1f" % c["limit"],
             "met" if c["ok"] else "**missed**")
            for (g, v, n), c in sorted(
                (kv for kv in calls.items() if kv[0][0] == "hash"),
                key=lambda kv: (TYPES.index(kv[0][1]), kv[0][2]))]
    w += table(["type", "bytes", "ours", "std::hash", "limit", "target"], rows)
    w += ["A whole std::sort, its own code included (target at most 1.05 x "
          "the floor's instructions; mispredicted branches simulated):", ""]
    rows = [(k, s["ours"]["Ir"], s["floor"]["Ir"], "%.3f" % s["ratio"],
             s["ours"]["Bcm"], s["floor"]["Bcm"]) for k, s in sorted(sorts.items())]
    w += table(["sort", "ours", "floor", "ours / floor", "mispredicted, ours",
                "mispredicted, floor"], rows)

    def r(t, s, impl, n):
        o, x = series.get("%s/%s/ours" % (t, s), {}), series.get("%s/%s/%s" % (t, s, impl), {})
        return o[n]["ns"] / x[n]["ns"] if n in o and n in x else None

    w += ["Time per call, median CPU time (ours in ns; below 1 ours is faster):", ""]
    rows, peer_miss, floor_r = [], [], []
    for t in TYPES:
        for s in SHAPES:
            ns = sorted(series["%s/%s/ours" % (t, s)])
            fr = [r(t, s, "floor", n) for n in ns]
            pr = [(r(t, s, "peer", n), n) for n in ns]
            floor_r += fr
            peer_miss += [(x, "%s/%s/%d" % (t, s, n)) for x, n in pr
                          if s != "countdiff" and x > 1]
            rows.append((t, s, "%.2f" % series["%s/%s/ours" % (t, s)][ns[0]]["ns"],
                         "%.2f" % fr[0], "%.2f" % fr[-1], "%.2f" % max(fr),
                         "%.2f" % pr[0][0], "%.2f" % pr[-1][0], "%.2f (%d)" % max(pr)))
    w += table(["type", "shape", "ours, 1 elem", "/ floor, 1 elem",
                "/ floor, 64 KiB", "/ floor, worst", "/ peer, 1 elem",
                "/ peer, 64 KiB", "/ peer, worst (size)"], rows, 2)
    thr = [(series[t + "/equal/ours"][max(series[t + "/equal/ours"])]["ns"] /
            series[t + "/equal/memcmp"][max(series[t + "/equal/ours"])]["ns"], t)
           for t in TYPES]
    ms = lambda n: med[n]["ns"] / 1e6
    w += ["Sizes are in elements (bytes for bit strings). Whole workloads, in "
          "ms: std::sort of the array, and building or probing a "
          "std::unordered_map of 20-byte serial numbers:", ""]
    rows = [("sort " + k, "%.1f" % ms("sort/%s/ours" % k), "%.1f" % ms("sort/%s/floor" % k),
             "%.3f" % (ms("sort/%s/ours" % k) / ms("sort/%s/floor" % k)),
             "%.1f / %.1f = %.2f" % (ms("sort/%s/ours-ptr" % k), ms("sort/%s/peer" % k),
                                    ms("sort/%s/ours-ptr" % k) / ms("sort/%s/peer" % k)))
            for k in ["oid", "serial"]]
    rows += [("map " + p, "%.1f" % ms("map/%s/ours" % p), "%.1f" % ms("map/%s/string" % p),
              "%.3f" % (ms("map/%s/ours" % p) / ms("map/%s/string" % p)), "")
             for p in ["build", "probe"]]
    w += table(["workload", "ours", "floor (map: std::string)", "ratio",
                "pointers: ours / peer"], rows)
    peer_miss.sort(reverse=True)
    sort_r = [(ms("sort/%s/ours" % k) / ms("sort/%s/floor" % k), k) for k in ["oid", "serial"]]
    w += ["Timing targets (reported, never enforced):", "",
          "- per call at most the peer's time at equal counts: " + (
              "missed on %d workloads, worst %s" % (len(peer_miss), ", ".join(
                  "%s %.2f" % (n, x) for x, n in peer_miss[:4])) if peer_miss else "met"),
          "- equal 64 KiB at least 0.98 of memcmp's throughput: %s (lowest: %s %.3f)" % (
              "met" if max(thr)[0] <= 1 / 0.98 else "missed", max(thr)[1], 1 / max(thr)[0]),
          "- sorts within 5 %% of the floor: %s (%s)" % (
              "met" if max(sort_r)[0] <= 1.05 else "missed",
              ", ".join("%s %.3f" % (k, x) for x, k in sort_r))]
    if cvs:
        cvs.sort()
        w += ["", "Noise: the coefficient of variation of CPU time across the "
              "repetitions is %.1f %% at the median benchmark, %.1f %% at the "
              "90th percentile, %.1f %% at worst; ours / floor per call has "
              "median %.3f, range %.2f to %.2f." % (
                  100 * statistics.median(cvs), 100 * cvs[int(0.9 * len(cvs))],
                  100 * cvs[-1], statistics.median(floor_r), min(floor_r), max(floor_r))]
    return "\n".join(w) + "\n"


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
        pts = {m: sorted((int(b["bytes"]), b["ns"]) for b in
                         series.get(panel + "/" + m, {}).values()) for m in IMPLS}
        ys = [y for p in pts.values() for _, y in p]
        lo = 10 ** math.floor(math.log10(min(ys)))
        top = math.log10(max(ys) * 1.2 / lo)
        X = lambda b: x0 + w * math.log2(b) / 16
        Y = lambda v: y0 + h - h * math.log10(v / lo) / top
        o.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" '
                 'stroke="#999"/><text x="%d" y="%d" text-anchor="middle">%s'
                 '</text>' % (x0, y0, w, h, x0 + w / 2, y0 - 6, panel))
        for e, label in zip(range(0, 17, 4), ["1", "16", "256", "4K", "64K"]):
            o.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>'
                     % (X(1 << e), y0 + h + 13, label))
        d = lo
        while d <= max(ys) * 1.2:
            o.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>'
                     '<text x="%d" y="%.1f" text-anchor="end">%g</text>'
                     % (x0, x0 + w, Y(d), Y(d), x0 - 4, Y(d) + 3, d))
            d *= 10
        for k, (m, colour) in enumerate(IMPLS.items()):
            o.append('<polyline fill="none" stroke-width="1.5" stroke="%s" '
                     'points="%s"/><text x="%d" y="%d" fill="%s">%s</text>' % (
                         colour, " ".join("%.1f,%.1f" % (X(b), Y(v)) for b, v in pts[m]),
                         x0 + 6, y0 + 12 + 11 * k, colour, m))
    return "\n".join(o) + "\n</svg>\n"


def main(results, build, docs_flag=None, docs=None):
    plt_check(build)
    calls, sorts = instructions(results)
    enforce(calls, sorts)
    med, series, cvs = timings(results)
    if any(f.startswith("benchmark missing") for f in failed):
        print("report: %d failed, no tables" % len(failed))
        return 1
    files = {"performance.md": markdown(results, build, calls, sorts, med, series, cvs),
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
