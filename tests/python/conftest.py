import numpy as np
import pytest

import pyhalvex

# Offset of the configuration byte in a buffer's header.
CONFIG_OFFSET = 8


@pytest.fixture(scope="session")
def config_of():
    """Configuration byte of a serialized buffer."""
    return lambda buffer: buffer[CONFIG_OFFSET]


@pytest.fixture(scope="session")
def generate_or_skip():
    """pyhalvex.generate, skipping the test while the configuration has no generator built yet."""

    def run(*args):
        try:
            return pyhalvex.generate(*args)
        except ValueError as error:
            if "no generator registered" in str(error):
                pytest.skip(str(error))
            raise

    return run


@pytest.fixture(scope="session")
def columns():
    """Three correlated float64 columns with special values mixed in."""
    rng = np.random.default_rng(20240611)
    n = 2000
    latency = rng.lognormal(mean=1.0, sigma=1.2, size=n)
    latency[::97] = np.nan
    latency[::131] = 0.0
    latency[5] = np.inf
    latency[6] = -0.0
    size = latency * rng.uniform(0.5, 1.5, size=n) - 2.0
    count = rng.integers(-50, 5000, size=n).astype(np.float64)
    return latency, size, count


def options(type_=None, default_mode=None):
    opts = pyhalvex.HalvexOptions()
    if type_ is not None:
        opts.type = type_
    if default_mode is not None:
        opts.default_mode = default_mode
    return opts


@pytest.fixture(scope="session")
def make_options():
    """HalvexOptions with the given type and default_mode."""
    return options
