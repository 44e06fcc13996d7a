#!/usr/bin/python3
"""Tembrix in Plasma's system tray (5.27, or 6 at several scales and
outputs) on KWin Wayland, with XWayland (scripts/shells/plasma.sh). A left
click on the item activates it; the tray draws the item's menu itself on a
right click."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from image import Rect  # noqa: E402
from shelltest import ARTIFACTS, ShellTests  # noqa: E402

POPUP_SIZE = (460, 760)  # logical pixels
# What share of the page's detail a drawing at 1x could not hold, by scale:
# at 2 a page drawn at the device's pixels keeps about half of its detail
# there (0.5 to 0.55 for the page's title at 1x and 2x), one drawn at 1x and
# magnified by the compositor under 0.3; at 1.5, nearer to 1x, less is lost
# either way: 0.36 drawn at the device's pixels, 0.21 for the same drawing
# shrunk to 1x and magnified back.
SHARP_DETAIL = {1.5: 0.3, 2: 0.4}


def grey(image, rect):
    """RECT of IMAGE as rows of grey levels (its green channel)."""
    rows = []
    for y in range(rect.y, rect.bottom):
        start = ((y - image.y) * image.width + rect.x - image.x) * 3
        rows.append(list(image.rgb[start + 1:start + rect.width * 3:3]))
    return rows


def resized(rows, width, height):
    """ROWS resampled to WIDTH x HEIGHT bilinearly, as a compositor magnifies."""
    source_height, source_width = len(rows), len(rows[0])
    fx, fy = source_width / width, source_height / height
    out = []
    for y in range(height):
        sy = min(max((y + 0.5) * fy - 0.5, 0), source_height - 1)
        y0 = int(sy)
        top, bottom, wy = rows[y0], rows[min(y0 + 1, source_height - 1)], sy - y0
        row = []
        for x in range(width):
            sx = min(max((x + 0.5) * fx - 0.5, 0), source_width - 1)
            x0 = int(sx)
            x1, wx = min(x0 + 1, source_width - 1), sx - x0
            upper = top[x0] + (top[x1] - top[x0]) * wx
            lower = bottom[x0] + (bottom[x1] - bottom[x0]) * wx
            row.append(upper + (lower - upper) * wy)
        out.append(row)
    return out


def detail_beyond(rows, scale):
    """The share of ROWS' detail (the sum of the steps between neighbouring
    pixels) that is lost when they are shrunk by SCALE and magnified back:
    what a drawing at 1/SCALE of the pixels, magnified, would not show."""
    height, width = len(rows), len(rows[0])
    back = resized(resized(rows, round(width / scale), round(height / scale)), width, height)
    lost = sum(abs(a - b) for row, again in zip(rows, back) for a, b in zip(row, again))
    steps = sum(abs(a - b) for row in rows for a, b in zip(row, row[1:]))
    steps += sum(abs(a - b) for row, below in zip(rows, rows[1:]) for a, b in zip(row, below))
    return lost / steps if steps else 0.0


class Plasma(ShellTests, unittest.TestCase):
    def test_7_the_popup_is_sharp_at_its_size(self):
        """At the outputs' scale the popup keeps its size in logical pixels
        (its height within the room the panels leave) and its page is drawn
        at the device's pixels, not magnified."""
        scale = self.shell.scale
        icon = self.find_icon()
        rect = self.open_popup("click for sharpness", lambda: self.shell.open_item(icon))
        shot = self.shell.screenshot()
        logical = (round(rect.width / scale), round(rect.height / scale))
        # The page's upper part (its title, text and buttons), inside the popup's edge.
        inset = round(8 * scale)
        crop = Rect(rect.x + inset, rect.y + inset, min(rect.width - 2 * inset, round(300 * scale)),
                    min(rect.height // 2, round(240 * scale)))
        # At scale 1, what the same measure says of a page drawn at the device's pixels.
        detail = detail_beyond(grey(shot, crop), scale if scale > 1 else 2)
        shot.crop(crop).save(os.path.join(ARTIFACTS, "page-text.png"))
        self.report.data["popup_sharpness"] = {
            "scale": scale, "popup_logical_size": list(logical), "popup_device_size": [rect.width, rect.height],
            "detail_beyond_1x": round(detail, 3)}
        print("report %s: popup %dx%d logical (%dx%d device) at scale %g; %.3f of the page's detail beyond 1x" % (
            self.report.data["shell"], logical[0], logical[1], rect.width, rect.height, scale, detail),
            file=sys.stderr)
        # As tall as the room beside the panels allows, up to its own height.
        monitor = next(m for m in self.shell.monitors() if m.contains_point(*icon.center))
        room = monitor.height - sum(panel.height for panel in self.shell.panels()
                                    if panel.width > panel.height and panel.intersects(monitor))
        expected = (POPUP_SIZE[0], min(POPUP_SIZE[1], round(room / scale)))
        self.assertLessEqual(abs(logical[0] - expected[0]), 1, "popup %s at scale %g" % (rect, scale))
        self.assertLessEqual(abs(logical[1] - expected[1]), 1, "popup %s at scale %g, %s expected" % (
            rect, scale, expected))
        if scale > 1:
            self.assertGreater(detail, SHARP_DETAIL[scale],
                               "the page looks magnified from 1x at scale %g" % scale)
        self.close_popup()


if __name__ == "__main__":
    unittest.main(verbosity=2)
