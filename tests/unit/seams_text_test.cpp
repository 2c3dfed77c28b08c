/*
 * Checks that AppendData replaces markup and control bytes within the buffer's capacity, and that
 * the clock and random generator can be swapped and restored. The replacements are shared by the
 * whole process, so ResetSeams must follow them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "util/seams.h"
#include "util/text.h"

namespace {

TEST(AppendData, NeutralisesMarkupAndControlBytes) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text passes", "Caf\xE9 & P\xE3o", "Caf\xE9 & P\xE3o"},
        {"a tag cannot open", "<gui></gui>", "\x8Bgui>\x8B/gui>"},
        {"ESC, GS and DEL become blanks", "a\x1B" "i\x1D" "V\x7F", "a i V "},
        {"LF, CR and TAB stay", "a\nb\rc\td", "a\nb\rc\td"},
    };
    for (const Case& c : cases) {
        char buf[64] = "X:";
        EXPECT_TRUE(orvan::AppendData(buf, sizeof buf, c.in.c_str())) << c.name;
        EXPECT_EQ("X:" + c.out, buf) << c.name;
    }
}

TEST(AppendData, CutsAtCapacityAndReportsIt) {
    // Two letters, three replaced bytes and the NUL fill all six; the fourth '<' is dropped, hence
    // false.
    char buf[6] = "ab";
    EXPECT_FALSE(orvan::AppendData(buf, sizeof buf, "<<<<"));
    EXPECT_STREQ("ab\x8B\x8B\x8B", buf);
    // Null adds nothing, so it succeeds even on the full buffer.
    EXPECT_TRUE(orvan::AppendData(buf, sizeof buf, nullptr));
}

TEST(Seams, TestsReplaceTheClockAndGeneratorAndPutThemBack) {
    orvan::SeamsForTests().wallClock = [] { return time_t{1234}; };
    orvan::SeamsForTests().random = [] { return uint64_t{41}; };
    EXPECT_EQ(1234, orvan::WallClock());
    EXPECT_EQ(41u, orvan::RandomBelow(100));
    orvan::ResetSeams();
    EXPECT_NE(1234, orvan::WallClock());
    // Among 100000000 values, four repeats in 64 draws are practically impossible.
    std::set<uint64_t> seen;
    for (int i = 0; i < 64; ++i) seen.insert(orvan::RandomBelow(100000000));
    EXPECT_GT(seen.size(), 60u);  // drawn, not fixed
    EXPECT_EQ(0u, orvan::RandomBelow(0));
}

}  // namespace
