"""Harness for testing the real Orvane.exe under Wine on a private X display;
its private desktop, process endings, screenshots, layout and digit
readers serve the native program's tests (tests/qt/gui) as well."""
