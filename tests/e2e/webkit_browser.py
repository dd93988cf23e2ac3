"""WebKit for the web suite: WebKitGTK's MiniBrowser on the case's Xvfb, driven by WebKitWebDriver (Debian's
webkit2gtk-driver) over classic W3C WebDriver, the few commands the cases use spoken over HTTP with urllib.

puppeteer-core, which drives Chromium and Firefox, has no WebKit, and the Python WebDriver client Debian packages is
installed for Debian's own python3 only, not for every python3 the suite may run under; the protocol needed here is
six requests.

  browser = WebKitBrowser(env, artefacts)   WebKitWebDriver on a free port of 127.0.0.1, a MiniBrowser session
  browser.open(url, width, height)          a page in a viewport of that size
  browser.js(expression)                    the expression's value (a promise is awaited)
  browser.screenshot(label)                 a Picture of the page's canvas, kept in the artefacts
  browser.close()                           the session, then the driver
"""
import base64
import json
import os
import socket
import subprocess
import urllib.error
import urllib.request

from display import Picture, Skip, check, wait_until

DRIVER = os.environ.get("LUMIFLARE_WEBKIT_DRIVER", "/usr/bin/WebKitWebDriver")
MINIBROWSER = os.environ.get("LUMIFLARE_WEBKIT_BROWSER", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
# The W3C WebDriver key of an element reference.
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def require_webkit():
    """Skips the case where WebKitWebDriver or MiniBrowser is not installed."""
    for path in (DRIVER, MINIBROWSER):
        if not os.access(path, os.X_OK):
            raise Skip(f"no WebKit here: {path} is missing (Debian's webkit2gtk-driver)")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebKitBrowser:
    def __init__(self, env, artefacts):
        require_webkit()
        self.artefacts = artefacts
        self.screenshots = 0
        self.port = free_port()
        self.log = open(os.path.join(artefacts, "webkit.log"), "ab")
        self.driver = subprocess.Popen([DRIVER, f"--port={self.port}", "--host=127.0.0.1"], env=env,
                                       stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        self.session = None
        check(wait_until(self.driver_ready, 20), f"WebKitWebDriver did not answer on port {self.port} within 20 s")
        reply = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": MINIBROWSER, "args": ["--automation"]}}}})
        self.session = reply["sessionId"]

    def driver_ready(self):
        if self.driver.poll() is not None:
            return True  # ended: the request below says so
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/status", timeout=5):
                return True
        except OSError:
            return False

    def request(self, method, path, body=None, timeout=120):
        check(self.driver.poll() is None, f"WebKitWebDriver ended (status {self.driver.poll()}; see webkit.log)")
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as reply:
                return json.load(reply)["value"]
        except urllib.error.HTTPError as error:
            value = json.load(error).get("value", {})
            check(False, f"WebDriver {method} {path}: {value.get('error')}: {value.get('message')}")

    def command(self, method, what, body=None, timeout=120):
        return self.request(method, f"/session/{self.session}{what}", body, timeout)

    def open(self, url, width, height):
        """The page at url in a viewport of width x height CSS pixels (the window grown by its frame's size)."""
        self.command("POST", "/window/rect", {"width": width, "height": height})
        inner = self.js("[window.innerWidth, window.innerHeight]")
        self.command("POST", "/window/rect", {"width": 2 * width - inner[0], "height": 2 * height - inner[1]})
        self.command("POST", "/url", {"url": url})

    def js(self, expression):
        return self.command("POST", "/execute/async", {
            "script": "const done = arguments[arguments.length - 1];"
                      f"Promise.resolve({expression}).then(done, (error) => done({{error: String(error)}}));",
            "args": []})

    def wait_title(self, title, seconds):
        got = wait_until(lambda: self.js("document.title") == title, seconds, interval=0.5)
        check(got, f"WebKit's page title is {self.js('document.title')!r}, not {title!r}, after {seconds} s")

    def screenshot(self, label):
        """A Picture of the page's canvas (WebDriver's element screenshot), kept as NN-webkit-<label>.png."""
        self.screenshots += 1
        path = os.path.join(self.artefacts, f"{self.screenshots:02d}-webkit-{label}.png")
        canvas = self.command("POST", "/element", {"using": "css selector", "value": "#canvas"})
        png = self.command("GET", f"/element/{canvas[ELEMENT]}/screenshot")
        with open(path, "wb") as stream:
            stream.write(base64.b64decode(png))
        return Picture.load(path)

    def close(self):
        try:
            if self.session is not None and self.driver.poll() is None:
                self.command("DELETE", "", timeout=30)
        except (OSError, AssertionError):
            pass
        if self.driver.poll() is None:
            self.driver.terminate()
            try:
                self.driver.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.driver.kill()
        self.log.close()


def page_url(folder, query=""):
    """The file:// address of the page's index.html in folder, with the query."""
    return "file://" + os.path.join(os.path.abspath(folder), "index.html") + (f"?{query}" if query else "")

