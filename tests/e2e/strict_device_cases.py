#!/usr/bin/env python3
"""The real saver on a device as strict as Windows': the watching stand-in d3d8.dll (tests/e2e/helpers) refuses on
pure devices every Get call for state-block state, as Windows does and Wine does not, notes every broken rule of the
runtime it can see, and asks for a device reset every few seconds. For a minute in /t and in /s: the device is
created pure (Wine reports hardware T&L and pure devices), the display shows sparks over lit water, the reflection
cube is drawn and shown every frame, every reset succeeds, and no call is refused and no misuse noted."""
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ of the imported case file in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (DISPLAY_NAME, SAVER_CLASS, SC_CLOSE, WM_SYSCOMMAND, CaseFailure, case, check,  # noqa: E402
                     check_display, expect_end_within, main, wait_until)
from saver_windows_cases import SCREEN, start_full_screen  # noqa: E402

RUN_SECONDS = 60.0
RESET_MS = 4000
D3DCREATE_PUREDEVICE = 0x10
D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40
D3DERR_INVALIDCALL = 0x8876086C

# The Get calls Windows refuses on a pure device (the stand-in's table, and the probe's).
REFUSED_ON_PURE = ("GetRenderState", "GetTextureStageState", "GetTransform", "GetViewport", "GetMaterial", "GetLight",
                   "GetLightEnable", "GetClipPlane", "GetTexture", "GetVertexShader", "GetPixelShader",
                   "GetStreamSource", "GetIndices", "GetVertexShaderConstant", "GetPixelShaderConstant",
                   "GetCurrentTexturePalette")
# Wine answers these with D3DERR_INVALIDCALL on every device: it does not implement them.
UNIMPLEMENTED_BY_WINE = ("GetCurrentTexturePalette",)
# What the stand-in notes for each misuse of e2e_d3d8_misuse_probe (device 1, its 128 x 128 pure device).
PROBE_MISUSE = (
    "DrawPrimitiveUP outside BeginScene/EndScene",
    "BeginScene inside a scene",
    "Present inside a scene",
    "EndScene without BeginScene",
    "D3DLOCK_DISCARD on a vertex buffer without D3DUSAGE_DYNAMIC",
    "D3DLOCK_NOOVERWRITE on an index buffer without D3DUSAGE_DYNAMIC",
    "a render-target texture in pool 1, not D3DPOOL_DEFAULT",
    "a render-target cube texture in pool 2, not D3DPOOL_DEFAULT",
    "SetRenderTarget with a surface without D3DUSAGE_RENDERTARGET (format 22)",
    "SetRenderTarget with a depth surface of 16 x 16 under a target of 128 x 128",
    "SetRenderState: D3DRS_ZFUNC (23) = 0 (0x0), outside its documented values",
    "SetRenderState: unknown render state 200",
    "SetTextureStageState(0): D3DTSS_COLOROP (1) = 99 (0x63), outside its documented values",
    "Reset while 1 default-pool resources live (first a vertex buffer)",
)


def last_counts(session):
    records = session.standin_records()
    return records[-1] if records else {}


def findings(session):
    report = session.standin_report()
    return f"the stand-in refused {report['refused'] or 'nothing'}; misuse {report['misuse'] or 'none'}"


def check_created_pure(session, label):
    report = wait_until(lambda: (lambda r: r if r["devices"] else None)(session.standin_report()), 20, 0.5)
    check(report, f"{label}: the stand-in saw no device created within 20 s")
    wanted = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE
    for device in report["devices"]:
        session.note(f"{label}: device {device}")
        check(device["caps_pure"] and device["caps_hwtl"],
              f"{label}: Wine does not report hardware T&L and pure devices for device {device}")
        check(device["behavior"] & wanted == wanted, f"{label}: device {device} is not created pure")


def check_display_for_a_while(session, rect, label):
    """The scene's own display check again and again for RUN_SECONDS, with the reflection cube drawn into and shown
    in the water between each two."""
    started = time.monotonic()
    before = last_counts(session)
    checks = 0
    while time.monotonic() - started < RUN_SECONDS:
        check_display(session, rect, label)
        now = last_counts(session)
        for key, what in (("cube_face_draws", "drawn into"), ("cube_draws", "shown in the water")):
            check(now.get(key, 0) > before.get(key, 0),
                  f"{label}: the reflection cube was not {what} between two display checks ({key} "
                  f"{before.get(key, 0):.0f} then {now.get(key, 0):.0f})")
        before = now
        checks += 1
    session.note(f"{label}: {checks} display checks in {time.monotonic() - started:.0f} s")


def check_verdict(session, label):
    """Every reset succeeded, nothing was refused or misused, and every frame showed the reflection cube."""
    report = session.standin_report()
    counts = last_counts(session)
    session.note(f"{label}: counts {counts}; refused {report['refused']}; misuse {report['misuse']}")
    expected_resets = RUN_SECONDS * 1000.0 / RESET_MS
    check(counts.get("failed_resets", 0) == 0, f"{label}: {counts.get('failed_resets'):.0f} resets failed")
    check(counts.get("resets", 0) >= 0.8 * expected_resets,
          f"{label}: only {counts.get('resets', 0):.0f} resets of about {expected_resets:.0f}")
    check(not report["refused"] and counts.get("refused", 0) == 0,
          f"{label}: {counts.get('refused', 0):.0f} calls refused: {report['refused']}")
    check(not report["misuse"] and counts.get("misuse", 0) == 0,
          f"{label}: {counts.get('misuse', 0):.0f} misuses noted: {report['misuse']}")
    check(counts["cube_draws"] >= 0.9 * counts["presents"],
          f"{label}: {counts['cube_draws']:.0f} draws with the reflection cube in {counts['presents']:.0f} frames")


def run_strict(session, start, label):
    """Starts the saver with start() -> (saver, window, rect) beside the strict stand-in, resets every RESET_MS,
    and checks the display in rect for RUN_SECONDS; a failure tells what the stand-in saw. Returns (saver, window)."""
    session.use_d3d8_standin(reset_ms=RESET_MS, strict=True)
    try:
        saver, window, rect = start()
        check_created_pure(session, label)
        check_display_for_a_while(session, rect, label)
    except CaseFailure as failure:
        raise CaseFailure(f"{failure}; {findings(session)}") from None
    check(session.alive(saver), f"{label}: the saver ended during the run")
    check_verdict(session, label)
    return saver, window


@case(timeout=90)
def standin_refuses_and_notes_each_misuse(session):
    """The stand-in itself, on a probe that breaks each rule once: every refused Get on the pure device and none on
    the plain one; GetRenderTarget allowed; every misuse noted, in the probe's order."""
    session.use_d3d8_standin(strict=True)
    probe = os.path.join(os.path.dirname(session.saver), "e2e_d3d8_misuse_probe.exe")
    shutil.copyfile(os.path.join(session.bin, "e2e_d3d8_misuse_probe.exe"), probe)
    code, output = session.wine(probe, seconds=60)
    session.note(f"probe output:\n{output}")
    check(code == 0 and "done" in output, f"the probe failed ({code}): {output}")
    results = {}
    for line in output.splitlines():
        fields = line.split()
        if fields and fields[0] == "get":
            results[fields[1]] = {k: int(v, 16) for k, v in (f.split("=") for f in fields[2:])}
    for call in REFUSED_ON_PURE:
        check(results.get(call, {}).get("pure") == D3DERR_INVALIDCALL,
              f"{call} on the pure device gave {results.get(call)}, expected D3DERR_INVALIDCALL")
        if call not in UNIMPLEMENTED_BY_WINE:
            check(results[call]["plain"] == 0, f"{call} on the plain device gave {results[call]['plain']:#x}")
    check(results.get("GetRenderTarget", {}).get("pure") == 0, f"GetRenderTarget: {results.get('GetRenderTarget')}")

    report = session.standin_report()
    check(report["refused"] == [f"n=1 {call}" for call in REFUSED_ON_PURE],
          f"refusals noted {report['refused']}, expected each of {REFUSED_ON_PURE} on device 1 in that order")
    check(report["misuse"] == [f"n=1 {text}" for text in PROBE_MISUSE],
          f"misuse noted {report['misuse']}, expected {PROBE_MISUSE}")


@case(timeout=180)
def test_window_on_a_strict_device_with_resets(session):
    def start():
        saver = session.start_saver("/t")
        window = session.wait_window(30, class_=SAVER_CLASS, text=DISPLAY_NAME)
        return saver, window, window["client"]

    saver, window = run_strict(session, start, "strict-test-window")
    session.post(window["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
    code = session.wait_exit(saver, 10)
    check(code == 0, f"closing the test window: exit code {code}, expected 0")


@case(timeout=180)
def full_screen_on_a_strict_device_with_resets(session):
    def start():
        saver, window = start_full_screen(session)
        return saver, window, SCREEN

    saver, _ = run_strict(session, start, "strict-full-screen")
    session.key("space")
    expect_end_within(session, saver, 1.5, "a key after a minute of resets")


if __name__ == "__main__":
    sys.exit(main())
