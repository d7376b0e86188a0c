"""The benchmark's verdicts: a target is met or missed only beyond the spread
of the rounds, and the interval keeps each round's two figures together."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import spread  # noqa: E402


class QuantileTest(unittest.TestCase):
    def test_ranks_and_between_them(self):
        cases = [([5], 0.5, 5), ([1, 2, 3, 4], 0.0, 1), ([1, 2, 3, 4], 1.0, 4), ([4, 1, 3, 2], 0.5, 2.5),
                 ([10, 20, 30, 40, 50], 0.25, 20), ([0, 10], 0.75, 7.5)]
        for values, q, wanted in cases:
            with self.subTest(values=values, q=q):
                self.assertAlmostEqual(spread.quantile(values, q), wanted)

    def test_no_values(self):
        with self.assertRaises(ValueError):
            spread.quantile([], 0.5)


class VerdictTest(unittest.TestCase):
    def test_only_beyond_the_spread(self):
        cases = [((0.95, 1.08), 1.10, "met"), ((0.95, 1.10), 1.10, "met"), ((1.11, 1.30), 1.10, "NOT MET"),
                 ((1.05, 1.15), 1.10, "undecided"), ((1.10, 1.20), 1.10, "undecided")]
        for interval, target, wanted in cases:
            with self.subTest(interval=interval):
                self.assertTrue(spread.verdict(interval, target).startswith(wanted))


class IntervalTest(unittest.TestCase):
    # The machine's slow and fast spells move both programs alike: a program
    # that takes 1.3 times as long in every round is 1.3 times as slow,
    # however much the rounds differ from each other.
    def test_paired_rounds_give_a_narrow_interval(self):
        reference = [100, 180, 90, 250, 130, 160, 110, 210, 95, 140]
        summary = spread.Summary([(1.3 * r, r) for r in reference], 1.10)
        self.assertAlmostEqual(summary.ratio, 1.3)
        self.assertAlmostEqual(summary.quartiles[0], 1.3)
        self.assertAlmostEqual(summary.quartiles[1], 1.3)
        self.assertLess(summary.interval[0], 1.3 + 1e-9)
        self.assertGreater(summary.interval[1], 1.3 - 1e-9)
        self.assertEqual(summary.verdict, "NOT MET")

    def test_noisy_rounds_are_undecided(self):
        pairs = [(150, 100), (90, 140), (200, 120), (100, 180), (130, 125), (95, 150), (170, 100), (120, 118)]
        summary = spread.Summary(pairs, 1.10)
        low, high = summary.interval
        self.assertLess(low, 1.10)
        self.assertGreater(high, 1.10)
        self.assertTrue(summary.verdict.startswith("undecided"), summary.verdict)

    def test_same_figures_same_interval(self):
        pairs = [(120, 100), (118, 101), (131, 99), (125, 104), (119, 97)]
        self.assertEqual(spread.bootstrap_interval(pairs), spread.bootstrap_interval(pairs))

    def test_one_round_has_no_interval(self):
        with self.assertRaises(ValueError):
            spread.bootstrap_interval([(1, 1)])


if __name__ == "__main__":
    unittest.main()
