// The small fakes keep the rules of the services they stand for: the
// registry's size rule, the heap's scripted failures, the calendar.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeHeap.h"
#include "platform/fake/FakeKeyboard.h"
#include "platform/fake/FakeRegistry.h"
#include "platform/fake/FakeTones.h"

namespace {

// Each test builds its own fake, scripts it through its setters, drives it through the calls a
// program would make, and then reads back the fake's counters or logs. This key path is the only
// thing the registry tests share, so each test has to store the values it queries. Scripted
// failures are set just before the calls they should hit, because the same calls succeed without
// them.
const std::u16string kKey = u"Software\\Test";

TEST(FakeRegistry, QueryFollowsTheBufferSizeRule) {
    fake::FakeRegistry registry;
    registry.SetDword(kKey, u"Four", 0x04030201);
    registry.SetString(kKey, u"Text", u"ab");         // 6 bytes with its terminator
    registry.SetString(kKey, u"Bare", u"ab", false);  // 4 bytes
    registry.SetBinary(kKey, u"Empty", {});
    // bufferSize goes in as the capacity and size is what the same variable holds afterwards: the
    // data's length on success, the untouched capacity on failure. "Text" needs (2 + 1) * 2 = 6
    // bytes, so 5 fails and stays 5, while "Four" with room for 8 comes back as 4.
    struct Case {
        const char16_t* name;
        std::uint32_t bufferSize;
        bool ok;
        std::uint32_t size;
    };
    const Case cases[] = {
        {u"Four", 4, true, 4},  {u"Four", 3, false, 3},    {u"Four", 8, true, 4},
        {u"four", 4, true, 4},  // names ignore case
        {u"Text", 6, true, 6},  {u"Text", 5, false, 5},    {u"Bare", 4, true, 4},
        {u"Empty", 4, true, 0}, {u"Missing", 4, false, 4},
    };
    for (const Case& c : cases) {
        // Opened in a different case from kKey, so key paths must ignore case too. The handle
        // closes at the end of each pass, which the count of open keys after the loop relies on.
        auto key = registry.OpenCurrentUserKey(u"software\\TEST");
        ASSERT_NE(key, nullptr);
        std::array<std::uint8_t, 8> buffer;
        // No stored value contains the byte 0xEE, so any byte written shows up as a change.
        buffer.fill(0xEE);
        std::uint32_t size = c.bufferSize;
        // The label takes four characters, so "Missing" reads "Miss"; a name shorter than three
        // would be read past its terminator.
        EXPECT_EQ(key->QueryValue(c.name, buffer.data(), size), c.ok)
            << std::string(c.name, c.name + 4);
        EXPECT_EQ(size, c.size);
        // Nothing is written past the data, nor anything at all on failure.
        const std::uint32_t written = c.ok ? c.size : 0;
        for (std::uint32_t i = written; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
    }
    EXPECT_EQ(registry.OpenKeys(), 0);
    // Failed and missing queries are logged as well as successful ones.
    EXPECT_EQ(registry.QueriedNames().size(), std::size(cases));
}

TEST(FakeRegistry, StoredBytesAreLittleEndianAndKeysCanFail) {
    fake::FakeRegistry registry;
    registry.SetDword(kKey, u"D", 0x11223344);
    // One character and its terminator make 4 bytes, which would fit the buffer below, so the
    // query can fail only because it was told to.
    registry.SetString(kKey, u"S", u"\u3042");
    registry.SetQueryFails(u"S", true);
    auto key = registry.OpenCurrentUserKey(kKey);
    EXPECT_EQ(registry.OpenKeys(), 1);
    std::uint8_t bytes[4] = {};
    std::uint32_t size = 4;
    ASSERT_TRUE(key->QueryValue(u"D", bytes, size));
    EXPECT_EQ(bytes[0], 0x44);
    EXPECT_EQ(bytes[3], 0x11);
    EXPECT_FALSE(key->QueryValue(u"S", bytes, size));
    key.reset();
    EXPECT_EQ(registry.OpenKeys(), 0);
    EXPECT_EQ(registry.OpenCurrentUserKey(u"Software\\Other"), nullptr);
    // kKey does exist, so the null below comes from this switch; a failed open must not raise the
    // count.
    registry.SetOpenFails(true);
    EXPECT_EQ(registry.OpenCurrentUserKey(kKey), nullptr);
    EXPECT_EQ(registry.OpenKeys(), 0);
}

TEST(FakeHeap, FailsExactlyTheChosenAllocations) {
    fake::FakeHeap heap;
    void* first = heap.AllocZeroed(16);
    // Failures are numbered from the allocations still to come, not from the heap's first: after
    // the 16-byte block, the second and third new requests fail, which are blocks[1] and
    // blocks[2].
    heap.FailAllocation(2);
    heap.FailAllocation(3);
    const bool expected[] = {true, false, false, true};
    void* blocks[4];
    for (int i = 0; i < 4; ++i) {
        blocks[i] = heap.AllocZeroed(8);
        EXPECT_EQ(blocks[i] != nullptr, expected[i]) << i;
    }
    // Attempts count even when they fail, 1 + 4 = 5, but only successes stay live: 16 + 8 + 8 = 32
    // bytes.
    EXPECT_EQ(heap.Allocations(), 5);
    EXPECT_EQ(heap.LiveBlocks(), 3);
    EXPECT_EQ(heap.LiveBytes(), 32u);
    const auto* zero = static_cast<const unsigned char*>(blocks[0]);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(zero[i], 0);
    heap.Free(first);
    heap.Free(blocks[0]);
    heap.Free(blocks[3]);
    heap.Free(nullptr);
    EXPECT_EQ(heap.LiveBlocks(), 0);
    EXPECT_TRUE(heap.Errors().empty());
    // A bad free is recorded as an error and the test runs on; freeing null above recorded none.
    heap.Free(first);  // twice
    int local = 0;
    heap.Free(&local);
    EXPECT_EQ(heap.Errors().size(), 2u);
    heap.FailAllAllocations(true);
    EXPECT_EQ(heap.AllocZeroed(1), nullptr);
}

TEST(FakeClock, LocalFieldsFollowTheGregorianCalendar) {
    struct Case {
        std::int64_t seconds;
        std::int64_t offset;
        plat::LocalTime local;
    };
    // Negative times must round down to the day before: -1 is second 86399 of 31 December, not a
    // negative second of 1 January.
    const Case cases[] = {
        {0, 0, {1970, 1, 1, 0, 0, 0}},
        {-1, 0, {1969, 12, 31, 23, 59, 59}},
        {951782400, 0, {2000, 2, 29, 0, 0, 0}},             // a 400-year leap day
        {4107542400, 0, {2100, 3, 1, 0, 0, 0}},             // 2100 is no leap year
        {1700000000, 9 * 3600, {2023, 11, 15, 7, 13, 20}},  // UTC 22:13:20 the day before
        {-62135596800, 0, {1, 1, 1, 0, 0, 0}},
    };
    fake::FakeClock clock;
    for (const Case& c : cases) {
        clock.SetUtcOffset(c.offset);
        plat::LocalTime t;
        ASSERT_TRUE(clock.ToLocal(c.seconds, t)) << c.seconds;
        EXPECT_EQ(t.year, c.local.year) << c.seconds;
        EXPECT_EQ(t.month, c.local.month) << c.seconds;
        EXPECT_EQ(t.day, c.local.day) << c.seconds;
        EXPECT_EQ(t.hour, c.local.hour) << c.seconds;
        EXPECT_EQ(t.minute, c.local.minute) << c.seconds;
        EXPECT_EQ(t.second, c.local.second) << c.seconds;
        const plat::LocalTime& l = c.local;
        // The way back takes the offset as an argument and must remove it, so 07:13:20 at nine
        // hours ahead gives 1700000000 again.
        EXPECT_EQ(fake::FakeClock::FromLocal(l.year, l.month, l.day, l.hour, l.minute, l.second,
                                             c.offset),
                  c.seconds);
    }
    plat::LocalTime t;
    // One second of offset is enough to push INT64_MAX past the range, and the conversion must
    // refuse it.
    clock.SetUtcOffset(1);
    EXPECT_FALSE(clock.ToLocal(INT64_MAX, t));
    clock.SetUtcOffset(0);
    clock.SetLocalConversionFails(true);
    EXPECT_FALSE(clock.ToLocal(0, t));
}

TEST(FakeClock, NowMovesOnlyWhenTold) {
    fake::FakeClock clock;
    clock.SetNow(100);
    clock.Advance(5);
    EXPECT_EQ(clock.NowSeconds(), 105);
}

TEST(FakeKeyboardAndTones, RecordWhatTheyAreGiven) {
    fake::FakeKeyboard keys;
    keys.Press(0xA2);
    keys.SetState(0x27, 1);
    // As in Windows key states, a held key sets the top bit and reads negative, while 1 is just
    // the low toggle bit. A key never mentioned reads 0.
    EXPECT_LT(keys.GetKeyState(0xA2), 0);
    EXPECT_EQ(keys.GetKeyState(0x27), 1);
    EXPECT_EQ(keys.GetKeyState(0xA5), 0);
    keys.ReleaseAll();
    EXPECT_EQ(keys.GetKeyState(0xA2), 0);

    fake::FakeTones tones;
    tones.Beep(660, 300);
    tones.Sleep(200);
    EXPECT_EQ(tones.Events(), (std::vector<fake::ToneEvent>{{fake::ToneEvent::Beep, 660, 300},
                                                            {fake::ToneEvent::Sleep, 0, 200}}));
    // Beeps block as well as sleeps: 300 + 200.
    EXPECT_EQ(tones.BlockedMs(), 500u);
    tones.Clear();
    EXPECT_TRUE(tones.Events().empty());
}

}  // namespace
