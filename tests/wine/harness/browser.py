"""Headless Chromium driven over its DevTools protocol on a pipe
(--remote-debugging-pipe: JSON messages ended by a zero byte on fds 3 and
4), so a test reads the page's text and takes screenshots whenever it
likes, while the page keeps its event stream open and no reload happens."""

import base64
import fcntl
import json
import os
import select
import subprocess
import time


class Browser:
    def __init__(self, url, env, user_dir, size=(640, 360)):
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # The child's ends away from 3 and 4, which the child takes them to.
        to_browser_r = self._high(to_browser_r)
        from_browser_w = self._high(from_browser_w)

        def fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        command = ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
                   "--remote-debugging-pipe", f"--user-data-dir={user_dir}",
                   f"--window-size={size[0]},{size[1]}", url]
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=None if os.environ.get("NV_DEBUG") else subprocess.DEVNULL, preexec_fn=fds,
                                        pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next = 0
        self._pending = b""
        self.session = None
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True})["sessionId"]

    @staticmethod
    def _high(fd):
        moved = fcntl.fcntl(fd, fcntl.F_DUPFD, 100)
        os.close(fd)
        return moved

    def call(self, method, params=None, timeout=30):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params or {}}
        if self.session is not None and not method.startswith("Target."):
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            while b"\0" in self._pending:
                raw, self._pending = self._pending.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self._next:
                    if "error" in answer:
                        raise RuntimeError(f"{method}: {answer['error']}")
                    return answer.get("result", {})
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self._from_browser], [], [], max(left, 0))
            if not ready:
                raise TimeoutError(f"chromium did not answer {method} within {timeout} s")
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError(f"chromium ended while asked {method}")
            self._pending += chunk

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def text(self):
        """The digits' text, and whether the page says its stream is lost."""
        return self.evaluate("document.getElementById('time') ? "
                             "document.getElementById('time').textContent : null")

    def lost(self):
        return self.evaluate("document.body.className") == "lost"

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        path.write_bytes(base64.b64decode(data))
        return path

    def navigations(self):
        """How many documents the tab has loaded: 1 without a reload."""
        history = self.call("Page.getNavigationHistory")
        return len(history["entries"]), self.evaluate("performance.navigation.type")

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except (OSError, RuntimeError, TimeoutError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
