#!/usr/bin/env python3
"""The web page in a real browser: Debian's Chromium, headless, with software WebGL 2 (SwiftShader), driven by
tests/e2e/web/driver.mjs (puppeteer-core, pinned by its package-lock.json, installed by scripts/test with npm ci).
The pictures are judged with the checks the other end-to-end suites use (display.py, and the agreement measure,
agreement_measure.py, against the Linux hack's frame of the same seeded moment, seeded_frame.py).

Each case runs in a WebSession: the case's private Xvfb (for the Linux hack the agreement cases start) and one
browser at a time. Environment (set by cmake/web-build.cmake): LUMIFLARE_WEB_PAGE (the page's folder,
build/web/page), LUMIFLARE_LINUX_HACK, LUMIFLARE_E2E_BIN, LUMIFLARE_E2E_WORK."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import (Picture, Skip, case, check, check_display, display_picture, register_case,  # noqa: E402
                     run_cases, wait_until)
from agreement_measure import PIXEL_SHARE, PIXEL_TOLERANCE, agrees, cells, compare, mirrored  # noqa: E402
from linux_session import LinuxSession, require_native_hack  # noqa: E402
from seeded_frame import (FRAMES as AGREEMENT_FRAMES, SEED as AGREEMENT_SEED, SIZE as AGREEMENT_SIZE,  # noqa: E402
                          seeded_frame)

LABEL = "web-e2e"
DRIVER_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web")
PARAMETER_HELP = ("seed=N", "fps", "frames=N")  # the lines of the page's help


def frames_title(frames):
    return f"Lumiflare: {frames} frames drawn"


class WebSession(LinuxSession):
    """The case's Xvfb (LinuxSession) and the browser driver: open() a page, then screenshot() (a Picture of the
    canvas), js(), key(), frames() (the page's own count of frames drawn)..."""

    def __init__(self, name, screens=((1024, 768),), xinerama=False):
        self.page_dir = os.environ.get("LUMIFLARE_WEB_PAGE", "")
        if not os.path.isfile(os.path.join(self.page_dir, "index.html")):
            raise Skip(f"no web page in {self.page_dir!r} (LUMIFLARE_WEB_PAGE): build the web configuration")
        check(os.path.isdir(os.path.join(DRIVER_DIR, "node_modules", "puppeteer-core")),
              f"no puppeteer-core in {DRIVER_DIR}/node_modules: npm ci --prefix {DRIVER_DIR}")
        super().__init__(name, screens, xinerama)
        self.driver_log = open(os.path.join(self.artefacts, "driver.log"), "ab")
        self.driver = subprocess.Popen(["node", os.path.join(DRIVER_DIR, "driver.mjs"), "session", self.page_dir],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.driver_log,
                                       text=True, bufsize=1, env=self.env)  # Firefox shows on the case's Xvfb
        self.processes.append(self.driver)

    def command(self, op, **arguments):
        self.driver.stdin.write(json.dumps({"op": op, **arguments}) + "\n")
        line = self.driver.stdout.readline()
        check(line != "", f"the browser driver ended during {op} (see driver.log)")
        reply = json.loads(line)
        check(reply["ok"], f"{op} {arguments}: {reply.get('error')}")
        return reply.get("value")

    def open(self, query="", width=1024, height=768, dpr=1, webgl=True, **options):
        """options: browser="firefox", file=True (from the file system), folder=..., reducedMotion=True, before=JS
        (see driver.mjs)."""
        self.note(f"open ?{query} at {width} x {height}, devicePixelRatio {dpr}, WebGL {'on' if webgl else 'off'}"
                  f"{''.join(f', {name} {value!r}' for name, value in options.items())}")
        self.command("open", query=query, width=width, height=height, dpr=dpr, webgl=webgl, **options)

    def js(self, expression):
        return self.command("eval", js=expression)

    def frames(self):
        return self.js("lumiflarePage.framesDrawn()")

    def wait_frames(self, count, seconds=30):
        """Waits until the page has drawn more than `count` frames; returns how many it has."""
        drawn = wait_until(lambda: (lambda n: n if n > count else None)(self.frames()), seconds, interval=0.2)
        check(drawn is not None, f"the page drew no more than {count} frames within {seconds} s")
        return drawn

    def buffer_size(self):
        return tuple(self.js("[document.getElementById('canvas').width, document.getElementById('canvas').height]"))

    def key(self, *names):
        for name in names:
            self.command("key", key=name)

    def screenshot(self, label):
        self.screenshots += 1
        path = os.path.join(self.artefacts, f"{self.screenshots:02d}-{label}.png")
        self.command("shot", path=path)
        return Picture.load(path)

    def seeded_frame(self, seed, frames, size, label):
        """The canvas after `frames` frames of 1/60 s with `seed`, as a PNG path."""
        self.open(f"seed={seed}&frames={frames}", *size)
        self.command("wait_title", text=frames_title(frames), timeout=120)
        return self.screenshot(label).path

    def errors(self):
        return [m["text"] for m in self.command("console") if m["type"] == "error"]

    def message(self):
        """(title, text) of the page's message, or None while it is hidden."""
        return self.js("document.getElementById('message').hidden ? null : "
                       "[document.getElementById('message-title').textContent, "
                       "document.getElementById('message-text').textContent]")

    def close(self, passed):
        try:
            if self.driver.poll() is None:
                self.driver.stdin.close()
                self.driver.wait(timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            pass
        super().close(passed)


def whole(session):
    width, height = session.js("[window.innerWidth, window.innerHeight]")
    return (0, 0, width, height)


def linux_frame(session):
    """The Linux hack's frame of the agreement's moment, on the case's 512 x 384 Xvfb."""
    require_native_hack()
    return seeded_frame(session, "linux_frame.png")


# Cases ---------------------------------------------------------------------------------------------------------------
@case(timeout=120, label=LABEL)
def the_page_loads_with_webgl2_and_shows_the_display(session):
    session.open()
    session.wait_frames(1)
    check(session.js("document.getElementById('canvas').getContext('webgl2') instanceof WebGL2RenderingContext"),
          "the canvas holds no WebGL 2 context")
    check_display(session, whole(session), "loaded")
    check(session.message() is None, f"the page shows a message: {session.message()}")
    check(session.errors() == [], f"console errors: {session.errors()}")


@case(timeout=240, label=LABEL)
def seeded_frames_repeat_and_another_seed_differs(session):
    first = Picture.load(session.seeded_frame(7, 120, (512, 384), "seed7"))
    again = Picture.load(session.seeded_frame(7, 120, (512, 384), "seed7-again"))
    other = Picture.load(session.seeded_frame(8, 120, (512, 384), "seed8"))
    repeated = first.differing_fraction(again, 0)
    differs = first.differing_fraction(other, PIXEL_TOLERANCE)
    session.note(f"seed 7 twice: {repeated:.6f} of the pixels differ at all; seed 8: {differs:.4f} beyond "
                 f"{PIXEL_TOLERANCE} levels")
    check(first.bright_fraction(150) > 0.0005, "the seeded frame shows no sparks")
    check(repeated == 0.0, f"seed 7 drawn twice differs in {repeated:.6f} of the pixels")
    check(differs > 0.01, f"seeds 7 and 8 give nearly the same frame ({differs:.4f} of the pixels differ)")


@case(timeout=240, label=LABEL, screens=(AGREEMENT_SIZE,))
def the_web_frame_matches_the_linux_frame(session):
    linux_path = linux_frame(session)
    web_path = session.seeded_frame(AGREEMENT_SEED, AGREEMENT_FRAMES, AGREEMENT_SIZE, "web_frame")
    web = Picture.load(web_path)
    check((web.width, web.height) == AGREEMENT_SIZE, f"the web frame is {web.width} x {web.height}")
    figures = compare(cells(linux_path), cells(web_path))
    figures["pixels_differing"] = web.differing_fraction(Picture.load(linux_path), PIXEL_TOLERANCE)
    session.note(f"web against Linux: {figures}")
    check(agrees(figures), f"the web frame shows another scene than the Linux frame: {figures}")
    check(figures["pixels_differing"] <= PIXEL_SHARE,
          f"{figures['pixels_differing']:.4f} of the pixels differ by more than {PIXEL_TOLERANCE} levels")


@case(timeout=240, label=LABEL, screens=(AGREEMENT_SIZE,))
def the_measure_tells_a_wrong_web_frame_apart(session):
    # Wrong frames of the page, each against the Linux frame: another seed, the right frame mirrored, and a moment
    # 60 frames early. The measure must refuse every one.
    linux = cells(linux_frame(session))
    right = session.seeded_frame(AGREEMENT_SEED, AGREEMENT_FRAMES, AGREEMENT_SIZE, "right")
    wrong = {
        "another seed": session.seeded_frame(AGREEMENT_SEED + 1, AGREEMENT_FRAMES, AGREEMENT_SIZE, "other-seed"),
        "mirrored": mirrored(right, os.path.join(session.artefacts, "mirrored.png")),
        "60 frames early": session.seeded_frame(AGREEMENT_SEED, AGREEMENT_FRAMES - 60, AGREEMENT_SIZE, "early"),
    }
    check(agrees(compare(linux, cells(right))), "the right frame does not agree")
    for name, path in wrong.items():
        figures = compare(linux, cells(path))
        session.note(f"{name}: {figures}")
        check(not agrees(figures), f"the measure takes the web frame of {name} for the Linux frame: {figures}")


@case(timeout=120, label=LABEL)
def a_resize_changes_the_drawing_buffer_and_the_picture_fills_it(session):
    session.open(width=640, height=480)
    session.wait_frames(5)
    check(session.buffer_size() == (640, 480), f"drawing buffer {session.buffer_size()} at 640 x 480")
    session.command("resize", width=960, height=400)
    resized = wait_until(lambda: session.buffer_size() == (960, 400), 10)
    check(resized, f"after the resize to 960 x 400 the drawing buffer is {session.buffer_size()}")
    picture = display_picture(session, (0, 0, 960, 400), "resized")
    check((picture.width, picture.height) == (960, 400), f"the picture is {picture.width} x {picture.height}")
    # The water reaches both sides of the new size: the projection follows the aspect.
    for side, (left, right) in {"left": (0.0, 0.1), "right": (0.9, 1.0)}.items():
        band = picture.crop_relative(left, 0.8, right, 1.0)
        check(band.mean() > 25 and band.distinct_colours() > 20, f"the water does not reach the {side} edge")


@case(timeout=120, label=LABEL)
def device_pixel_ratio_2_gives_a_buffer_twice_the_css_size(session):
    session.open(width=400, height=300, dpr=2)
    session.wait_frames(5)
    css = tuple(session.js("[document.getElementById('canvas').clientWidth, "
                           "document.getElementById('canvas').clientHeight]"))
    check(css == (400, 300), f"the canvas is {css} CSS pixels, not the window's 400 x 300")
    check(session.buffer_size() == (800, 600), f"drawing buffer {session.buffer_size()}, not 800 x 600")
    picture = display_picture(session, (0, 0, 800, 600), "hidpi")
    check((picture.width, picture.height) == (800, 600), f"the shot is {picture.width} x {picture.height}")


@case(timeout=120, label=LABEL)
def a_hidden_page_draws_no_frames_and_goes_on_when_shown(session):
    session.open()
    session.wait_frames(10)
    session.command("hide")
    check(wait_until(lambda: session.js("document.visibilityState") == "hidden", 10), "the page is not hidden")
    time.sleep(0.5)  # a frame under way when the page hid
    hidden_from = session.frames()
    time.sleep(3)
    hidden_to = session.frames()
    session.note(f"hidden: {hidden_from} frames, then {hidden_to} after 3 s")
    check(hidden_to == hidden_from, f"the hidden page drew {hidden_to - hidden_from} frames in 3 s")
    session.command("show")
    check(wait_until(lambda: session.js("document.visibilityState") == "visible", 10), "the page is not shown again")
    session.wait_frames(hidden_to + 10)
    check_display(session, whole(session), "shown-again")


@case(timeout=180, label=LABEL)
def a_seeded_show_hidden_midway_ends_on_the_frame_of_an_unbroken_run(session):
    # Hidden and shown again, the show goes on where it was: it draws nothing while hidden, and the last of the seeded
    # frames is the one an unbroken run draws (a page that restarted, or drew or skipped frames, would end elsewhere).
    # The page itself records what it saw: document.hidden, visibilityState and its frame count at each change. Seeded
    # frames step by exactly 1/60 s and never read the clock; the live clock's rule for a hidden span (no jump on
    # coming back) is the frame step's, tested with a fake clock in the native suite.
    size, query = (256, 192), "seed=11&frames=300"
    unbroken = Picture.load(session.seeded_frame(11, 300, size, "unbroken"))
    session.open(query, *size)
    session.js("window.visibilitySeen = [], document.addEventListener('visibilitychange', () => visibilitySeen.push("
               "[document.hidden, document.visibilityState, lumiflarePage.framesDrawn()])), true")
    session.wait_frames(60)
    session.command("hide")
    check(wait_until(lambda: session.js("visibilitySeen.length") >= 1, 10), "the page did not see itself hidden")
    hidden, state, at_hiding = session.js("visibilitySeen[0]")
    check(hidden is True and state == "hidden", f"on hiding the page saw hidden {hidden}, visibilityState {state}")
    check(at_hiding < 300, f"the page drew {at_hiding} frames before it hid: too fast for this case")
    # While hidden the count stands still: a frame drawn within 2 s fails the case.
    drawn = wait_until(lambda: session.frames() != at_hiding, 2)
    check(not drawn, f"the hidden page went on drawing: {session.frames()} frames, {at_hiding} when it hid")
    session.command("show")
    check(wait_until(lambda: session.js("visibilitySeen.length") >= 2, 10), "the page did not see itself shown")
    seen = session.js("visibilitySeen")
    session.note(f"visibility changes as the page saw them (hidden, state, frames drawn): {seen}")
    check(seen == [[True, "hidden", at_hiding], [False, "visible", at_hiding]],
          f"hidden after {at_hiding} frames, the page saw (hidden, state, frames drawn) {seen}")
    session.command("wait_title", text=frames_title(300), timeout=120)
    broken = session.screenshot("hidden-midway")
    differing = unbroken.differing_fraction(broken, 0)
    session.note(f"hidden after {at_hiding} frames; {differing:.6f} of the pixels differ from the unbroken run")
    check(differing == 0.0, f"the run hidden midway ends on another frame ({differing:.6f} of the pixels differ)")


@case(timeout=120, label=LABEL)
def a_lost_and_restored_context_goes_on_drawing_the_scene(session):
    session.open()
    session.wait_frames(10)
    session.js("window.loseContext = document.getElementById('canvas').getContext('webgl2')"
               ".getExtension('WEBGL_lose_context'), loseContext.loseContext(), true")
    check(wait_until(lambda: session.js("document.getElementById('canvas').getContext('webgl2').isContextLost()"),
                     10), "the context was not lost")
    time.sleep(0.5)
    lost_at = session.frames()
    time.sleep(1.5)
    check(session.frames() == lost_at, "the page drew frames without a context")
    session.js("loseContext.restoreContext(), true")
    session.wait_frames(lost_at + 20)
    check_display(session, whole(session), "restored")
    check(session.message() is None, f"the page shows a message: {session.message()}")
    check(session.errors() == [], f"console errors: {session.errors()}")


@case(timeout=120, label=LABEL)
def f_and_a_double_click_go_full_screen_and_s_shows_the_statistics_lines(session):
    session.open(width=800, height=600)
    session.wait_frames(5)
    stats_shown = "!document.getElementById('stats').hidden"
    check(not session.js(stats_shown), "the statistics lines show without fps or S")
    session.key("s")
    check(session.js(stats_shown), "S does not show the statistics lines")
    width, height = session.buffer_size()
    lines = wait_until(lambda: (lambda t: t if f"({width}x{height}x32)" in t else None)(
        session.js("document.getElementById('stats').textContent")), 5)
    check(lines is not None, f"the frame line does not give the size {width}x{height}x32")
    frame_line, renderer_line = lines.split("\n")
    session.note(f"statistics lines: {frame_line!r} / {renderer_line!r}")
    check(" fps " in frame_line and "SwiftShader" in renderer_line, f"statistics lines {lines!r}")
    session.key("s")
    check(not session.js(stats_shown), "a second S does not hide the statistics lines")
    full_screen = "document.fullscreenElement !== null"
    session.key("f")
    check(wait_until(lambda: session.js(full_screen), 5), "F did not go full screen")
    session.js("document.exitFullscreen().then(() => true)")
    check(wait_until(lambda: not session.js(full_screen), 5), "the page did not leave full screen")
    session.command("dblclick")
    check(wait_until(lambda: session.js(full_screen), 5), "a double click did not go full screen")


@case(timeout=60, label=LABEL)
def fps_shows_the_statistics_lines_from_the_start(session):
    session.open("fps", width=640, height=360)
    session.wait_frames(5)
    check(session.js("!document.getElementById('stats').hidden"), "?fps does not show the statistics lines")
    check(wait_until(lambda: "(640x360x32)" in session.js("document.getElementById('stats').textContent"), 5),
          "the frame line does not give 640x360x32")


def bad_address(query, named):
    def run(session):
        session.open(query)
        message = wait_until(session.message, 10)
        check(message is not None, f"?{query}: no message")
        title, text = message
        session.note(f"?{query}: {title} / {text!r}")
        check("does not understand" in title and named in text, f"?{query}: message {message}")
        check(all(parameter in text for parameter in PARAMETER_HELP), f"?{query}: the parameters are not listed")
        time.sleep(0.5)
        check(session.frames() == 0, f"?{query}: the show started")
    return run


for query, named in {"seed=abc": "seed=abc", "frames=0": "frames=0", "fbclid=1&seed=%31x": "seed=1x",
                     "seed=1&seed=2": "twice", "fps=yes": "fps=yes", "frames=99999999999": "frames="}.items():
    register_case(f"the_bad_address_{query.replace('=', '_').replace('&', '_and_')}_shows_a_message",
                  bad_address(query, named), timeout=60, label=LABEL)


@case(timeout=60, label=LABEL)
def a_browser_without_webgl2_shows_a_message(session):
    session.open(webgl=False)
    message = wait_until(session.message, 10)
    check(message is not None and message[0] == "Lumiflare needs WebGL 2", f"message {message}")
    check(session.frames() == 0, "frames were drawn without WebGL 2")
    picture = session.command("eval", js="document.getElementById('message').getBoundingClientRect().height")
    check(picture > 100, "the message is not shown over the page")


if __name__ == "__main__":
    sys.exit(run_cases(WebSession))
