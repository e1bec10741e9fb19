"""The native program's measuring tool, one job per module; the entry
point is tools/measure-native.py."""
