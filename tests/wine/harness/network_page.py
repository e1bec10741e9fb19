"""The network view's page as a browser and hostile clients see it, the
same cases for the native program and for each Orvane.exe under Wine: the
mixin takes a session case (start, wait_first_paint, self.session) and adds
a real browser (headless Chromium over its DevTools pipe) at
http://127.0.0.1:PORT/TOKEN, green digits after START, amber and red at the
alarm times, the count-down with "+", the chair's message and the digits
flashing at the second alarm, the page showing the time again without a
reload after the program restarted; and, while the clock runs,
hostile clients from 127.0.0.1 leaving a good one from 127.0.0.2 served,
the longest gap between the seconds of its stream printed. Screenshots stay
as artefacts."""

import re
import socket
import subprocess
import time

from harness import wait
from harness.browser import Browser

IDC_START = 1006
TOKEN = "0123456789abcdef0123456789abcdef"
GREEN = (30, 120, 0)
AMBER = (230, 140, 0)
RED = (210, 0, 0)
PAGE_SIZE = (640, 360)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class NetworkPageCases:
    def setUp(self):
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}/{TOKEN}"

    def start_view(self, token=TOKEN, **strings):
        values = {"NetworkViewToken": token} if token else {}
        values.update(strings)
        self.start(dwords={"NetworkView": 1, "NetworkViewPort": self.port}, strings=values)
        wait.until(lambda: self.fetch("/" + TOKEN).startswith(b"HTTP/1.1 " +
                                                              (b"200" if token else b"404")),
                   10, "the server listening")

    def fetch(self, target, source="127.0.0.2", timeout=3.0):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout,
                                          source_address=(source, 0)) as client:
                client.sendall(f"GET {target} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
                answer = b""
                while chunk := client.recv(65536):
                    answer += chunk
                return answer
        except OSError:
            return b""

    def open_browser(self):
        profile = self.session.runtime / f"chromium-{self._testMethodName}"
        browser = Browser(self.url, self.session.env, profile, PAGE_SIZE)
        self.addCleanup(browser.close)
        return browser

    def page_colours(self, browser, name):
        """The colours of many pixels on a screenshot of the page, kept as name."""
        path = browser.screenshot(self.session.artifacts / name)
        raw = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                             timeout=60, check=True).stdout
        counts = {}
        for i in range(0, len(raw) - 2, 3):
            colour = (raw[i], raw[i + 1], raw[i + 2])
            counts[colour] = counts.get(colour, 0) + 1
        return {colour for colour, count in counts.items() if count > 500}

    def wait_text(self, browser, pattern, what, timeout=20):
        return wait.until(lambda: (t := browser.text()) and re.match(pattern, t) and t, timeout,
                          what)

    def test_the_page_follows_the_alarm_times_in_a_browser(self):
        self.start_view(Ring1Time="00:04", Ring2Time="00:08")
        self.wait_first_paint()
        browser = self.open_browser()
        self.wait_text(browser, r"^00:00$", "the page's first state")
        self.assertIn(GREEN, self.page_colours(browser, "network-stopped.png"))
        self.session.click(IDC_START)
        self.wait_text(browser, r"^00:0[1-3]$", "the page's clock running")
        self.assertIn(GREEN, self.page_colours(browser, "network-green.png"))
        self.wait_text(browser, r"^00:0[4-7]$", "the first alarm time on the page")
        colours = self.page_colours(browser, "network-amber.png")
        self.assertIn(AMBER, colours)
        self.assertNotIn(GREEN, colours)
        self.wait_text(browser, r"^00:(0[89]|1\d)$", "the second alarm time on the page")
        colours = self.page_colours(browser, "network-red.png")
        self.assertIn(RED, colours)
        self.assertNotIn(AMBER, colours)
        self.assertEqual(browser.navigations(), (1, 0), "one document, never reloaded")

    def test_the_chairs_message_and_the_flash_reach_the_page(self):
        # show_ready_message(): the case's own way to open the message's
        # small window and press its first ready message.
        self.start_view(Ring1Time="00:01", Ring2Time="00:04")
        self.wait_first_paint()
        browser = self.open_browser()
        self.wait_text(browser, r"^00:00$", "the page's first state")
        self.show_ready_message()
        wait.until(lambda: browser.evaluate("document.getElementById('message').textContent")
                   == "あと2分です", 10, "the chair's message on the page")
        self.page_colours(browser, "network-message.png")
        self.session.click(IDC_START)
        # Through the ten seconds from the second alarm, the digits both
        # hidden and shown; after them, shown in red.
        seen = set()
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and seen != {"dark", ""}:
            if re.match(r"^00:(0[4-9]|1[0-3])$", browser.text() or ""):
                seen.add(browser.evaluate("document.body.className"))
            time.sleep(0.1)
        self.assertEqual(seen, {"dark", ""}, "the page's digits flashing")
        self.wait_text(browser, r"^00:1[5-9]$", "the time after the flash", 20)
        self.assertEqual(browser.evaluate("document.body.className"), "")
        self.assertIn(RED, self.page_colours(browser, "network-after-flash.png"))
        self.assertEqual(browser.evaluate("document.getElementById('message').textContent"),
                         "あと2分です", "the message stays until cleared")

    def test_counting_down_shows_the_time_over_with_a_plus(self):
        # Counting down is the speaker's display's own mode, remembered.
        self.start(dwords={"NetworkView": 1, "NetworkViewPort": self.port,
                           "SpeakerCountDown": 1},
                   strings={"NetworkViewToken": TOKEN, "Ring1Time": "00:01",
                            "Ring2Time": "00:03"})
        self.wait_first_paint()
        browser = self.open_browser()
        self.wait_text(browser, r"^00:03$", "the time left before START")
        self.session.click(IDC_START)
        self.wait_text(browser, r"^\+00:0\d$", "the time over the second alarm")
        self.assertIn(RED, self.page_colours(browser, "network-over.png"))

    def test_the_page_comes_back_without_a_reload_after_a_restart(self):
        self.start_view()
        self.wait_first_paint()
        browser = self.open_browser()
        self.wait_text(browser, r"^00:00$", "the page's first state")
        self.session.stop_program()
        wait.until(browser.lost, 20, "the page to show its stream lost")
        self.session.start_program(keep_settings=True)
        self.wait_first_paint()
        self.session.click(IDC_START)
        self.wait_text(browser, r"^00:0[2-9]$", "the restarted program's time on the page", 30)
        self.assertFalse(browser.lost())
        self.page_colours(browser, "network-restarted.png")
        self.assertEqual(browser.navigations(), (1, 0), "one document, never reloaded")

    def test_no_other_program_can_bind_its_port(self):
        self.start_view()
        for family, anywhere in ((socket.AF_INET, "0.0.0.0"), (socket.AF_INET6, "::"),
                                 (socket.AF_INET, "127.0.0.1")):
            with self.subTest(anywhere), socket.socket(family, socket.SOCK_STREAM) as other:
                # Asking to share the port, as a careless server would.
                other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
                with self.assertRaises(OSError):
                    other.bind((anywhere, self.port))
        self.assertTrue(self.fetch("/" + TOKEN).startswith(b"HTTP/1.1 200 OK"))

    def test_hostile_clients_leave_the_clock_and_a_good_client_running(self):
        self.start_view()
        self.wait_first_paint()
        self.session.click(IDC_START)
        stream = socket.create_connection(("127.0.0.1", self.port), 5,
                                          source_address=("127.0.0.2", 0))
        self.addCleanup(stream.close)
        stream.sendall(f"GET /{TOKEN} HTTP/1.1\r\nHost: x\r\n"
                       "Accept: text/event-stream\r\n\r\n".encode())
        seconds = []  # (when it came, the text) of each state on the good stream
        pending = b""

        def read_stream(until):
            nonlocal pending
            while time.monotonic() < until:
                stream.settimeout(max(0.05, until - time.monotonic()))
                try:
                    chunk = stream.recv(65536)
                except socket.timeout:
                    break
                if not chunk:
                    break
                pending += chunk
                for text in re.findall(rb'"text":"([^"]*)"', pending):
                    seconds.append((time.monotonic(), text.decode()))
                pending = pending[pending.rfind(b"\n") + 1:]

        hostile = []
        self.addCleanup(lambda: [c.close() for c in hostile])

        def connect(count, first=b""):
            for _ in range(count):
                try:
                    client = socket.create_connection(("127.0.0.1", self.port), 5,
                                                      source_address=("127.0.0.1", 0))
                except OSError:
                    continue
                hostile.append(client)
                if first:
                    try:
                        client.sendall(first)
                    except OSError:
                        pass

        cases = [
            ("a wrong token", lambda: [self.fetch("/" + "f" * 32, "127.0.0.1") for _ in range(10)]),
            ("40 connections at once", lambda: connect(40)),
            ("40 trickling clients", lambda: connect(40, b"G")),
            ("a request line of 1 MB", lambda: connect(1, b"GET /" + b"a" * (1 << 20))),
            ("a stream never read", lambda: connect(1, f"GET /{TOKEN} HTTP/1.1\r\nAccept: "
                                                       "text/event-stream\r\n\r\n".encode())),
            ("half-open connections", lambda: connect(4)),
        ]
        read_stream(time.monotonic() + 1.5)
        for name, act in cases:
            with self.subTest(name):
                act()
                answer = self.fetch("/" + TOKEN)
                self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK"), name)
                before = len(seconds)
                read_stream(time.monotonic() + 2.5)
                self.assertGreater(len(seconds), before, f"the good stream stopped after {name}")
            for client in hostile:
                client.close()
            hostile.clear()
        texts = [text for _, text in seconds]
        self.assertEqual(texts, sorted(texts), "the clock ran on")
        gaps = [later[0] - earlier[0] for earlier, later in zip(seconds, seconds[1:])]
        print(f"the good stream's longest gap between seconds: {max(gaps):.3f} s "
              f"over {len(seconds)} states")

