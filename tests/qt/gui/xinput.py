"""Input to the private X display as a user's would arrive: raw key codes
through the XTest extension (xdotool's key names cannot tell the right Ctrl
or Alt from the left, as it presses the left one too), pointer clicks, the
window manager's close request (WM_DELETE_WINDOW), and another program
taking the whole keyboard for a moment (a screenshot tool, a global
shortcut, a menu), all through Xlib with ctypes so that nothing needs
compiling."""

import ctypes
import ctypes.util

# Key codes of the X server's default evdev keymap.
KEYCODES = {"Control_L": 37, "Control_R": 105, "Alt_L": 64, "Alt_R": 108, "Right": 114,
            "Escape": 9, "Return": 36}

_CLIENT_MESSAGE = 33
_NO_EVENT_MASK = 0
_GRAB_MODE_ASYNC = 1
_GRAB_SUCCESS = 0
_CURRENT_TIME = 0


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _load(name):
    path = ctypes.util.find_library(name)
    if path is None:
        raise AssertionError(f"lib{name} is missing: install lib{name.lower()}-dev or libx11-6/libxtst6")
    return ctypes.CDLL(path)


class Display:
    """One connection to the display named in the environment given."""

    def __init__(self, display_name):
        self.x11 = _load("X11")
        self.xtst = _load("Xtst")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.POINTER(_Event)]
        self.x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                           ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XAutoRepeatOn.argtypes = [ctypes.c_void_p]
        self.x11.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
        self.handle = self.x11.XOpenDisplay(display_name.encode())
        if not self.handle:
            raise AssertionError(f"cannot open the X display {display_name}")

    def close(self):
        if self.handle:
            self.x11.XCloseDisplay(self.handle)
            self.handle = None

    def focus(self, window):
        # RevertToParent; CurrentTime
        self.x11.XSetInputFocus(self.handle, int(window), 2, 0)
        self.x11.XSync(self.handle, 0)

    def key(self, name, down):
        self.xtst.XTestFakeKeyEvent(self.handle, KEYCODES[name], 1 if down else 0, 0)
        self.x11.XSync(self.handle, 0)

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.handle, -1, int(x), int(y), 0)
        self.xtst.XTestFakeButtonEvent(self.handle, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.handle, 1, 0, 0)
        self.x11.XSync(self.handle, 0)

    def grab_keyboard(self):
        """Takes the keyboard for this connection, as a screenshot tool or a
        global shortcut does: from now on every key event, a release of a
        key pressed before included, goes to this client alone, and the
        window that had the focus sees a FocusOut in Grab mode."""
        root = self.x11.XDefaultRootWindow(self.handle)
        status = self.x11.XGrabKeyboard(self.handle, root, 0, _GRAB_MODE_ASYNC, _GRAB_MODE_ASYNC,
                                        _CURRENT_TIME)
        self.x11.XSync(self.handle, 0)
        if status != _GRAB_SUCCESS:
            raise AssertionError(f"XGrabKeyboard failed with status {status}")

    def ungrab_keyboard(self):
        """Gives the keyboard back: the focus window sees a FocusIn in Ungrab mode."""
        self.x11.XUngrabKeyboard(self.handle, _CURRENT_TIME)
        self.x11.XSync(self.handle, 0)

    def set_auto_repeat(self, on):
        """Turns the server's key repeat on or off for every client: a key
        held longer than the repeat delay (660 ms) then arrives as one
        press, whatever the machine's load."""
        if on:
            self.x11.XAutoRepeatOn(self.handle)
        else:
            self.x11.XAutoRepeatOff(self.handle)
        self.x11.XSync(self.handle, 0)

    def set_resources(self, text):
        """Replaces the X resources of the screen (what xrdb loads), such
        as a desktop's "Xft.dpi: 120" for larger text; None removes them."""
        root = self.x11.XDefaultRootWindow(self.handle)
        atom = self.x11.XInternAtom(self.handle, b"RESOURCE_MANAGER", 0)
        if text is None:
            self.x11.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
            self.x11.XDeleteProperty(self.handle, root, atom)
        else:
            data = text.encode()
            self.x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                                 ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_char_p, ctypes.c_int]
            xa_string = 31
            prop_mode_replace = 0
            self.x11.XChangeProperty(self.handle, root, atom, xa_string, 8, prop_mode_replace,
                                     data, len(data))
        self.x11.XSync(self.handle, 0)

    def request_close(self, window):
        """What a window manager sends when the user clicks the close button."""
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = int(window)
        event.client.message_type = self.x11.XInternAtom(self.handle, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = self.x11.XInternAtom(self.handle, b"WM_DELETE_WINDOW", 0)
        self.x11.XSendEvent(self.handle, int(window), 0, _NO_EVENT_MASK, ctypes.byref(event))
        self.x11.XSync(self.handle, 0)
