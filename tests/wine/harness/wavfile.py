"""Reading back a saved recording with Python's own wave module, as any
audio program would, and measuring the tone it holds."""

import array
import wave


def read_wav(path):
    """The file's parameters and its 16-bit samples."""
    with wave.open(str(path), "rb") as w:
        params = w.getparams()
        frames = w.readframes(params.nframes)
    samples = array.array("h")
    samples.frombytes(frames)
    return params, samples


def frequency_of(samples, rate):
    """Frequency of a steady tone from its upward zero crossings."""
    ups = [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    if len(ups) < 2:
        return 0.0
    return (len(ups) - 1) * rate / (ups[-1] - ups[0])
