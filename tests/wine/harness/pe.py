"""Which processor a Windows executable is built for.

The harness needs this to pick the Wine loader, the prefix architecture and
the compiler for the probe, so the probe always matches the program.
"""

import struct

MACHINES = {0x014C: "i686", 0x8664: "x86_64"}


def machine_of(path):
    """Return "i686" or "x86_64", or raise ValueError naming what is wrong."""
    with open(path, "rb") as f:
        dos = f.read(64)
        if len(dos) < 64 or dos[:2] != b"MZ":
            raise ValueError(f"{path} is not a Windows executable (no MZ header)")
        (pe_offset,) = struct.unpack_from("<I", dos, 0x3C)
        f.seek(pe_offset)
        header = f.read(6)
    if len(header) < 6 or header[:4] != b"PE\0\0":
        raise ValueError(f"{path} has no PE header")
    (machine,) = struct.unpack_from("<H", header, 4)
    if machine not in MACHINES:
        raise ValueError(f"{path} is for machine 0x{machine:04X}, which the harness cannot run")
    return MACHINES[machine]
