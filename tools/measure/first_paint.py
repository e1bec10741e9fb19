"""Start to first paint: from starting the process to the main dialog's
first paint on the screen, asked of the program's window inspector every
2 ms, over several starts."""

import subprocess
import time

import native


def once(session):
    session.stop_program()
    with session._log("orvane") as err:
        started = time.monotonic()
        process = subprocess.Popen([str(session.exe)], env=session.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=err, bufsize=0)
    session.program = native.Program(process, None, None)
    try:
        while int(session.ask("paints", timeout=30)) < 1:
            time.sleep(0.002)
        return time.monotonic() - started
    finally:
        session.stop_program()


def measure(session, starts):
    session.write_settings()
    times = sorted(once(session) for _ in range(starts))
    return (f"start to first paint over {starts} starts: median "
            f"{times[len(times) // 2] * 1000:.0f} ms, range {times[0] * 1000:.0f} to "
            f"{times[-1] * 1000:.0f} ms")
