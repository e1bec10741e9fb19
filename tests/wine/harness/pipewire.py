"""PipeWire with its PulseAudio server, headless, for one test session.

Current desktops run PipeWire; programs reach it through the same
PulseAudio client API, served by pipewire-pulse on the usual socket. The
null sink "vsink" is defined in PipeWire's own configuration, so that it
outlives a restart of pipewire-pulse (a sink loaded through pactl belongs
to pipewire-pulse and would go with it). The servers get a home, a
configuration and a state folder of their own below the session's
runtime folder, and the session's bus.
"""

import subprocess

from . import processes, wait

_SINK_CONFIGURATION = """context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink  node.name = "vsink"  node.description = "vsink"
             media.class = "Audio/Sink"  audio.position = [ FL FR ]
             monitor.channel-volumes = true  monitor.passthrough = true } } ]
"""

NEEDED = ("pipewire", "wireplumber", "pipewire-pulse")


class PipeWire:
    """pipewire, wireplumber and pipewire-pulse, started by `desktop`
    (harness.desktop.Desktop) with the session's runtime folder as theirs."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.pipewire = self.session_manager = self.pulse = None
        home = desktop.runtime / "pipewire-home"
        config = home / "config" / "pipewire" / "pipewire.conf.d"
        config.mkdir(parents=True)
        (config / "vsink.conf").write_text(_SINK_CONFIGURATION)
        self.env = dict(desktop.env)
        self.env.update({
            "HOME": str(home),
            "XDG_CONFIG_HOME": str(home / "config"),
            "XDG_STATE_HOME": str(home / "state"),
            "XDG_DATA_HOME": str(home / "data"),
        })
        for name in ("DISPLAY", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR"):
            self.env.pop(name, None)

    def start(self):
        socket = self.desktop.runtime / "xdg" / "pipewire-0"
        self.pipewire = self.desktop.spawn(["pipewire"], "pipewire", env=self.env)
        wait.until(lambda: socket.exists() or self.pipewire.poll() is not None, 30,
                   "PipeWire's socket")
        if self.pipewire.poll() is not None:
            raise AssertionError(f"pipewire ended at once; see {self.desktop.logs}")
        self.session_manager = self.desktop.spawn(["wireplumber"], "wireplumber", env=self.env)
        self.start_pulse_server()

    def start_pulse_server(self):
        """pipewire-pulse, until it lists the null sink's monitor."""
        self.pulse = self.desktop.spawn(["pipewire-pulse"], "pipewire-pulse", env=self.env)

        def listed():
            if self.pulse.poll() is not None:
                raise AssertionError(f"pipewire-pulse ended; see {self.desktop.logs}")
            result = subprocess.run(["pactl", "list", "short", "sources"], env=self.desktop.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                    timeout=10, check=False)
            return b"vsink.monitor" in result.stdout
        wait.until(listed, 30, "pipewire-pulse to list vsink.monitor")

    def pids(self):
        """The running servers' process ids by name."""
        named = {"pipewire": self.pipewire, "wireplumber": self.session_manager,
                 "pipewire-pulse": self.pulse}
        return {name: process.pid for name, process in named.items()
                if process is not None and process.poll() is None}

    def kill_pulse_server(self):
        processes.kill_child(self.pulse)
        self.pulse = None

    def stop(self):
        for process in (self.pulse, self.session_manager, self.pipewire):
            processes.end_child(process)
        self.pipewire = self.session_manager = self.pulse = None
