"""A few questions to an X server ($DISPLAY), asked through libX11
with ctypes: the top-level windows, their geometry, map state and
properties, and the active window. Fast enough to poll."""
import ctypes
import ctypes.util
from collections import namedtuple

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

_xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("f", ctypes.c_void_p * 6)]


_DestroyImage = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# Windows come and go while they are looked at: a BadWindow is no reason to exit.
_ignore_errors = _ErrorHandler(lambda display, event: 0)

_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XSetErrorHandler.argtypes = [_ErrorHandler]
_xlib.XSetErrorHandler.restype = ctypes.c_void_p
_xlib.XDefaultRootWindow.restype = Window
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XInternAtom.restype = Atom
_xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_xlib.XGetAtomName.restype = ctypes.c_void_p
_xlib.XGetAtomName.argtypes = [ctypes.c_void_p, Atom]
_xlib.XFree.argtypes = [ctypes.c_void_p]
_xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                             ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(_WindowAttributes)]
_xlib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(Window)]
_xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_void_p)]
_xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xlib.XMoveWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int]
_xlib.XGetImage.restype = ctypes.POINTER(_XImage)
_xlib.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_ulong, ctypes.c_int]
_xlib.XSetErrorHandler(_ignore_errors)

IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = (1 << 64) - 1

WindowInfo = namedtuple("WindowInfo", "id x y width height viewable override_redirect")


class Display:
    """One connection to $DISPLAY (or the display named)."""

    def __init__(self, name=None):
        self._display = _xlib.XOpenDisplay(name.encode() if name else None)
        if not self._display:
            raise RuntimeError("cannot open the X display %r" % name)
        self.root = _xlib.XDefaultRootWindow(self._display)
        self._atoms = {}

    def close(self):
        if self._display:
            _xlib.XCloseDisplay(self._display)
            self._display = None

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = _xlib.XInternAtom(self._display, name.encode(), 0)
        return self._atoms[name]

    def atom_name(self, atom):
        pointer = _xlib.XGetAtomName(self._display, atom)
        if not pointer:
            return None
        name = ctypes.string_at(pointer).decode()
        _xlib.XFree(pointer)
        return name

    def children(self, window=None):
        root, parent = Window(), Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not _xlib.XQueryTree(self._display, window or self.root, ctypes.byref(root),
                                ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
            return []
        result = [children[i] for i in range(count.value)]
        if children:
            _xlib.XFree(children)
        return result

    def info(self, window):
        """Geometry in root coordinates and map state, or None if it is gone."""
        attributes = _WindowAttributes()
        if not _xlib.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        _xlib.XTranslateCoordinates(self._display, window, self.root, 0, 0, ctypes.byref(x),
                                    ctypes.byref(y), ctypes.byref(child))
        return WindowInfo(window, x.value, y.value, attributes.width, attributes.height,
                          attributes.map_state == IS_VIEWABLE, bool(attributes.override_redirect))

    def property(self, window, name):
        """The property's items: ints for CARDINAL, WINDOW and ATOM data
        (atoms as names), text for strings; None if it is not set."""
        actual_type, actual_format = Atom(), ctypes.c_int()
        count, remaining = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = _xlib.XGetWindowProperty(self._display, window, self.atom(name), 0, 1 << 16, 0, 0,
                                          ctypes.byref(actual_type), ctypes.byref(actual_format),
                                          ctypes.byref(count), ctypes.byref(remaining), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            kind = self.atom_name(actual_type.value)
            if actual_format.value == 8:
                return ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
            if actual_format.value == 32:
                items = list(ctypes.cast(data.value, ctypes.POINTER(ctypes.c_ulong))[:count.value])
                return [self.atom_name(item) for item in items] if kind == "ATOM" else items
            if actual_format.value == 16:
                return list(ctypes.cast(data.value, ctypes.POINTER(ctypes.c_ushort))[:count.value])
            return None
        finally:
            _xlib.XFree(data.value)

    def all_windows(self, window=None):
        """Every window below WINDOW (default: the root), depth first."""
        found = []
        for child in self.children(window):
            found.append(child)
            found.extend(self.all_windows(child))
        return found

    def windows_of(self, pid):
        """The windows whose _NET_WM_PID is PID, mapped or not."""
        return [w for w in self.all_windows() if self.property(w, "_NET_WM_PID") == [pid]]

    def name(self, window):
        return self.property(window, "_NET_WM_NAME") or self.property(window, "WM_NAME")

    def active_window(self):
        value = self.property(self.root, "_NET_ACTIVE_WINDOW")
        return value[0] if value else 0

    def pixels(self, window, width, height):
        """The window's own contents as (width, height, RGB bytes), or None:
        what the client drew, also where a compositor shows it (XWayland)."""
        image = _xlib.XGetImage(self._display, window, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            info = image.contents
            if info.bits_per_pixel != 32:
                return None
            stride = info.bytes_per_line
            data = ctypes.string_at(info.data, stride * info.height)
            rows = b"".join(data[row * stride:row * stride + info.width * 4] for row in range(info.height))
            # 32-bit TrueColor pixels, blue green red x in memory on little-endian servers.
            rgb = bytearray(info.width * info.height * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = rows[2::4], rows[1::4], rows[0::4]
            return info.width, info.height, bytes(rgb)
        finally:
            _DestroyImage(image.contents.f[1])(image)

    def sync(self):
        _xlib.XSync(self._display, 0)

    def move(self, window, x, y):
        """Moves WINDOW (the one write here: for a server without a window manager)."""
        _xlib.XMoveWindow(self._display, window, x, y)
        self.sync()
