#!/usr/bin/env bash
# Builds and runs the native sound's measuring tool (bench/native/
# PulseLatency.cpp): how long Stop, Reset, Close and Beep(660, 300) hold
# their caller with a private sound server well, stopped (SIGSTOP) and
# with its source suspended, on PulseAudio and (where installed) PipeWire,
# beside the simple API's way as the baseline. Arguments go to the tool
# (the number of repetitions, 3 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
nice -n 10 cmake --build --preset native --target pulse_latency -j 2 >/dev/null
build/native/tests/linux/pulse_latency "$@"
