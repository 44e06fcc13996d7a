"""Screen rectangles and screenshots as plain RGB pixels, with the few
questions the shell tests ask of them."""
from collections import namedtuple

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402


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
    """RGB pixels of a part of the screen whose top left corner is at X, Y:
    its pixels are addressed in screen coordinates."""

    def __init__(self, width, height, rgb, x=0, y=0):
        self.width, self.height, self.rgb = width, height, rgb
        self.x, self.y = x, y

    @property
    def rect(self):
        return Rect(self.x, self.y, self.width, self.height)

    @classmethod
    def from_file(cls, path, x=0, y=0):
        """Reads a PNG (or any format GdkPixbuf reads)."""
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
        width, height = pixbuf.get_width(), pixbuf.get_height()
        channels, stride = pixbuf.get_n_channels(), pixbuf.get_rowstride()
        data = pixbuf.get_pixels()
        rows = b"".join(data[row * stride:row * stride + width * channels] for row in range(height))
        if channels == 4:
            rgb = bytearray(width * height * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = rows[0::4], rows[1::4], rows[2::4]
            rows = bytes(rgb)
        return cls(width, height, rows, x, y)

    def save(self, path):
        """Writes a PNG."""
        pixbuf = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(self.rgb), GdkPixbuf.Colorspace.RGB, False, 8,
                                                 self.width, self.height, self.width * 3)
        pixbuf.savev(path, "png", [], [])

    def crop(self, region):
        """REGION of this image (clipped to it), as an Image."""
        region = region.clip(self.rect)
        rows = []
        for y in range(region.y, region.bottom):
            start = ((y - self.y) * self.width + region.x - self.x) * 3
            rows.append(self.rgb[start:start + region.width * 3])
        return Image(region.width, region.height, b"".join(rows), region.x, region.y)

    def pixel(self, x, y):
        offset = ((y - self.y) * self.width + x - self.x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def _points(self, region, step):
        region = region.clip(self.rect)
        for y in range(region.y, region.bottom, step):
            for x in range(region.x, region.right, step):
                yield x, y

    def find(self, matches, region):
        """The bounding box of the pixels in REGION whose colour MATCHES, or None."""
        xs, ys = [], []
        for x, y in self._points(region, 1):
            if matches(self.pixel(x, y)):
                xs.append(x)
                ys.append(y)
        if not xs:
            return None
        return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def largest_patch(self, matches, region):
        """The bounding box of the largest patch of touching pixels in REGION
        whose colour MATCHES, or None."""
        region = region.clip(self.rect)
        hits = {(x, y) for x, y in self._points(region, 1) if matches(self.pixel(x, y))}
        best, best_size = None, 0
        while hits:
            start = hits.pop()
            patch, todo = [start], [start]
            while todo:
                x, y = todo.pop()
                for near in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if near in hits:
                        hits.remove(near)
                        patch.append(near)
                        todo.append(near)
            if len(patch) > best_size:
                xs, ys = [p[0] for p in patch], [p[1] for p in patch]
                best_size = len(patch)
                best = Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
        return best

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
        for x, y in self._points(region.clip(other.rect), step):
            if not _near(self.pixel(x, y), other.pixel(x, y), tolerance):
                count += 1
        return count * step * step
