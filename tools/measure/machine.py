"""What the figures were measured on: the date, the cores, the CPU model
and the sound servers' versions."""

import datetime
import os
import shutil
import subprocess


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown"


def _version(command):
    """The last word of the command's first line naming a version."""
    if shutil.which(command[0]) is None:
        return "not installed"
    try:
        output = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=10, check=False).stdout.decode(errors="replace")
    except (OSError, subprocess.TimeoutExpired):
        return "unknown"
    lines = [line for line in output.splitlines() if line.strip()]
    # pipewire --version: "Compiled with libpipewire X" then "Linked with libpipewire X".
    linked = [line for line in lines if line.startswith("Linked with")]
    chosen = linked or lines
    return chosen[0].split()[-1] if chosen else "unknown"


def describe(servers):
    lines = [
        f"- date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC",
        f"- cores: {os.cpu_count()}",
        f"- CPU: {cpu_model()}",
    ]
    if "pulseaudio" in servers:
        lines.append(f"- PulseAudio {_version(['pulseaudio', '--version'])}")
    if "pipewire" in servers:
        lines.append(f"- PipeWire {_version(['pipewire', '--version'])}, "
                     f"WirePlumber {_version(['wireplumber', '--version'])}")
    return "\n".join(lines)
