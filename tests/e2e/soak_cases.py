#!/usr/bin/env python3
"""The ten-minute soak: /t with a device reset asked for every few seconds by the stand-in d3d8.dll. The display
keeps drawing, the water keeps its waves, every reset relaunches the rockets (the sky goes dark and the eight new
rockets burst together about a second later), and the process's memory does not grow after the first minute.

Not part of scripts/test: it runs only with LUMIFLARE_SOAK=1 (else it reports itself skipped), e.g.
    LUMIFLARE_SOAK=1 ctest --test-dir build/windows -L soak --output-on-failure
LUMIFLARE_SOAK_SECONDS (default 600) and LUMIFLARE_SOAK_RESET_MS (default 4000) change its length and period.
The figures (memory each 10 s, resets, frames, bursts per reset) go to notes.txt and soak-figures.txt."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import DISPLAY_NAME, SAVER_CLASS, SC_CLOSE, WM_SYSCOMMAND, Skip, case, check, main  # noqa: E402

SOAK_SECONDS = float(os.environ.get("LUMIFLARE_SOAK_SECONDS", "600"))
RESET_MS = int(os.environ.get("LUMIFLARE_SOAK_RESET_MS", "4000"))
# Memory may grow by this much after the first minute (allocator and driver noise), in kB.
MEMORY_SLACK_KB = 4096


def memory_kb(pid):
    figures = {}
    with open(f"/proc/{pid}/status") as stream:
        for line in stream:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmSize", "VmHWM"):
                figures[key] = int(value.split()[0])
    return figures


@case(timeout=1200, label="soak")
def test_window_survives_ten_minutes_of_device_resets(session):
    if os.environ.get("LUMIFLARE_SOAK") != "1":
        raise Skip("the soak runs only with LUMIFLARE_SOAK=1")
    session.use_d3d8_standin(reset_ms=RESET_MS)
    saver = session.start_saver("/t")
    window = session.wait_window(30, class_=SAVER_CLASS, text=DISPLAY_NAME)
    client = window["client"]
    started = time.monotonic()
    memory = []         # (seconds, VmRSS kB, VmSize kB)
    sky_samples = []    # (seconds, resets seen, bright share of the sky)
    water_changes = []  # share of the water's pixels changed between two samples 10 s apart
    last_water = None
    next_memory = 0.0
    next_keep = 0.0
    figures = open(os.path.join(session.artefacts, "soak-figures.txt"), "w")
    while time.monotonic() - started < SOAK_SECONDS:
        now = time.monotonic() - started
        check(session.alive(saver), f"the saver ended after {now:.0f} s")
        keep = now >= next_keep
        picture = session.screenshot("soak") if keep else session.screenshot_scratch()
        if keep:
            next_keep += 60.0
        frame = picture.crop(client)
        sky = frame.crop_relative(0.0, 0.0, 1.0, 0.5)
        records = session.standin_records()
        resets = int(records[-1]["resets"]) if records else 0
        sky_samples.append((now, resets, sky.bright_fraction(120)))
        if now >= next_memory:
            figure = memory_kb(saver.pid)
            memory.append((now, figure["VmRSS"], figure["VmSize"]))
            water = frame.crop_relative(0.0, 0.7, 1.0, 1.0)
            check(water.mean() > 25 and water.distinct_colours() > 50, f"no lit water after {now:.0f} s")
            if last_water is not None:
                water_changes.append(water.differing_fraction(last_water, tolerance=8))
            last_water = water
            presents = int(records[-1]["presents"]) if records else 0
            figures.write(f"t={now:.0f} rss_kb={figure['VmRSS']} vm_kb={figure['VmSize']} resets={resets} "
                          f"presents={presents}\n")
            figures.flush()
            next_memory += 10.0
        time.sleep(0.15)

    records = session.standin_records()
    check(records, "the stand-in recorded nothing")
    last = records[-1]
    expected_resets = SOAK_SECONDS * 1000.0 / RESET_MS
    check(last["failed_resets"] == 0, f"{last['failed_resets']:.0f} resets failed")
    check(last["resets"] >= 0.8 * expected_resets, f"only {last['resets']:.0f} resets of about {expected_resets:.0f}")
    check(last["presents"] / SOAK_SECONDS > 10, f"only {last['presents'] / SOAK_SECONDS:.1f} frames per second")

    # Every reset relaunches the rockets: the eight new rockets rise together, so just after each reset the sky is
    # nearly dark, and about a second later they burst together. The stand-in records each reset when it happens;
    # the samples come every few tenths of a second.
    intervals = {}
    for moment, resets, bright in sky_samples:
        intervals.setdefault(resets, []).append((moment, bright))
    judged = relaunched = 0
    with open(os.path.join(session.artefacts, "relaunch.txt"), "w") as table:
        for resets, samples in sorted(intervals.items()):
            if resets == 0 or samples[-1][0] - samples[0][0] < RESET_MS / 1000.0 * 0.6:
                continue  # before the first reset, or an interval cut short by the end of the run
            judged += 1
            start = samples[0][0]
            peak = max(b for _, b in samples)
            trough = min(b for m, b in samples if m - start <= 0.8)
            seen = peak > 0.012 and trough < peak / 3
            relaunched += 1 if seen else 0
            table.write(f"reset {resets} at {start:.1f} s: dark {trough:.4f}, burst {peak:.4f}, "
                        f"{len(samples)} samples{'' if seen else '  <- not seen'}\n")
    check(judged > 0, "no reset interval to judge")
    check(relaunched >= 0.9 * judged,
          f"only {relaunched} of {judged} resets were followed by a dark sky and a new burst (relaunch.txt)")

    waves = min(water_changes) if water_changes else 0.0
    check(waves > 0.02, f"the water stood still between two samples ({waves:.3f} of its pixels changed)")

    # Memory dips while a reset has the resources released; growth shows as a rising peak. The peak of the second
    # minute is the reference for every later sample.
    second_minute = [m for m in memory if 60.0 <= m[0] < 120.0]
    later = [m for m in memory if m[0] >= 120.0]
    check(second_minute and later, "the run was too short to judge the memory")
    base_rss, base_vm = max(m[1] for m in second_minute), max(m[2] for m in second_minute)
    peak_rss, peak_vm = max(m[1] for m in later), max(m[2] for m in later)
    final = memory[-1]
    summary = (f"soak {SOAK_SECONDS:.0f} s, reset every {RESET_MS} ms: {last['resets']:.0f} resets, "
               f"{last['presents']:.0f} frames ({last['presents'] / SOAK_SECONDS:.1f}/s); relaunch seen after "
               f"{relaunched}/{judged} resets; water changed >= {waves:.3f} between samples; memory at 0 s "
               f"{memory[0][1]} kB RSS / {memory[0][2]} kB VM, peak in the second minute {base_rss} / {base_vm}, "
               f"peak after {peak_rss} / {peak_vm}, lowest after {min(m[1] for m in later)} kB RSS, at the end "
               f"{final[1]} / {final[2]}")
    session.note(summary)
    print(summary)
    check(peak_rss <= base_rss + MEMORY_SLACK_KB, f"resident memory grew after the first minute: {summary}")
    check(peak_vm <= base_vm + MEMORY_SLACK_KB, f"virtual memory grew after the first minute: {summary}")

    session.post(window["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
    check(session.wait_exit(saver, 10) == 0, "closing the test window after the soak did not end it with 0")


if __name__ == "__main__":
    sys.exit(main())
