"""What the threads of a process have spent, read from /proc: the CPU time
the scheduler charged them, in nanoseconds (schedstat's first field; the
clock ticks of /proc/PID/stat come in 10 ms steps and cannot show a few
hundredths of a percent), and their voluntary context switches, each one
a sleep the thread woke up from."""

import os


def thread_counters(pid):
    """{thread id: (cpu_ns, voluntary switches)} for every thread of `pid`
    that could be read; {} when the process is gone."""
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return {}
    counters = {}
    for tid in tids:
        folder = f"/proc/{pid}/task/{tid}"
        try:
            with open(f"{folder}/schedstat") as f:
                cpu_ns = int(f.read().split()[0])
            with open(f"{folder}/status") as f:
                switches = next(int(line.split()[1]) for line in f
                                if line.startswith("voluntary_ctxt_switches:"))
        except (OSError, ValueError, IndexError, StopIteration):
            continue  # the thread ended between the listing and the reading
        counters[int(tid)] = (cpu_ns, switches)
    return counters


def thread_names(pid):
    """{thread id: name} for every thread of `pid` that could be read."""
    names = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return names
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                names[int(tid)] = f.read().strip()
        except OSError:
            continue
    return names


def by_name(before, after, names):
    """{thread name: (cpu_ns, switches)} between two readings, threads of
    one name together, counted as spent() counts them."""
    spent_by_name = {}
    for tid, counters_after in after.items():
        name = names.get(tid, "?")
        cpu_ns, switches = spent({tid: before[tid]} if tid in before else {}, {tid: counters_after})
        total_ns, total_switches = spent_by_name.get(name, (0, 0))
        spent_by_name[name] = (total_ns + cpu_ns, total_switches + switches)
    return spent_by_name


def spent(before, after):
    """(cpu_ns, switches) the threads spent between two readings of
    thread_counters.

    A thread present at both readings counts its difference; a thread born
    in between counts from zero, since its counters began at zero inside
    the stretch. A thread that ended in between can no longer be read, so
    what it spent in the stretch is left out rather than guessed: the
    process-wide figures that keep dead threads' time exist only in clock
    ticks, far too coarse here. The figures are then a slight undercount
    for a program that starts and ends threads all the time; this one's
    threads live as long as the recording.
    """
    cpu_ns = switches = 0
    for tid, (cpu_after, switches_after) in after.items():
        cpu_before, switches_before = before.get(tid, (0, 0))
        cpu_ns += cpu_after - cpu_before
        switches += switches_after - switches_before
    return cpu_ns, switches
