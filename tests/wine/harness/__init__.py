"""Harness for testing the real Orvane.exe under Wine on a private X display."""
