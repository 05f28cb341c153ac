#!/usr/bin/env python3
"""Plans and makes the generated levels 51-200.

Each level gets a target (tools/levels/targets/level_N.txt): a small idea of
its own (a bus depot, a van fleet, a tight row of slots, an ordered queue...)
and the lookahead player's win rate the curve asks for there, falling with the
level number in runs of harder levels, each run followed by a breather.

    tools/levels/make_levels.py plan            write the targets
    tools/levels/make_levels.py make [N...]     generate the levels (all, or N...)

`make` runs `clearlot-levels generate` with the level number as the seed; when
a target cannot be met it tries two more seeds, then makes the target one step
easier or harder (a vehicle more or less, a slot more or less) the way the
miss points, and writes the target it settled on.
"""
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TARGETS = os.path.join(ROOT, "tools", "levels", "targets")
LEVELS = os.path.join(ROOT, "assets", "levels")
TOOL = os.environ.get("CLEARLOT_LEVELS", os.path.join(ROOT, "build", "clearlot-levels"))
FIRST, LAST = 51, 200

# The ideas, in turn: (name, lot, share of cars/vans/buses, garages, slots change, locked, shuffle).
IDEAS = [
    ("mixed lot", (10, 9), (0.45, 0.40, 0.15), 2, 0, 1, "0.5"),
    ("van fleet", (10, 9), (0.15, 0.80, 0.05), 1, 0, 1, "0.3"),
    ("narrow lot", (7, 9), (0.55, 0.35, 0.10), 1, 0, 0, "0.5"),
    ("bus depot", (10, 9), (0.30, 0.20, 0.50), 1, 1, 0, "0.5"),
    ("ordered queue", (9, 8), (0.50, 0.40, 0.10), 1, 0, 1, "off"),
    ("car park", (10, 8), (1.00, 0.00, 0.00), 0, -1, 1, "0.8"),
    ("three garages", (10, 9), (0.40, 0.45, 0.15), 3, 0, 1, "0.5"),
    ("wide shallow lot", (10, 6), (0.55, 0.35, 0.10), 1, 0, 0, "0.3"),
    ("two locked slots", (10, 9), (0.45, 0.40, 0.15), 2, 0, 2, "0.5"),
    ("shuffled queue", (9, 9), (0.40, 0.45, 0.15), 1, 0, 1, "0.8"),
]


def wanted_lookahead(n):
    """The curve: falling from 35 % to 2 %, a breather on 51, 56, 61, ... after each run of four harder levels.

    It starts below most of levels 6-37 and near the hardest of 38-50, so
    that the whole run from level 6 keeps getting harder."""
    base = 0.35 - 0.33 * (n - FIRST) / (LAST - FIRST)
    wave = [0.12, 0.06, 0.03, 0.0, -0.03][(n - FIRST) % 5]
    return round(min(0.9, max(0.02, base + wave)), 2)


def plan(n):
    name, (cols, rows), mix, garages, slot_change, locked, shuffle = IDEAS[(n - FIRST) % len(IDEAS)]
    hard = 1 - wanted_lookahead(n)  # 0.53 (easy) .. 0.98 (hard)
    cells = cols * rows
    count = int(round(cells * (0.10 + 0.16 * hard)))
    queued = [["van", "car"], ["car", "van", "van"], ["van", "van"], ["bus", "car"]][:garages]
    if name == "car park":
        queued = []
    count -= sum(len(q) for q in queued)
    buses = int(round(count * mix[2]))
    vans = int(round(count * mix[1]))
    cars = max(0, count - buses - vans)
    slots = max(4, min(8 - locked, 7 - (1 if hard > 0.7 else 0) + slot_change))
    lines = [f"# Level {n}: {name}", f"lot {cols} {rows}", f"vehicles {cars} {vans} {buses}"]
    lines += ["garage " + " ".join(q) for q in queued]
    lines += [f"slots {slots}"]
    if locked:
        lines += [f"locked {locked}"]
    lines += [f"shuffle {shuffle}", f"lookahead {wanted_lookahead(n)}", "perfect 0.9"]
    return "\n".join(lines) + "\n"


def target_path(n):
    return os.path.join(TARGETS, f"level_{n}.txt")


def level_path(n):
    return os.path.join(LEVELS, f"level_{n}.txt")


def nudge(text, easier):
    """One step easier (a vehicle fewer, or a slot more) or harder."""
    m = re.search(r"^vehicles (\d+) (\d+) (\d+)$", text, re.M)
    cars, vans, buses = map(int, m.groups())
    if easier:
        if cars > 2:
            cars -= 1
        elif vans > 2:
            vans -= 1
        else:
            buses = max(0, buses - 1)
    else:
        if cars >= vans:
            cars += 1
        else:
            vans += 1
    return text.replace(m.group(0), f"vehicles {cars} {vans} {buses}")


def make(n):
    text = open(target_path(n)).read()
    for round_ in range(6):
        for seed in (n, n + 1000, n + 2000):
            # Tried under the target's own name, which the level's header names.
            with tempfile.TemporaryDirectory() as tmp:
                attempt = os.path.join(tmp, os.path.basename(target_path(n)))
                open(attempt, "w").write(text)
                r = subprocess.run([TOOL, "generate", "--seed", str(seed), "--out", level_path(n) + ".try", attempt],
                                   capture_output=True, text=True)
            if r.returncode == 0:
                open(target_path(n), "w").write(text)
                os.replace(level_path(n) + ".try", level_path(n))
                # The header names the target file it was made from.
                return f"level {n}: seed {seed}, {r.stderr.strip().splitlines()[0]}"
            if "not met" not in r.stderr:
                return f"level {n}: {r.stderr.strip()}"
        m = re.search(r"lookahead player wins ([\d.]+)% against ([\d.]+)%", r.stderr)
        easier = bool(m) and float(m.group(1)) < float(m.group(2))
        if "perfect play wins" in r.stderr:
            easier = True
        text = nudge(text, easier)
    if os.path.exists(level_path(n) + ".try"):
        os.remove(level_path(n) + ".try")
    return f"level {n}: NOT MET: {r.stderr.strip().splitlines()[-1]}"


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("plan", "make"):
        print(__doc__)
        return 2
    wanted = [int(a) for a in sys.argv[2:]] or list(range(FIRST, LAST + 1))
    if sys.argv[1] == "plan":
        os.makedirs(TARGETS, exist_ok=True)
        for n in wanted:
            open(target_path(n), "w").write(plan(n))
        return 0
    jobs = int(os.environ.get("JOBS", "6"))
    with ThreadPoolExecutor(jobs) as pool:
        for line in pool.map(make, wanted):
            print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
