"""The Wine tests' session case over a native session: the same helpers
(first paint, level, columns, digits) against the native program."""

import native  # noqa: F401  (puts the Wine harness on the path)
from harness.case import SessionCase


class NativeCase(SessionCase):
    sound_kind = "pulseaudio"

    @classmethod
    def setUpClass(cls):
        cls.session = native.NativeSession(audio=cls.audio, name=cls.__name__,
                                           sound_kind=cls.sound_kind)
        try:
            cls.session.start()
        except BaseException:
            cls.session.close()
            raise
        if cls.audio:
            cls.session.play_tone()
