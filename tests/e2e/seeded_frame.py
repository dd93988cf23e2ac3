"""The seeded moment the picture comparisons share, and the one way to have a program draw a seeded frame.

The moment: seed 20261218, 240 frames of exactly 1/60 s, on a 512 x 384 screen. The Windows scene test writes its
frame (tests/windows/scene/scene_display_test.cpp, scene_frame.png), the hack draws it with
`--root --seed 20261218 --frames 240 --screenshot FILE` on a 512 x 384 screen, and the page with
?seed=20261218&frames=240 at 512 x 384; the agreement measure (agreement_measure.py) compares them, and
tests/e2e/reference/ keeps the hack's.
"""
import os

from display import Picture, check

SEED, FRAMES, SIZE = 20261218, 240, (512, 384)


def on_the_root_window(session):
    """The X11 hack on the root window of the session's screen (whose size is the frame's): a start for
    seeded_frame."""
    return lambda *arguments, label: session.start_hack("--root", *arguments, label=label)


def seeded_frame(session, name, seed=SEED, frames=FRAMES, options=(), size=None, start=None, seconds=150):
    """Has a program draw `frames` frames of 1/60 s with `seed` and write the last one to `name` in the session's
    artefacts (`--seed N --frames N --screenshot FILE`, then `options`); returns the file's path once the program has
    ended with status 0 and the file is there, of `size` (width, height) when given.

    start(*arguments, label=label) starts the program with those arguments and returns its process: the program and
    its own leading options, such as a front end's choice of window (default: on_the_root_window(session), the X11
    hack). Its output goes wherever the session keeps it under the label `name` without its extension."""
    path = os.path.join(session.artefacts, name)
    start = start or on_the_root_window(session)
    label = os.path.splitext(name)[0]
    process = start("--seed", str(seed), "--frames", str(frames), "--screenshot", path, *options, label=label)
    code = session.wait_exit(process, seconds)
    what = f"--seed {seed} --frames {frames} --screenshot"
    check(code == 0, f"{what}: exit code {code}, expected 0")
    check(os.path.isfile(path), f"{what} wrote no {path}")
    if size is not None:
        picture = Picture.load(path)
        check((picture.width, picture.height) == tuple(size),
              f"the seeded frame is {picture.width} x {picture.height}, not {size[0]} x {size[1]}")
    return path
