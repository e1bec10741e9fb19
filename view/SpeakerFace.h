// What the speaker's display shows at a moment, and where it goes: pure
// rules the main dialog and the tests call directly.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Surface.h"
#include "platform/TopWindow.h"
#include "platform/Types.h"

// Where the talk stands against the two alarm times.
enum class SpeakerPhase { BeforeFirst, AfterFirst, AfterSecond };

// The digits' colour for a phase: green as the main display's digits,
// then amber, then red.
plat::Color SpeakerColor(SpeakerPhase phase);

// The seconds of an alarm text of the form MM:SS (two digits, a colon, two
// digits, seconds below 60); false for anything else.
bool AlarmSeconds(const plat::WString& text, std::int32_t& seconds);

struct SpeakerFace {
    plat::WString text;
    SpeakerPhase phase = SpeakerPhase::BeforeFirst;
    // False in the dark halves of the flash at the second alarm: the digits
    // are not drawn, only the background.
    bool lit = true;
    // The chair's message, below the digits; empty for none.
    plat::WString message{};
    bool operator==(const SpeakerFace&) const = default;
};

// From the second alarm the digits flash, half a second lit and half a
// second dark, for this long; then they stay lit, in red.
constexpr std::int64_t kFlashSeconds = 10;
constexpr int kFlashHalfMs = 500;

// Whether the digits are lit at millisecondsIntoSecond into the second
// elapsedSeconds since the start: always, unless flashing is on, the second
// alarm is a time, and this is the dark half of one of the flash's seconds.
// A negative millisecondsIntoSecond (the clock not running) is always lit.
bool SpeakerLitAt(std::int64_t elapsedSeconds, int millisecondsIntoSecond,
                  const plat::WString& ring2, bool flash);
// Whether elapsedSeconds lies in the flash's seconds.
bool SpeakerFlashing(std::int64_t elapsedSeconds, const plat::WString& ring2, bool flash);

// The face at elapsedSeconds since the start. Counting up, the text is the
// main display's "%M:%S" (minutes wrap at the hour as there). Counting down,
// it is the time left until the second alarm, then the time over it with a
// leading "+", in whole minutes that do not wrap; when the second alarm is
// not a time, it counts up. The phase follows the alarm times as times; an
// alarm text that is not a time never changes it.
SpeakerFace SpeakerFaceAt(std::int64_t elapsedSeconds, const plat::WString& ring1,
                          const plat::WString& ring2, bool countDown);

// A message to the speaker holds at most this many characters.
constexpr std::size_t kMessageMaxLength = 60;
// Its face: a gothic with Japanese glyphs on both platforms.
constexpr const char16_t* kMessageFace = u"MS UI Gothic";

// Where the digits and the message go in a width x height client area,
// relative to its top-left corner: without a message the digits have it
// all; with one they keep the upper part and the message has the strip
// below, the whole width.
struct SpeakerAreas {
    plat::Rect digits;
    plat::Rect message;
};
SpeakerAreas SpeakerAreasFor(int width, int height, bool withMessage);

// The cell height for a message that is widthAtReference pixels wide at a
// cell height of referenceHeight, so that it fits an area of width x height
// with a margin, as large as that allows.
int SpeakerMessageHeight(int widthAtReference, int referenceHeight, int width, int height);

// The cell height to ask of the digits' face (Arial, or Liberation Sans with
// the same advances) so that text fills a client area of width x height,
// with a margin, and fits it in both directions.
int SpeakerFontHeight(const plat::WString& text, int width, int height);

// Draws the face on the whole client area of surface: the background, the
// message (if any) centred in its strip and, when the face is lit, the text
// centred in the digits' face and weight at the size that fills
// it, rendered at that size. Nothing outside client is touched.
void DrawSpeakerFace(plat::Graphics& graphics, plat::Surface& surface, const plat::Rect& client,
                     const SpeakerFace& face, plat::Color background);

// Draws only the part box (relative to client's top-left corner, clipped
// to it) of what DrawSpeakerFace draws, with the same pixels there.
void DrawSpeakerFacePart(plat::Graphics& graphics, plat::Surface& surface, const plat::Rect& client,
                         const SpeakerFace& face, plat::Color background, const plat::Rect& box);

// The part of a width x height client area, relative to its top-left
// corner, outside which now drawn over before leaves every pixel as it was:
// empty for the same face, the whole area for another colour or text size,
// else the glyphs' rows under the characters that changed (or under both
// whole texts when their widths differ), with a margin for the rendered
// advances' rounding and the hinted glyphs' overhang.
plat::Rect SpeakerChangeBox(const SpeakerFace& before, const SpeakerFace& now, int width,
                            int height);

// The part of client, relative to its top-left corner, to draw again for now
// over before: SpeakerChangeBox narrowed, where the surface can tell where
// glyphs leave ink, to the ink of the characters that changed in either text.
plat::Rect SpeakerRedrawBox(plat::Graphics& graphics, plat::Surface& surface,
                            const plat::Rect& client, const SpeakerFace& before,
                            const SpeakerFace& now);

// The screen a window belongs on: the one named rememberedName when it is
// still there, else the one holding the centre of rememberedRect, else the
// first. Null for an empty list.
const plat::Screen* ChooseScreen(const std::vector<plat::Screen>& screens,
                                 const plat::WString& rememberedName,
                                 const plat::Rect& rememberedRect);

// A normal window's place on a screen: rememberedRect when it lies wholly
// on that screen and has a usable size, else a window of half the screen's
// size centred on it.
plat::Rect PlaceOnScreen(const plat::Screen& screen, const plat::Rect& rememberedRect);
