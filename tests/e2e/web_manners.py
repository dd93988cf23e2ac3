#!/usr/bin/env python3
"""The web page as a screen saver, in the web suite's browsers (web_page.py's WebSession): opened from the file
system and with its program missing or broken, the drawing buffer the browser gives, the addresses people share,
the keys and the panel, the pointer, the wake lock, the pause and reduced motion, the statistics line, offline and
installable, and the page in Firefox ESR (over WebDriver BiDi) and in WebKitGTK's MiniBrowser (over WebDriver,
webkit_browser.py) on the case's Xvfb, each agreeing with Chromium's frame and running opened from the file system."""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import (CaseFailure, Picture, Skip, case, check, check_display, display_picture,  # noqa: E402
                     run_cases, wait_until)
from agreement_measure import agrees, cells, compare  # noqa: E402
from web_page import LABEL, WebSession, frames_title, whole  # noqa: E402
from webkit_browser import WebKitBrowser, page_url  # noqa: E402

MAX_BUFFER_PIXELS = 3840 * 2160  # the page's cap (src/web/drawing_buffer_size.h)
FIREFOX = os.environ.get("LUMIFLARE_FIREFOX", "/usr/bin/firefox-esr")

# Waits for `count` animation frames of the page: time passing for the page, without a fixed sleep.
ANIMATION_FRAMES = ("new Promise((done) => { let left = {count}; const next = () => --left > 0 ? "
                    "requestAnimationFrame(next) : done(true); requestAnimationFrame(next); })")


def animation_frames(session, count=30):
    session.js(ANIMATION_FRAMES.replace("{count}", str(count)))


def page_copy(session, name):
    """A copy of the page's folder in the case's artefacts, to break."""
    folder = os.path.join(session.artefacts, name)
    shutil.copytree(session.page_dir, folder)
    return folder


def shows_the_show(session, label):
    session.wait_frames(5)
    check(session.message() is None, f"{label}: the page shows a message: {session.message()}")
    check_display(session, whole(session), label)


# Opened any way ------------------------------------------------------------------------------------------------------
@case(timeout=120, label=LABEL)
def the_page_runs_opened_from_the_file_system(session):
    # Chromium refuses a page's fetch of a file beside it under file://: the program is one script.
    session.open(file=True)
    check(session.js("location.protocol") == "file:", "the page is not the file's")
    shows_the_show(session, "file")
    check(session.errors() == [], f"console errors: {session.errors()}")


@case(timeout=120, label=LABEL)
def a_missing_broken_or_failing_program_shows_the_message(session):
    missing = page_copy(session, "missing")
    os.remove(os.path.join(missing, "lumiflare.js"))
    broken = page_copy(session, "broken")
    program = os.path.join(broken, "lumiflare.js")
    with open(program, "rb") as stream:
        text = stream.read()
    start = text.index(b"base64,AGFzbQ") + len(b"base64,") + 64  # past the WebAssembly's header: its code garbled
    with open(program, "wb") as stream:
        stream.write(text[:start] + b"AAAA" * 64 + text[start + 256:])
    # An exception while the program starts: the renderer's name asked of a WebGL that throws.
    throwing = "WebGL2RenderingContext.prototype.getExtension = () => { throw new Error('a test failure'); };"
    for name, folder, named, before in (("missing", missing, "could not be loaded", None),
                                        ("broken", broken, "stopped while", None),
                                        ("throwing", session.page_dir, "a test failure", throwing)):
        session.open(folder=folder, before=before)
        message = wait_until(session.message, 20)
        session.note(f"{name}: {message}")
        check(message is not None, f"a {name} program shows a black page, no message")
        check(message[0] == "Lumiflare could not start" and named in message[1],
              f"a {name} program: message {message}")
        check(session.js("document.getElementById('canvas').hidden"), f"a {name} program: the canvas still shows")


# The drawing buffer --------------------------------------------------------------------------------------------------
def gl(expression):
    return f"(() => {{ const gl = document.getElementById('canvas').getContext('webgl2'); return {expression}; }})()"


@case(timeout=180, label=LABEL, screens=((1280, 720),))
def a_buffer_smaller_than_asked_is_drawn_whole_and_the_cap_holds(session):
    # 9000 x 300 CSS pixels at density 1 is under the cap, but wider than the 8192 a side Chromium's software WebGL
    # gives: the browser's buffer is smaller than the canvas, and the picture must be drawn at the buffer's size.
    session.open("fps", width=9000, height=300)
    session.wait_frames(5)
    canvas = tuple(session.buffer_size())
    buffer = tuple(session.js(gl("[gl.drawingBufferWidth, gl.drawingBufferHeight]")))
    viewport = tuple(session.js(gl("Array.from(gl.getParameter(gl.VIEWPORT))")))
    session.note(f"canvas {canvas}, drawing buffer {buffer}, viewport {viewport}")
    check(buffer[0] < canvas[0], f"the browser gave the whole {canvas} (buffer {buffer}): the case shows nothing")
    check(viewport == (0, 0) + buffer, f"the viewport {viewport} is not the drawing buffer {buffer}")
    frame_line = wait_until(lambda: (lambda t: t if f"({buffer[0]}x{buffer[1]}x32)" in t else None)(
        session.js("document.getElementById('stats').textContent")), 5)
    check(frame_line is not None, f"the frame line does not give the buffer's size {buffer}")
    # At density 8 on 1920 x 1080 the page asks for no more than the cap, at the window's aspect.
    session.open(width=1920, height=1080, dpr=8)
    session.wait_frames(5)
    canvas = tuple(session.buffer_size())
    buffer = tuple(session.js(gl("[gl.drawingBufferWidth, gl.drawingBufferHeight]")))
    session.note(f"density 8: canvas {canvas}, drawing buffer {buffer}")
    check(canvas[0] * canvas[1] <= MAX_BUFFER_PIXELS, f"density 8 asks for {canvas}: over the cap")
    check(abs(canvas[0] / canvas[1] - 16 / 9) < 0.01, f"density 8 asks for {canvas}: not the window's aspect")
    check(buffer == canvas, f"the browser gave {buffer} for the capped {canvas}")


# Addresses people share ----------------------------------------------------------------------------------------------
@case(timeout=120, label=LABEL)
def shared_links_run_the_show_and_a_long_bad_value_wraps(session):
    session.open("fbclid=IwAR2x_Yz&utm_source=feed&seed=%31%32")
    shows_the_show(session, "shared-link")
    warnings = [m["text"] for m in session.command("console") if m["type"] in ("warn", "warning")]
    check(any("fbclid" in text for text in warnings) and any("utm_source" in text for text in warnings),
          f"no console warning names the ignored parameters: {warnings}")
    session.open("seed=" + "9" * 600, width=800, height=600)
    message = wait_until(session.message, 10)
    check(message is not None and "9" * 600 in message[1], f"a long bad seed: message {message}")
    overflow = session.js("(() => { const t = document.getElementById('message-text'); "
                          "return [t.scrollWidth, t.clientWidth, document.documentElement.scrollWidth]; })()")
    session.note(f"the message's text: scroll width {overflow[0]}, width {overflow[1]}; page {overflow[2]}")
    check(overflow[0] <= overflow[1] and overflow[2] <= 800, f"the long value runs off the screen: {overflow}")


# A screen saver's manners --------------------------------------------------------------------------------------------
# navigator.wakeLock.request wrapped before the page's script runs: each request and release is logged. Where the
# browser refuses a lock (headless, no screen to keep on) a stand-in lock is returned, so the release shows too.
WAKE_LOCK_LOG = """
window.wakeLockLog = [];
(() => {
  const original = navigator.wakeLock ? navigator.wakeLock.request.bind(navigator.wakeLock) : null;
  const request = async (type) => {
    wakeLockLog.push('request ' + type);
    let lock;
    try {
      lock = await original(type);
    } catch (error) {
      lock = new EventTarget();
      lock.release = async () => {};
    }
    const release = lock.release.bind(lock);
    lock.release = () => { wakeLockLog.push('release'); return release(); };
    return lock;
  };
  if (navigator.wakeLock) navigator.wakeLock.request = request;
  else Object.defineProperty(navigator, 'wakeLock', { value: { request } });
})();
"""


@case(timeout=120, label=LABEL)
def full_screen_keeps_the_screen_on_and_f_again_leaves(session):
    session.open(width=800, height=600, before=WAKE_LOCK_LOG)
    session.wait_frames(5)
    full_screen = "document.fullscreenElement !== null"
    log = "wakeLockLog.join(', ')"
    check(session.js(log) == "", f"a wake lock before full screen: {session.js(log)}")
    session.key("f")
    check(wait_until(lambda: session.js(full_screen), 5), "F did not go full screen")
    check(wait_until(lambda: session.js(log) == "request screen", 5), f"full screen: {session.js(log)}")
    session.key("f")
    check(wait_until(lambda: not session.js(full_screen), 5), "F again did not leave full screen")
    check(wait_until(lambda: session.js(log) == "request screen, release", 5), f"left: {session.js(log)}")
    session.command("dblclick")
    check(wait_until(lambda: session.js(full_screen), 5), "a double click did not go full screen")
    check(wait_until(lambda: session.js(log).endswith("release, request screen"), 5), f"again: {session.js(log)}")


@case(timeout=120, label=LABEL)
def the_pointer_hides_when_idle_and_comes_back_on_movement(session):
    session.open(width=800, height=600)
    session.wait_frames(5)
    cursor = "getComputedStyle(document.getElementById('canvas')).cursor"
    session.command("mouse_move", x=400, y=300)
    check(session.js(cursor) != "none", "the pointer is hidden just after it moved")
    check(wait_until(lambda: session.js(cursor) == "none", 10), f"the pointer still shows: {session.js(cursor)}")
    session.command("mouse_move", x=420, y=310)
    check(wait_until(lambda: session.js(cursor) != "none", 5), "the pointer does not come back on movement")


@case(timeout=120, label=LABEL)
def h_shows_the_keys_panel_and_the_first_visit_hints_at_it(session):
    session.open(width=800, height=600)
    session.wait_frames(5)
    shown = "!document.getElementById('{}').hidden"
    check(session.js(shown.format("hint")), "no hint on the first visit")
    check(wait_until(lambda: not session.js(shown.format("hint")), 15), "the hint does not go")
    check(not session.js(shown.format("help")), "the panel shows unasked")
    hiders = (("h", ("key", {"key": "x"})), ("?", ("click", {"x": 20, "y": 20})), ("H", ("key", {"key": "Space"})))
    for key, hide in hiders:
        session.key(key)
        check(session.js(shown.format("help")), f"{key} does not show the panel")
        text = session.js("document.getElementById('help').textContent")
        check(all(item in text for item in ("Space", "full screen", "seed=N", "frames=N", "fps")),
              f"the panel lacks keys or parameters: {text!r}")
        session.command(hide[0], **hide[1])
        check(not session.js(shown.format("help")), f"{hide} does not hide the panel")
    check(not session.js("lumiflarePage.paused()"), "the Space that hid the panel paused the show")
    session.wait_frames(session.frames())
    session.command("reload")
    session.wait_frames(1)
    check(not session.js(shown.format("hint")), "the hint shows again on the second visit")


@case(timeout=120, label=LABEL)
def space_pauses_and_resumes_the_show(session):
    session.open(width=640, height=480)
    session.wait_frames(10)
    session.key("Space")
    check(session.js("lumiflarePage.paused()"), "Space does not pause")
    animation_frames(session, 5)  # a frame under way
    paused_at = session.frames()
    animation_frames(session, 60)
    check(session.frames() == paused_at, f"paused, the page drew {session.frames() - paused_at} frames")
    check(session.js("!document.getElementById('paused-note').hidden"), "no note says the show is paused")
    still = display_picture(session, whole(session), "paused")
    session.key("Space")
    session.wait_frames(paused_at + 10)
    check(session.js("document.getElementById('paused-note').hidden"), "the note stays after Space again")
    moved = display_picture(session, whole(session), "resumed")
    check(still.differing_fraction(moved, 8) > 0.001, "the resumed show looks as the paused one")


@case(timeout=120, label=LABEL)
def reduced_motion_starts_paused_on_a_drawn_frame(session):
    session.open(width=640, height=480, reducedMotion=True)
    session.wait_frames(0)
    animation_frames(session, 60)
    check(session.frames() == 1, f"with reduced motion the page drew {session.frames()} frames, not 1")
    note = session.js("document.getElementById('paused-note').hidden ? null : "
                      "document.getElementById('paused-note').textContent")
    check(note is not None and "Space or a click" in note, f"no note on how to start the show: {note!r}")
    water = display_picture(session, whole(session), "reduced-motion").crop_relative(0.0, 0.8, 1.0, 1.0)
    check(water.mean() > 25, "the paused frame shows no lit water")
    session.command("click", x=300, y=200)
    session.wait_frames(10)


@case(timeout=120, label=LABEL)
def the_statistics_line_names_the_whole_renderer(session):
    session.open("fps", width=800, height=600)
    session.wait_frames(5)
    name = session.js(gl("gl.getParameter(gl.getExtension('WEBGL_debug_renderer_info').UNMASKED_RENDERER_WEBGL)"))
    lines = wait_until(lambda: (lambda t: t if "\n" in t else None)(
        session.js("document.getElementById('stats').textContent")), 5)
    session.note(f"renderer {name!r} ({len(name)} characters); lines {lines!r}")
    check(lines is not None and lines.split("\n")[1] == name, f"the renderer line is not {name!r}: {lines!r}")


# Installed and offline -----------------------------------------------------------------------------------------------
OFFLINE_READY = ("navigator.serviceWorker.getRegistration().then(async (r) => r && r.active && "
                 "r.active.state === 'activated' && (await caches.keys()).some((k) => k.startsWith('lumiflare-')))")


@case(timeout=180, label=LABEL)
def loaded_once_the_page_runs_offline_and_is_installable(session):
    session.open(width=640, height=480)
    session.wait_frames(5)
    errors = session.command("installability")
    session.note(f"installability errors: {errors}")
    check(errors == [], f"Chromium finds the page not installable: {errors}")
    check(wait_until(lambda: session.js(OFFLINE_READY), 30), "the offline copy is not made")
    session.command("stop_server")
    refused = session.js("fetch('/not-the-page').then(() => 'answered', () => 'refused')")
    check(refused == "refused", f"the server still answers: {refused}")
    session.command("reload")
    shows_the_show(session, "offline")
    check(session.js("navigator.serviceWorker.controller !== null"), "the offline page is not the worker's")


# A version of the page that marks itself in two of its files (the HTML and page_manners.js), with a service worker
# of its own version: a load that mixes two versions shows one mark without the other.
VERSION_MARKS = "[document.querySelector('meta[name=page-version]') !== null, lumiflarePage.testVersion === 2]"


def second_version(folder):
    index = os.path.join(folder, "index.html")
    with open(index) as stream:
        text = stream.read()
    with open(index, "w") as stream:
        stream.write(text.replace("<title>", '<meta name="page-version" content="2">\n<title>', 1))
    with open(os.path.join(folder, "page_manners.js"), "a") as stream:
        stream.write("lumiflarePage.testVersion = 2;\n")
    worker = os.path.join(folder, "service_worker.js")
    with open(worker) as stream:
        text = stream.read()
    with open(worker, "w") as stream:
        stream.write(re.sub(r"const CACHE = '(lumiflare-[0-9a-f]+)'", r"const CACHE = '\1-2'", text, count=1))


def when_loaded(session, expression, seconds=20):
    """The expression's value once the page (reloaded, perhaps refreshed) has drawn a frame."""
    def value():
        try:
            return session.js(f"lumiflarePage.framesDrawn() > 0 ? {expression} : null")
        except CaseFailure:  # the page was navigating
            return None
    return wait_until(value, seconds)


@case(timeout=180, label=LABEL)
def a_new_version_replaces_the_old_on_the_next_load_and_never_mixes(session):
    folder = page_copy(session, "served")
    session.open(width=320, height=240, folder=folder)
    check(wait_until(lambda: session.js(OFFLINE_READY), 30), "the offline copy is not made")
    second_version(folder)
    session.command("reload")  # answered by the old version; the new one installs meanwhile
    marks = when_loaded(session, VERSION_MARKS)
    session.note(f"the load after the change: marks {marks}")
    check(marks == [False, False], f"the first load after the change is not wholly the old version: {marks}")
    waiting = "navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)"
    check(wait_until(lambda: session.js(waiting), 30), "the new version does not install")
    session.command("reload")  # the next load: the new version takes over
    marks = wait_until(lambda: (lambda m: m if m and m != [False, False] else None)(
        when_loaded(session, VERSION_MARKS)), 20)
    caches = when_loaded(session, "caches.keys()")
    session.note(f"the next load: marks {marks}, caches {caches}")
    check(marks == [True, True], f"the next load is not wholly the new version: {marks}")
    check(caches is not None and len(caches) == 1 and caches[0].endswith("-2"), f"the caches left: {caches}")


# Firefox ESR ---------------------------------------------------------------------------------------------------------
def in_firefox():
    """The open() options of a page in Firefox ESR (the case skips where it is not installed)."""
    if not os.access(FIREFOX, os.X_OK):
        raise Skip(f"no Firefox at {FIREFOX}")
    return {"browser": "firefox"}


SEED, FRAMES, SIZE = 20261218, 120, (512, 384)


@case(timeout=300, label=LABEL, screens=((1280, 720),))
def firefox_draws_the_seeded_frame_of_chromium_and_follows_a_resize(session):
    chromium = session.seeded_frame(SEED, FRAMES, SIZE, "chromium")
    session.open(f"seed={SEED}&frames={FRAMES}", *SIZE, **in_firefox())
    check(session.js("navigator.userAgent").find("Firefox") >= 0, "the browser is not Firefox")
    session.command("wait_title", text=frames_title(FRAMES), timeout=120)
    firefox_frame = session.screenshot("firefox").path
    figures = compare(cells(chromium), cells(firefox_frame))
    figures["pixels_differing"] = Picture.load(firefox_frame).differing_fraction(Picture.load(chromium), 24)
    session.note(f"Firefox against Chromium: {figures}")
    check(agrees(figures), f"Firefox's seeded frame shows another scene than Chromium's: {figures}")
    session.open(width=640, height=480, **in_firefox())
    shows_the_show(session, "firefox")
    session.command("resize", width=960, height=400)
    check(wait_until(lambda: session.buffer_size() == (960, 400), 10),
          f"after the resize to 960 x 400 Firefox's drawing buffer is {session.buffer_size()}")
    picture = display_picture(session, (0, 0, 960, 400), "firefox-resized")
    for side, (left, right) in {"left": (0.0, 0.1), "right": (0.9, 1.0)}.items():
        band = picture.crop_relative(left, 0.75, right, 1.0)
        check(band.mean() > 25 and band.distinct_colours() > 20, f"the water does not reach the {side} edge")


@case(timeout=120, label=LABEL)
def firefox_runs_the_page_from_the_file_system(session):
    session.open(file=True, **in_firefox())
    shows_the_show(session, "firefox-file")


# WebKit ------------------------------------------------------------------------------------------------------------
def in_webkit(session):
    """MiniBrowser on the case's Xvfb (the case skips where WebKit is not installed), closed with the case."""
    browser = WebKitBrowser(session.env, session.artefacts)
    session.processes.append(browser.driver)
    return browser


@case(timeout=180, label=LABEL)
def webkit_runs_the_page_from_the_file_system(session):
    # WebKit, like Chromium, refuses a page's fetch of a file beside it under file://: the program is one script.
    browser = in_webkit(session)
    try:
        browser.open(page_url(page_copy(session, "unpacked")), 800, 600)
        check(browser.js("navigator.userAgent").find("AppleWebKit") >= 0, "the browser is not WebKit")
        check(browser.js("location.protocol") == "file:", "the page is not the file's")
        drawn = wait_until(lambda: browser.js("window.lumiflarePage ? lumiflarePage.framesDrawn() : 0") > 5, 60)
        check(drawn, "WebKit's page drew no more than 5 frames within 60 s")
        message = browser.js("document.getElementById('message').hidden ? null : "
                             "document.getElementById('message-text').textContent")
        check(message is None, f"WebKit's page shows a message: {message}")
        check_display(browser, (0, 0, 800, 600), "file")
    finally:
        browser.close()


@case(timeout=300, label=LABEL)
def webkit_draws_the_seeded_frame_of_chromium(session):
    chromium = session.seeded_frame(SEED, FRAMES, SIZE, "chromium")
    browser = in_webkit(session)
    try:
        browser.open(page_url(session.page_dir, f"seed={SEED}&frames={FRAMES}"), *SIZE)
        browser.wait_title(frames_title(FRAMES), 120)
        webkit = browser.screenshot("seeded")
        check((webkit.width, webkit.height) == SIZE, f"WebKit's canvas is {webkit.width} x {webkit.height}, not {SIZE}")
        figures = compare(cells(chromium), cells(webkit.path))
        figures["pixels_differing"] = webkit.differing_fraction(Picture.load(chromium), 24)
        session.note(f"WebKit against Chromium: {figures}")
        check(agrees(figures), f"WebKit's seeded frame shows another scene than Chromium's: {figures}")
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(run_cases(WebSession))
