"""Screen rectangles and screenshots as plain RGB pixels, with the few
questions the shell tests ask of them. Files in other formats go through
ImageMagick's convert."""
import subprocess
from collections import namedtuple


class Rect(namedtuple("Rect", "x y width height")):
    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height

    @property
    def center(self):
        return (self.x + self.width // 2, self.y + self.height // 2)

    def intersects(self, other):
        return (self.x < other.right and other.x < self.right and
                self.y < other.bottom and other.y < self.bottom)

    def contains(self, other):
        return (self.x <= other.x and self.y <= other.y and
                other.right <= self.right and other.bottom <= self.bottom)

    def contains_point(self, x, y):
        return self.x <= x < self.right and self.y <= y < self.bottom

    def gap(self, other):
        """The shortest distance between the two rectangles' edges (0 when they touch or overlap)."""
        dx = max(0, other.x - self.right, self.x - other.right)
        dy = max(0, other.y - self.bottom, self.y - other.bottom)
        return (dx * dx + dy * dy) ** 0.5

    def clip(self, other):
        x, y = max(self.x, other.x), max(self.y, other.y)
        return Rect(x, y, max(0, min(self.right, other.right) - x), max(0, min(self.bottom, other.bottom) - y))

    def grown(self, margin):
        return Rect(self.x - margin, self.y - margin, self.width + 2 * margin, self.height + 2 * margin)


def _near(pixel, colour, tolerance):
    return (abs(pixel[0] - colour[0]) <= tolerance and abs(pixel[1] - colour[1]) <= tolerance and
            abs(pixel[2] - colour[2]) <= tolerance)


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @property
    def rect(self):
        return Rect(0, 0, self.width, self.height)

    @classmethod
    def from_ppm(cls, data):
        """Reads a binary PPM (P6, 8 bits a channel)."""
        fields, position = [], 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position) + 1
                continue
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        start = position + 1
        return cls(width, height, data[start:start + width * height * 3])

    @classmethod
    def from_file(cls, path):
        return cls.from_ppm(subprocess.run(["convert", path, "ppm:-"], check=True,
                                           stdout=subprocess.PIPE).stdout)

    def save(self, path):
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        subprocess.run(["convert", "ppm:-", path], input=header + self.rgb, check=True)

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def _points(self, region, step):
        region = region.clip(self.rect)
        for y in range(region.y, region.bottom, step):
            for x in range(region.x, region.right, step):
                yield x, y

    def find(self, colour, region, tolerance=24):
        """The bounding box of the pixels in REGION close to COLOUR, or None."""
        xs, ys = [], []
        for x, y in self._points(region, 1):
            if _near(self.pixel(x, y), colour, tolerance):
                xs.append(x)
                ys.append(y)
        if not xs:
            return None
        return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def share(self, colours, region, tolerance=3, step=3):
        """Which share of REGION's pixels (sampled every STEP pixels) is close to one of COLOURS."""
        total = hits = 0
        for x, y in self._points(region, step):
            total += 1
            pixel = self.pixel(x, y)
            if any(_near(pixel, colour, tolerance) for colour in colours):
                hits += 1
        return hits / total if total else 0.0

    def differing(self, other, region, step=2, tolerance=16):
        """How many sampled pixels of REGION differ between this image and OTHER."""
        count = 0
        for x, y in self._points(region, step):
            if not _near(self.pixel(x, y), other.pixel(x, y), tolerance):
                count += 1
        return count * step * step
