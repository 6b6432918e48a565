#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "input/keyboard_fixture.h"
#include "platform/time.h"
#include "present/frame_slots.h"
#include "runner/key_script.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ScriptCase {
    const char* text;
    Bytes keys;
};

TEST(KeyScript, EscapesBecomeTheirKeys) {
    const ScriptCase cases[] = {
        {"", {}},
        {"5\\r", {'5', 13}},
        {"ab\\bc", {'a', 'b', 8, 'c'}},
        {"\\t\\e", {9, 27}},
        {"\\\\r", {'\\', 'r'}},
        {"\\x81\\x00\\xfF", {0x81, 0x00, 0xFF}},
        {"j \"x\"", {'j', ' ', '"', 'x', '"'}},
    };
    for (const ScriptCase& c : cases) {
        Bytes keys{1, 2, 3};
        std::string error;
        EXPECT_TRUE(parse_key_script(c.text, &keys, &error)) << c.text << ": " << error;
        EXPECT_EQ(keys, c.keys) << c.text;
    }
}

TEST(KeyScript, BadEscapesAreRefusedWithTheirPlace) {
    const struct {
        const char* text;
        const char* offset;
    } cases[] = {
        {"ab\\n", "offset 2"}, {"\\", "offset 0"},    {"1\\x4", "offset 1"},
        {"\\xg0", "offset 0"}, {"xx\\x", "offset 2"},
    };
    for (const auto& c : cases) {
        Bytes keys;
        std::string error;
        EXPECT_FALSE(parse_key_script(c.text, &keys, &error)) << c.text;
        EXPECT_NE(error.find(c.offset), std::string::npos) << c.text << ": " << error;
    }
}

TEST(KeyScript, QuotedBytesReadBackAsTheSameBytes) {
    EXPECT_EQ(quote_bytes(reinterpret_cast<const uint8_t*>("n"), 1), "\"n\"");
    EXPECT_EQ(quote_bytes(nullptr, 0), "\"\"");
    const Bytes awkward{'a', '"', '\\', 13, 0x81, 0};
    EXPECT_EQ(quote_bytes(awkward.data(), awkward.size()), "\"a\\x22\\\\\\r\\x81\\x00\"");

    Bytes every(256);
    for (int i = 0; i < 256; ++i) every[i] = uint8_t(i);
    const std::string quoted = quote_bytes(every.data(), every.size());
    ASSERT_EQ(quoted.front(), '"');
    ASSERT_EQ(quoted.back(), '"');
    Bytes back;
    std::string error;
    ASSERT_TRUE(parse_key_script(quoted.substr(1, quoted.size() - 2).c_str(), &back, &error))
        << error;
    EXPECT_EQ(back, every);
}

class KeyFeeding : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        reset_key_buffer();
    }

    // Runs the feeder on this thread until every key is typed and the program thread is done,
    // with a produce tick between its steps.
    static void feed_until_done(KeyFeeder* feeder, const std::atomic<bool>& done) {
        while (!done.load()) {
            feed_next_key(feeder);
            blink_ticks.fetch_add(1);
            sleep_ms(0);
        }
    }
};

// The key that answers "Press any key to continue" must not be typed while the Enter before
// it still waits: the prompt discards every waiting key first.
TEST_F(KeyFeeding, KeysTypedAheadSurviveTheDiscardBeforeTheLastPrompt) {
    std::vector<std::string> read;
    int discarded = 0;
    std::atomic<bool> done{false};
    std::thread program([&] {
        const int32_t mark = temporary_mark();
        // Gives up after about five seconds, so a lost key fails the test instead of hanging it.
        auto wait_for_key = [&] {
            for (int tries = 0; tries < 5000; ++tries) {
                RtString* key = read_key();
                if (key->length > 0) {
                    std::string text(reinterpret_cast<char*>(key->data), size_t(key->length));
                    release_temporaries(mark, 0);
                    return text;
                }
                release_temporaries(mark, 0);
                sleep_ms(1);
            }
            return std::string("(none)");
        };
        read.push_back(wait_for_key());  // the answer
        read.push_back(wait_for_key());  // Enter
        // Think a little before the prompt, then throw away whatever waits.
        sleep_ms(20);
        for (;;) {
            RtString* key = read_key();
            const bool empty = key->length == 0;
            release_temporaries(mark, 0);
            if (empty) break;
            ++discarded;
        }
        read.push_back(wait_for_key());  // any key
        done = true;
    });
    KeyFeeder feeder = make_key_feeder({'n', 13, 'x'});
    feed_until_done(&feeder, done);
    program.join();

    EXPECT_EQ(discarded, 0);
    EXPECT_EQ(read, (std::vector<std::string>{"n", "\r", "x"}));
    EXPECT_TRUE(all_keys_fed(feeder));
}

// A run that ends at once on its last key must still have produced the screen that waited for
// it: the key waits for a produce tick that began after the program's empty poll.
TEST_F(KeyFeeding, AKeyWaitsForAFrameOfTheScreenAtThePoll) {
    KeyFeeder feeder = make_key_feeder({'x'});
    EXPECT_FALSE(feed_next_key(&feeder));  // the buffer is empty: now wait for a poll
    blink_ticks.fetch_add(3);              // ticks before the poll do not count
    EXPECT_FALSE(feed_next_key(&feeder)) << "typed before the program polled";
    empty_key_reads.fetch_add(1);  // the program polls and finds nothing
    EXPECT_FALSE(feed_next_key(&feeder)) << "typed before any frame";
    blink_ticks.fetch_add(1);  // this tick may have begun before the poll
    EXPECT_FALSE(feed_next_key(&feeder)) << "typed after a tick that may predate the poll";
    blink_ticks.fetch_add(1);
    EXPECT_TRUE(feed_next_key(&feeder));
    EXPECT_EQ(key_buffer_count(), 1);
}

TEST_F(KeyFeeding, AKeyThatBuffersNothingDoesNotHoldUpTheNext) {
    // Code 0 stands for a key without a keystroke; Delete arrives as the extended key.
    std::vector<std::string> read;
    std::atomic<bool> done{false};
    std::thread program([&] {
        const int32_t mark = temporary_mark();
        for (int tries = 0; tries < 5000 && read.size() < 2; ++tries) {
            RtString* key = read_key();
            if (key->length > 0)
                read.emplace_back(reinterpret_cast<char*>(key->data), size_t(key->length));
            release_temporaries(mark, 0);
            sleep_ms(1);
        }
        done = true;
    });
    KeyFeeder feeder = make_key_feeder({0, 127, 'a'});
    feed_until_done(&feeder, done);
    program.join();
    EXPECT_EQ(read, (std::vector<std::string>{std::string("\0\x53", 2), "a"}));
}

}  // namespace
