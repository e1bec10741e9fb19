"""Screenshots of the private X display and pixel access in client coordinates.

A screenshot is taken once as raw 8-bit RGB (ImageMagick's `import`) and
indexed in Python; it is written out as PNG only when a test keeps it.
"""

import subprocess


class Shot:
    """One screenshot of the whole screen, read through the client origin."""

    def __init__(self, data, width, height, origin=(0, 0)):
        if len(data) != width * height * 3:
            raise ValueError(f"screenshot has {len(data)} bytes, expected {width * height * 3}")
        self.data = data
        self.width = width
        self.height = height
        self.origin = origin

    def screen_pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"({x}, {y}) is off the {self.width}x{self.height} screen")
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def pixel(self, x, y):
        """Colour of client pixel (x, y) as an (r, g, b) tuple."""
        return self.screen_pixel(self.origin[0] + x, self.origin[1] + y)

    def region(self, left, top, width, height):
        """Rows of client pixels: a list of `height` rows of `width` tuples."""
        return [[self.pixel(left + dx, top + dy) for dx in range(width)] for dy in range(height)]

    def save_png(self, path, env):
        subprocess.run(
            ["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", "rgb:-", str(path)],
            input=self.data, env=env, check=True, timeout=60,
        )


def capture(env, width, height, origin=(0, 0)):
    """Screenshot of the display named in env["DISPLAY"]."""
    result = subprocess.run(
        ["import", "-window", "root", "-depth", "8", "rgb:-"],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False, timeout=60,
    )
    if result.returncode != 0:
        raise RuntimeError(f"import failed: {result.stderr.decode(errors='replace').strip()}")
    return Shot(result.stdout, width, height, origin)


def rgb_name(colour):
    return "RGB(%d,%d,%d)" % colour
