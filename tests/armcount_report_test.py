#!/usr/bin/env python3
"""The cycle counter's report from per-frame counts: every frame of the
timeline goes to the part playing then, p95 and the frame rate follow the
frames, and each mode has its frame budget."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "armcount"))
import armcount  # noqa: E402


def line(kind, instr, cycles, core2=0):
    """A plugin line with the same cycles at every cost; a tenth of them in misses."""
    cost = " ".join("%d 0 %d 0 0 %d" % (cycles, cycles // 10, core2) for _ in armcount.COSTS)
    return "%s %d 0 %d %s 0 0 0 0" % (kind, instr, core2 and 1000, cost)


def timeline(heavy, light=2_000_000):
    """Frames of the whole demo on the fixed clock; heavy(t) gives the cycles
    of the frame at t ms, or None."""
    frames = [armcount.Frame(line("startup", 50_000_000, 120_000_000))]
    n = int(305000 / armcount.FRAME_MS)
    for i in range(n):
        t = i * armcount.FRAME_MS
        frames.append(armcount.Frame(line("frame", 1_000_000, heavy(t) or light)))
    frames.append(armcount.Frame(line("frame", 1000, 3000)))  # the shutdown
    return frames


class Report(unittest.TestCase):
    def setUp(self):
        self.parts = armcount.read_timeline()

    def lines(self, mode, frames, parts=None, start=None):
        out = []
        armcount.report_mode(mode, frames, parts or self.parts, start, out)
        return [l.split() for l in out if l.startswith("cycles ")]

    def test_a_plateau_between_sample_stretches_is_counted(self):
        plateau = lambda t: 5_400_000 if 208200 <= t < 216800 else None
        rows = {(r[1], r[3]): r for r in self.lines(0, timeline(plateau))}
        fract = rows[("Fract", "high-nb")]
        # 516 of the part's 2040 frames: over a quarter, so the p95 is the plateau's.
        self.assertAlmostEqual(float(fract[7]), 5.4, places=2)
        self.assertAlmostEqual(float(fract[6]), (516 * 5.4 + (2040 - 516) * 2.0) / 2040, places=1)
        self.assertAlmostEqual(float(rows[("Twister", "low")][7]), 2.0, places=2)

    def test_frames_over_budget_are_shown_a_blank_later(self):
        alternate = lambda t: 4_000_000 if int(t / armcount.FRAME_MS + 0.5) % 2 else None
        for mode, fps in ((0, 40.0), (12, 40.0), (26, 50.0)):  # 4.0 M fits a 50 Hz frame
            rows = {(r[1], r[3]): r for r in self.lines(mode, timeline(alternate))}
            self.assertAlmostEqual(float(rows[("Voxel", "high")][8]), fps, delta=0.1, msg="mode %d" % mode)

    def test_startup_against_its_budget_and_shares_of_the_cycles(self):
        for cycles, verdict in ((120_000_000, "ok"), (250_000_000, "OVER")):
            frames = timeline(lambda t: None)
            frames[0] = armcount.Frame(line("startup", 50_000_000, cycles))
            out = []
            armcount.report_mode(0, frames, self.parts, None, out)
            startup = [l.split() for l in out if l.startswith("cycles startup")]
            self.assertEqual([r[8] for r in startup], [verdict] * 3)
            self.assertEqual(len([l for l in out if l.startswith("cycles Logo") and "miss 10%" in l]), 3)

    def test_second_core_lines_only_for_frames_it_works_in(self):
        frames = timeline(lambda t: None)
        frames[100] = armcount.Frame(line("frame", 1_000_000, 2_000_000, core2=6_000_000))
        rows = [r for r in self.lines(0, frames) if r[1] == "core2"]
        self.assertEqual(len(rows), 3)
        self.assertAlmostEqual(float(rows[0][6]), 6.0)
        self.assertAlmostEqual(float(rows[0][8]), 30.0, delta=0.1)

    def test_a_plugin_line_of_another_shape_is_refused(self):
        with self.assertRaises(ValueError):
            armcount.Frame("frame 1 2 3")


if __name__ == "__main__":
    unittest.main()
