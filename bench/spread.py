"""The figures of a paired benchmark and how far they can be trusted.

Each round measures both programs one after the other, so a slow spell of
the machine falls on both; a ratio is therefore taken round by round, and its
spread tells what the rounds agree on. A target is met only when the whole
interval lies at or under it, missed only when the whole interval lies over
it; otherwise the rounds cannot tell, and the verdict says so rather than
guess.
"""

import random
import statistics

# Resamples of the rounds for the interval, and the seed: the same figures
# give the same interval on every run.
RESAMPLES = 4000
SEED = 1


def quantile(values, q):
    """The q-quantile (0..1) of `values`, linear between the two nearest ranks."""
    ordered = sorted(values)
    if not ordered:
        raise ValueError("no values")
    at = q * (len(ordered) - 1)
    low = int(at)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (at - low)


def ratio_of_medians(pairs):
    return statistics.median(a for a, _ in pairs) / statistics.median(b for _, b in pairs)


def bootstrap_interval(pairs, level=0.95, resamples=RESAMPLES, seed=SEED):
    """The interval at `level` of the ratio of medians (first over second),
    from resampling whole rounds, so each round's two figures stay together."""
    if len(pairs) < 2:
        raise ValueError("an interval needs two rounds or more")
    rng = random.Random(seed)
    estimates = []
    for _ in range(resamples):
        sample = [pairs[rng.randrange(len(pairs))] for _ in pairs]
        estimates.append(ratio_of_medians(sample))
    tail = (1 - level) / 2
    return quantile(estimates, tail), quantile(estimates, 1 - tail)


def verdict(interval, target):
    """'met' when the whole interval is at or under `target`, 'NOT MET' when
    it is all over it, and 'undecided' when the target lies within it."""
    low, high = interval
    if high <= target:
        return "met"
    if low > target:
        return "NOT MET"
    return "undecided (within the spread: more rounds)"


class Summary:
    """One metric of a paired benchmark: `pairs` holds (program, reference) per round."""

    def __init__(self, pairs, target):
        self.pairs = list(pairs)
        self.target = target
        ratios = [a / b for a, b in self.pairs]
        self.ratio = ratio_of_medians(self.pairs)
        self.quartiles = (quantile(ratios, 0.25), quantile(ratios, 0.75))
        self.interval = bootstrap_interval(self.pairs)
        self.verdict = verdict(self.interval, target)

    def line(self, what):
        return "ratio %-7s %5.2f  rounds' ratios 25-75%%: %4.2f-%4.2f  95%% interval: %4.2f-%4.2f  " \
               "(target: at most %.2f) %s" % (what, self.ratio, self.quartiles[0], self.quartiles[1],
                                             self.interval[0], self.interval[1], self.target, self.verdict)
