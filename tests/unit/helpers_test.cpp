#include "util/helpers.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Helpers, ValidaString) {
    struct Case {
        const char* text;
        int limit, mandatory, mode;
        unsigned int expected;
    };
    const Case cases[] = {
        {"ABC", 5, 1, 1, 1},
        {"ABCDE", 5, 1, 1, 1},
        {"ABCDEF", 5, 1, 1, 0},
        {"", 5, 1, 1, 0},
        {"", 5, 0, 1, 1},
        {"AB", 2, 1, 2, 1},
        {"A", 2, 0, 2, 0},
        {"ABC", 2, 0, 2, 0},
        {"", 0, 0, 2, 1},
        {"", 0, 1, 2, 0},
        {nullptr, 5, 0, 1, 1},
        {nullptr, 5, 0, 2, 1},
        {nullptr, 5, 1, 1, 0},
        {"", 5, 2, 1, 1},       // only 1 makes a field mandatory
        {"A", 2, 0, 3, 1},      // only 2 asks for the exact length
        {"A", -1, 0, 1, 0},
        {"", -1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " limit " + std::to_string(c.limit) +
                     " mandatory " + std::to_string(c.mandatory) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(dwValidaString(c.text, c.limit, c.mandatory, c.mode), c.expected);
    }
}

TEST(Helpers, TenPow) {
    const struct {
        int n;
        int expected;
    } small[] = {{INT_MIN, 0}, {-3, 0}, {-1, 0}, {0, 1}, {1, 10}, {4, 10000}, {9, 1000000000},
                 // past 10^9 the value wraps modulo 2^32 (no signed overflow)
                 {10, 1410065408}, {11, 1215752192}, {31, INT_MIN}, {32, 0}, {INT_MAX, 0}};
    for (const auto& c : small) EXPECT_EQ(iTenPow(c.n), c.expected) << "n " << c.n;

    const struct {
        int n;
        int64_t expected;
    } wide[] = {{-2, 0}, {0, 1}, {10, 10000000000LL}, {18, 1000000000000000000LL},
                {19, -8446744073709551616LL}, {20, 7766279631452241920LL}, {63, INT64_MIN},
                {64, 0}, {INT_MAX, 0}};
    for (const auto& c : wide) EXPECT_EQ(iTenPow64(c.n), c.expected) << "n " << c.n;
}

TEST(Helpers, ConvertBase) {
    const std::string ones60(60, '1');
    struct Case {
        const char* name;
        const char* text;
        const char* places;
        int target;
        int64_t expected;
    };
    const Case cases[] = {
        {"zeros added", "1250", "2", 4, 125000},
        {"digits dropped", "123456", "4", 2, 1234},
        {"same places", "15", "2", 2, 15},
        {"truncates, no rounding", "987", "4", 2, 9},
        {"leading zeros", "007", "2", 2, 7},
        {"short text scaled up", "5", "2", 4, 500},
        {"drops the whole text", "12", "4", 2, 0},
        {"drops more than the text", "1", "4", 2, 0},
        {"signed", "-125", "2", 4, -12500},
        {"stops at non-digit", "12a3", "2", 2, 12},
        {"places text read as a number", "12", "1x", 2, 120},
        {"null places is 0", "12", nullptr, 1, 120},
        {"null text", nullptr, "2", 4, 0},
        {"too large saturates", ones60.c_str(), "0", 3, INT64_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(iConvertBase(c.text, c.places, c.target), c.expected) << c.name;

    // Work text limit: exactly 63 characters are converted, 64 are refused
    // rather than cut into another number.
    const std::string zeros60 = std::string(59, '0') + "7";
    EXPECT_EQ(iConvertBase(zeros60.c_str(), "0", 3), 7000);
    EXPECT_EQ(iConvertBase(zeros60.c_str(), "0", 4), 0);
    const std::string long70 = std::string(69, '0') + "7";
    EXPECT_EQ(iConvertBase(long70.c_str(), "2", 2), 0);
}

TEST(Helpers, ConvertDecimalPlaces) {
    struct Case {
        const char* name;
        const char* src;
        int size, from, to;
        int result;
        const char* dst;  // nullptr: destination untouched
    };
    const Case cases[] = {
        {"zeros added", "125", 16, 1, 2, 1, "1250"},
        {"digits dropped", "12345", 16, 4, 2, 1, "123"},
        {"same places, no room for NUL", "123", 3, 2, 2, 0, nullptr},
        {"same places, exact fit", "123", 4, 2, 2, 1, "123"},
        {"grown text, exact fit", "125", 5, 1, 2, 1, "1250"},
        {"grown text, one short", "125", 4, 1, 2, 0, nullptr},
        {"cut text fits", "12345", 4, 4, 2, 1, "123"},
        {"drops the whole text", "12", 16, 4, 2, 1, ""},
        {"drops more than the text", "1", 16, 4, 2, 1, ""},
        {"null source is empty", nullptr, 16, 0, 0, 1, ""},
        {"zero size", "", 0, 0, 0, 0, nullptr},
        {"negative size", "1", -4, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[32];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(iConvertDecimalPlaces(c.src, buf, c.size, c.from, c.to), c.result);
        int written = 0;
        if (c.dst == nullptr) {
            EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '#'));
        } else {
            EXPECT_STREQ(buf, c.dst);
            written = int(strlen(c.dst)) + 1;
        }
        // Nothing is written past the terminator, nor past size.
        for (int i = written; i < int(sizeof buf); ++i) ASSERT_EQ(buf[i], '#') << "byte " << i;
    }
}

TEST(Helpers, DigitFilter) {
    for (int c = -1; c < 256; ++c) EXPECT_EQ(isdigit_utils(c), c >= '0' && c <= '9' ? 1 : 0) << c;

    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"R$ 1.234,56", "123456"}, {"", ""}, {"abc", ""}, {"0a1b2", "012"},
                 {"\xE7" "9\xFF" "8", "98"}, {"42", "42"}};
    for (const auto& c : cases) {
        char buf[32];
        ASSERT_LT(strlen(c.in), sizeof buf);
        memcpy(buf, c.in, strlen(c.in) + 1);
        vTrimNonNum(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    vTrimNonNum(nullptr);
}

TEST(Helpers, TrimFormatNum) {
    const std::string in256 = std::string(254, '1') + ",5";  // 256 characters, 255 digits
    const std::string pad252(252, ' ');
    struct Case {
        const char* name;
        std::string in;
        int target;
        size_t cap;
        std::string out;
    };
    const Case cases[] = {
        {"comma decimals", "1,65", 2, 256, "165"},
        {"one decimal to four", "1,6", 4, 256, "16000"},
        {"no separator is two decimals", "18", 2, 256, "18"},
        {"truncates, no rounding", "0,125", 2, 256, "012"},
        {"first separator counts", "1.234,56", 2, 256, "12"},
        {"trailing separator is two decimals", "10.", 2, 256, "10"},
        {"point decimals with symbol", "R$ 3.5", 2, 256, "350"},
        {"more dropped than there is", "5", 0, 256, ""},
        {"256 characters in, 255 digits out", in256, 1, 300, std::string(254, '1') + "5"},
        {"result needs 257 bytes", in256, 2, 300, ""},
        {"256 characters accepted", pad252 + "12,3", 2, 300, "1230"},
        // Cut to 256 characters it would read "12,": refused instead.
        {"longer than 256 characters", pad252 + " 12,3", 2, 300, ""},
        {"does not fit the caller's buffer", "1,6", 4, 5, ""},
        {"fits the caller's buffer exactly", "1,6", 4, 6, "16000"},
        {"empty", "", 2, 256, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> buf(std::max(c.cap, c.in.size() + 1) + 8, '#');
        memcpy(buf.data(), c.in.c_str(), c.in.size() + 1);
        vTrimFormatNum(buf.data(), c.target, c.cap);
        EXPECT_EQ(std::string(buf.data()), c.out);
        if (c.out.size() > c.in.size()) {
            // A grown result stays inside cap.
            for (size_t i = c.cap; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << "byte " << i;
        }
    }
    vTrimFormatNum(nullptr, 2);
}

TEST(Helpers, StrToHex) {
    const unsigned char digest[20] = {0xDA, 0x39, 0xA3, 0xEE, 0x5E, 0x6B, 0x4B, 0x0D, 0x32, 0x55,
                                      0xBF, 0xEF, 0x95, 0x60, 0x18, 0x90, 0xAF, 0xD8, 0x07, 0x09};
    const unsigned char two[] = {0x0A, 0xFF};
    struct Case {
        const unsigned char* bytes;
        int n;
        const char* expected;
    };
    const Case cases[] = {
        {two, 2, "0AFF"},
        {digest, 20, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {two, 0, "keep"},
        {two, -1, "keep"},
        {nullptr, 2, "keep"},
    };
    for (const Case& c : cases) {
        char out[48];
        memset(out, '#', sizeof out);
        memcpy(out, "keep", 5);
        EXPECT_EQ(STR_TO_HEX(c.bytes, c.n, out), 1);
        EXPECT_STREQ(out, c.expected);
        for (size_t i = strlen(c.expected) + 1; i < sizeof out; ++i) ASSERT_EQ(out[i], '#') << i;
    }
}

TEST(Helpers, StrtokExFields) {
    struct Case {
        const char* line;
        char delimiter;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a;b;;c", ';', {"a", "b", ""}},
        {"abc", ';', {}},
        {"", ';', {}},
        {";", ';', {""}},
        {"a|b|", '|', {"a", "b"}},
        {";;x;", ';', {"", "", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        std::vector<std::string> got;
        for (char* f = strtokEx(&line[0], c.delimiter); f != nullptr; f = strtokEx(nullptr, c.delimiter))
            got.push_back(f);
        EXPECT_EQ(got, c.fields);
        EXPECT_EQ(strtokEx(nullptr, c.delimiter), nullptr);  // stays at the end
    }
}

std::atomic<int> g_signals{0};
void CountSignal(int) { g_signals.fetch_add(1); }

TEST(Helpers, SleepResumesAfterSignals) {
    struct sigaction sa = {}, old = {};
    sa.sa_handler = CountSignal;  // no SA_RESTART: nanosleep returns EINTR
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    g_signals = 0;

    std::atomic<bool> done{false};
    pthread_t sleeper = pthread_self();
    std::thread poker([&] {
        while (!done) {
            pthread_kill(sleeper, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    long long t0 = MonotonicMs();
    vSleep(60);
    long long elapsed = MonotonicMs() - t0;
    done = true;
    poker.join();
    sigaction(SIGUSR1, &old, nullptr);

    EXPECT_GT(g_signals.load(), 0);
    EXPECT_GE(elapsed, 59);  // clock resolution: ms truncation at both ends

    long long t1 = MonotonicMs();
    vSleep(0);
    vSleep(-100);
    EXPECT_GE(MonotonicMs(), t1);
    EXPECT_LT(MonotonicMs() - t1, 50);
}

}  // namespace
