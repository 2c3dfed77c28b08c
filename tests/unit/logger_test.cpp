/*
 * Runs Logger against a new folder under /tmp for each test, with a settable clock in place of the
 * real one, and compares the files it leaves behind byte for byte. A test normally calls SetPath
 * first, then LogLine or LogData, and moves g_now to bring about a day change. Level 1 goes to the
 * text file of the day, levels 2 and 3 to temp.txt, and level 0 nowhere. Day files of other days
 * are packed into zip archives, which are read back with the unzip program.
 */
#include "util/logger.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::Capture;

namespace {

// The time Logger sees through FakeClock. It stands still until a test sets it, so stamps can be
// compared exactly.
time_t g_now = 0;
time_t FakeClock() { return g_now; }

// Local time, so the expected stamps do not depend on the time zone.
time_t At(int day, int hour = 10, int min = 20, int sec = 30) {
    struct tm tm = {};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;  // March
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    // Lets mktime work out whether daylight saving time applies; a fixed value could shift the
    // hour in some time zones.
    tm.tm_isdst = -1;
    return mktime(&tm);
}




// A dump slot takes three columns, two hex digits and a blank. A row of five bytes lacks 11 slots
// and so needs 33 blanks before its text column.
std::string Blanks(size_t groups) { return std::string(groups * 3, ' '); }

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be a writable array, because mkdtemp replaces the X's in place with the name it
        // created.
        char tmpl[] = "/tmp/logger_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        folder = dir.string() + "/";
        // Set before any SetPath call, since SetPath already uses the current day to decide which
        // files to archive.
        g_now = At(5);
        Logger::SetClock(FakeClock);
    }
    void TearDown() override {
        // The clock is set for the class, not for one object, so it would outlast this test if it
        // were not put back.
        Logger::SetClock(nullptr);
        std::error_code ec;
        // The form with an error code does not throw, so a failed clean-up cannot break the test
        // run.
        fs::remove_all(dir, ec);
    }

    // A set has a fixed order, whereas directory_iterator promises none. Subfolders are listed by
    // name but not entered.
    std::set<std::string> Listing(const fs::path& where) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(where)) names.insert(e.path().filename().string());
        return names;
    }
    // With -Z1 unzip prints one entry name per line. Its error output is joined in, so a damaged
    // or missing archive shows up in the failed comparison.
    std::string ZipNames(const std::string& name) const {
        return Capture("unzip -Z1 '" + (dir / name).string() + "' 2>&1");
    }
    // With -p the entry goes to standard output without any header, so the result can be compared
    // directly with the logged text.
    std::string ZipContent(const std::string& archive, const std::string& entry) const {
        return Capture("unzip -p '" + (dir / archive).string() + "' '" + entry + "' 2>&1");
    }

    fs::path dir;
    std::string folder;
    Logger log;
};

// ---- dump layout -----------------------------------------------------------

struct DumpCase {
    const char* name;
    const char* title;
    std::vector<unsigned char> bytes;
    std::string expected;  // the entry as handed to the file, without time and final feed
};

// Consecutive bytes make a lost or shifted one easy to see: Seq(0x41, 17) runs from 'A' to 'Q'.
std::vector<unsigned char> Seq(unsigned char first, size_t n) {
    std::vector<unsigned char> v;
    for (size_t i = 0; i < n; ++i) v.push_back(static_cast<unsigned char>(first + i));
    return v;
}

// A row is a tab, a decimal offset of at least three digits, up to 16 hex slots and the same bytes
// as text, with a dot for anything outside 0x20 to 0x7E. Exactly 32 bytes still produce a bare
// "032:" row, while 16 do not produce "016:". An LLI title with more than eight bytes puts an
// extra 02 in front, which takes a slot: 16 bytes become 17 entries and the last one, 50, moves to
// a second row.
std::vector<DumpCase> DumpCases() {
    std::vector<unsigned char> nine = Seq(0x61, 9);  // a..i
    std::vector<unsigned char> sixteen = Seq(0x41, 16);
    std::vector<DumpCase> cases = {
        {"FiveBytes", "LLO", {0x41, 0x42, 0x00, 0x43, 0x44},
         "LLO\n\t000: 41 42 00 43 44 " + Blanks(11) + " AB.CD"},
        {"SixteenBytesFillOneLine", "LLO", sixteen,
         "LLO\n\t000: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP"},
        {"SeventeenBytes", "LLO", Seq(0x41, 17),
         "LLO\n\t000: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\n"
         "\t016: 51 " + Blanks(15) + " Q"},
        {"ThirtyTwoBytesEndWithFurtherOffset", "LLO", Seq(0x41, 32),
         "LLO\n\t000: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\n"
         "\t016: 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F 60  QRSTUVWXYZ[\\]^_`\n"
         "\t032:  "},
        {"PrintableBounds", "LLO", {0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF, 0x0A},
         "LLO\n\t000: 1F 20 7E 7F 80 FF 0A " + Blanks(9) + " . ~...."},
        {"ReceiveOfNineGetsExtraEntry", "LLI SOCKET", nine,
         "LLI SOCKET\n\t000: 02 61 62 63 64 65 66 67 68 69 " + Blanks(6) + " .abcdefghi"},
        {"ReceiveOfEightHasNoExtraEntry", "LLI", Seq(0x61, 8),
         "LLI\n\t000: 61 62 63 64 65 66 67 68 " + Blanks(8) + " abcdefgh"},
        {"ExtraEntryCountsInFirstLine", "LLI", sixteen,
         "LLI\n\t000: 02 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F  .ABCDEFGHIJKLMNO\n"
         "\t016: 50 " + Blanks(15) + " P"},
        {"SendTitleWithoutLliHasNoExtra", "LLO SOCKET", nine,
         "LLO SOCKET\n\t000: 61 62 63 64 65 66 67 68 69 " + Blanks(7) + " abcdefghi"},
    };
    return cases;
}

TEST_F(LoggerTest, DumpLayoutsByteForByte) {
    log.SetPath(folder.c_str());
    for (const DumpCase& c : DumpCases()) {
        SCOPED_TRACE(c.name);
        // Entries are appended, so the file of the previous case has to go before the next one is
        // written.
        fs::remove(dir / "temp.txt");
        log.LogData(c.title, c.bytes.data(), static_cast<int>(c.bytes.size()), 2);
        // The time goes in front of the title line only; temp.txt never gets a creation line.
        EXPECT_EQ(ReadFile(dir / "temp.txt"), "10:20:30  " + c.expected + "\n");
    }
}

// Parses every dump line of a file back into its entries, checking the layout on the way.
struct ParsedDump {
    int entriesLogged = 0;     // title lines seen
    size_t longestEntry = 0;   // characters of the longest entry, time included
    std::vector<std::string> slots;  // hex text of every entry, in order
    bool offsetsCarryOn = true;
    std::vector<size_t> firstOffsets;  // offset of the first line of each entry
};

// titleLine must be the whole line including the time, since it is how a new entry is recognised.
// Slots are collected across entries, so their count is the offset the next row should show.
ParsedDump ParseDump(const std::string& file, const std::string& titleLine) {
    ParsedDump r;
    size_t entryStart = 0;
    std::istringstream in(file);
    std::string line;
    size_t pos = 0;
    bool firstOfEntry = false;
    while (std::getline(in, line)) {
        size_t lineStart = pos;
        pos += line.size() + 1;
        if (line == titleLine) {
            // An entry's length is known once the next title appears; the 1 taken off is the line
            // feed that ends it. The last entry has no successor and is measured after the loop.
            if (r.entriesLogged > 0) r.longestEntry = std::max(r.longestEntry, lineStart - entryStart - 1);
            entryStart = lineStart;
            ++r.entriesLogged;
            firstOfEntry = true;
            continue;
        }
        if (line.empty() || line[0] != '\t') {
            r.offsetsCarryOn = false;
            continue;
        }
        // The first ": " always follows the offset, even if the text column contains another.
        // Searching for it allows offsets of more than three digits, such as 50000.
        size_t colon = line.find(": ");
        size_t offset = std::stoul(line.substr(1, colon - 1));
        // A lost or repeated row makes the offset differ from the slot count. The multiple of 16
        // also requires that an entry is split between full rows, never inside one.
        if (offset != r.slots.size() || offset % 16 != 0) r.offsetsCarryOn = false;
        if (firstOfEntry) r.firstOffsets.push_back(offset);
        firstOfEntry = false;
        // A full row ends by count, before the text column could be mistaken for hex; a short row
        // ends at its first blank slot.
        for (size_t i = colon + 2; i + 3 <= line.size() && r.slots.size() < offset + 16; i += 3) {
            std::string slot = line.substr(i, 3);
            if (slot == "   " || slot[2] != ' ' || slot[0] == ' ') break;
            r.slots.push_back(slot.substr(0, 2));
        }
    }
    r.longestEntry = std::max(r.longestEntry, pos - entryStart - 1);
    return r;
}

TEST_F(LoggerTest, LargeDumpIsSplitWithOffsetsCarryingOn) {
    log.SetPath(folder.c_str());
    const int n = 50000;
    std::vector<unsigned char> data(n);
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats, and
    // neighbouring rows differ, so swapped or missing rows are noticed.
    for (int i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
    log.LogData("LLI", data.data(), n, 2);

    std::string file = ReadFile(dir / "temp.txt");
    ParsedDump d = ParseDump(file, "10:20:30  LLI");
    EXPECT_GE(d.entriesLogged, 2);
    EXPECT_TRUE(d.offsetsCarryOn);
    // The 10 stands for "10:20:30  " in front of the title; the entry itself may have up to
    // 102,399 characters.
    EXPECT_LE(d.longestEntry, 10u + 102399u);
    ASSERT_EQ(d.firstOffsets.size(), static_cast<size_t>(d.entriesLogged));
    EXPECT_EQ(d.firstOffsets[0], 0u);
    EXPECT_GT(d.firstOffsets[1], 0u);

    // Nothing lost: the extra entry once, then every byte in order.
    ASSERT_EQ(d.slots.size(), static_cast<size_t>(n) + 1);
    EXPECT_EQ(d.slots[0], "02");
    char hex[3];
    for (int i = 0; i < n; ++i) {
        snprintf(hex, sizeof hex, "%02X", data[i]);
        if (d.slots[i + 1] != hex) {
            ADD_FAILURE() << "entry " << i + 1 << " is " << d.slots[i + 1] << ", want " << hex;
            // One wrong slot usually means that the rest are shifted, so a single report is
            // enough.
            break;
        }
    }
    // Exactly one "02" that is not data: the second entry starts with a data byte.
    size_t second = d.firstOffsets[1];
    snprintf(hex, sizeof hex, "%02X", data[second - 1]);
    EXPECT_EQ(d.slots[second], hex);
}

// ---- lines and files -------------------------------------------------------

TEST_F(LoggerTest, DayFileStartsWithCreationLineAndTempNever) {
    // A folder named temp must not stop the creation line of the day file.
    fs::path sub = dir / "var" / "temp";
    fs::create_directories(sub);
    log.SetPath((sub.string() + "/").c_str());

    // The first line of level 1 creates ovlog_05.txt and with it the creation line.
    log.LogLine("primeira", 1);
    // Later on the same day: the stamp changes, but the same file goes on without a second
    // creation line.
    g_now = At(5, 23, 59, 58);
    log.LogLine("100% %s %n", 1);  // caller text is never a format
    log.LogLine("outro nivel", 2);
    log.LogLine("mais", 3);

    EXPECT_EQ(ReadFile(sub / "ovlog_05.txt"),
              "Arquivo criado em 05/03/2024 \n"
              "10:20:30  primeira\n"
              "23:59:58  100% %s %n\n");
    EXPECT_EQ(ReadFile(sub / "temp.txt"), "23:59:58  outro nivel\n23:59:58  mais\n");
}

TEST_F(LoggerTest, ExistingDayFileIsAppendedWithoutCreationLine) {
    WriteFile(dir / "ovlog_05.txt", "antes\n");
    log.SetPath(folder.c_str());
    EXPECT_EQ(log.Folder(), folder);
    log.LogLine("depois", 1);
    EXPECT_EQ(ReadFile(dir / "ovlog_05.txt"), "antes\n10:20:30  depois\n");
}

// ovlog_03.txt is written after SetPath, which would otherwise have archived it at once. It serves
// as a marker: it stays a text file as long as the day change has not been acted on.
TEST_F(LoggerTest, LevelZeroTouchesNothingEvenAcrossADayChange) {
    g_now = At(4);
    log.SetPath(folder.c_str());
    WriteFile(dir / "ovlog_03.txt", "tres\n");
    std::set<std::string> before = Listing(dir);

    g_now = At(5);
    log.LogLine("nada", 0);
    unsigned char bytes[20] = {};
    log.LogData("LLI", bytes, sizeof bytes, 0);
    EXPECT_EQ(Listing(dir), before);

    // The pending day change is seen by the next line of any non-zero level.
    log.LogLine("algo", 2);
    // The level 2 line goes to temp.txt, so the archive appears although no ovlog_05.txt is
    // started.
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"ovlog_03.zip", "temp.txt"}));
}

// ---- SetPath and the probe -------------------------------------------------

TEST_F(LoggerTest, SetPathAppendsSlashOnlyWhenMissing) {
    fs::create_directories(dir / "logs");
    const std::string plain = dir.string() + "/logs";
    const std::string cases[][2] = {
        {plain, plain + "/"},
        {plain + "/", plain + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        log.SetPath(c[0].c_str());
        EXPECT_EQ(log.Folder(), c[1]);
        log.LogLine("x", 1);
        EXPECT_TRUE(fs::exists(dir / "logs" / "ovlog_05.txt"));
    }
    // The probe leaves no file behind in a folder that had none.
    fs::create_directories(dir / "empty");
    // SetPath has to try writing to learn whether the folder is usable; the listing must be empty
    // again afterwards.
    log.SetPath((dir / "empty").c_str());
    EXPECT_EQ(log.Folder(), (dir / "empty").string() + "/");
    EXPECT_TRUE(Listing(dir / "empty").empty());
}

TEST_F(LoggerTest, ProbeTurnsLoggingOffForAFolderThatCannotBeWritten) {
    WriteFile(dir / "plainfile", "x");
    const std::string bad[] = {
        (dir / "missing").string(),
        (dir / "missing" / "deeper/").string(),
        (dir / "plainfile").string(),
    };
    for (const std::string& b : bad) {
        SCOPED_TRACE(b);
        // Going back to a good folder first proves that each bad one switches logging off by
        // itself, not that it was still off from the round before.
        log.SetPath(folder.c_str());
        ASSERT_EQ(log.Folder(), folder);
        log.SetPath(b.c_str());
        EXPECT_STREQ(log.Folder(), "");
        log.LogLine("perdida", 1);
        log.LogLine("perdida", 2);
    }
    // The lost lines must not end up in the folder that was set before either.
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"plainfile"}));
}

TEST_F(LoggerTest, FolderTextLongerThanTheFieldIsRefusedNotCut) {
    // Two existing folders whose names are 1,029 and 1,030 characters long.
    std::string base = dir.string();
    while (base.size() + 201 < 1029 - 10) base += "/" + std::string(200, 'd');
    // The loop adds pieces of 201 characters, as file systems limit a single name (commonly to
    // 255), and stops below 1,019. That leaves this last name between 10 and 210 characters.
    std::string fits = base + "/" + std::string(1029 - base.size() - 1, 'f');
    std::string tooLong = fits + "g";
    ASSERT_EQ(fits.size(), 1029u);
    fs::create_directories(fits);
    fs::create_directories(tooLong);
    WriteFile(fs::path(tooLong) / "ovlog_03.txt", "tres\n");

    // The limit applies to the text with its slash: 1,030 characters are kept, 1,031 refused. So
    // tooLong, itself 1,030 long, is refused because the slash would still have to be added. Both
    // folders exist, which leaves length as the only reason.
    struct {
        std::string in;
        std::string folder;
    } cases[] = {
        {fits, fits + "/"},
        {fits + "/", fits + "/"},
        {tooLong, ""},
        {tooLong + "/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.size());
        log.SetPath(folder.c_str());
        log.SetPath(c.in.c_str());
        EXPECT_EQ(log.Folder(), c.folder);
    }
    // Nothing was compressed, created or removed in the refused folder.
    EXPECT_EQ(Listing(tooLong), (std::set<std::string>{"ovlog_03.txt"}));
}

TEST_F(LoggerTest, EmptyOrNullFolderTurnsLoggingOffAndTouchesNothing) {
    log.SetPath(folder.c_str());
    // Written after SetPath, so it is still text here and would turn into a zip if either call
    // below compressed anything.
    WriteFile(dir / "ovlog_03.txt", "tres\n");
    const char* empties[] = {"", nullptr};
    for (const char* e : empties) {
        log.SetPath(e);
        EXPECT_STREQ(log.Folder(), "");
        g_now = At(6);  // a day change while off compresses nothing either
        log.LogLine("perdida", 1);
        log.LogData("LLO", reinterpret_cast<const unsigned char*>("abc"), 3, 2);
    }
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"ovlog_03.txt"}));
}

// ---- day change and archives -----------------------------------------------

TEST_F(LoggerTest, DayChangeArchivesTheOtherDaysAndRemovesTheirText) {
    g_now = At(4);
    log.SetPath(folder.c_str());
    // Put in place after SetPath, so that it waits for the day change instead of being archived
    // right away.
    WriteFile(dir / "ovlog_03.txt", "linhas do dia 3\n");
    log.LogLine("dia 4", 1);
    WriteFile(dir / "temp.txt", "fica\n");
    // Same day: nothing is archived yet.
    log.LogLine("ainda dia 4", 1);
    EXPECT_TRUE(fs::exists(dir / "ovlog_03.txt"));

    g_now = At(5, 0, 0, 1);
    // This one call first archives days 3 and 4, then starts the file of day 5 with its creation
    // line. temp.txt belongs to no day and stays as it is.
    log.LogLine("dia 5", 1);

    EXPECT_EQ(Listing(dir), (std::set<std::string>{"ovlog_03.zip", "ovlog_04.zip", "ovlog_05.txt",
                                                   "temp.txt"}));
    EXPECT_EQ(ZipNames("ovlog_03.zip"), "ovlog_03.txt\n");
    EXPECT_EQ(ZipNames("ovlog_04.zip"), "ovlog_04.txt\n");
    EXPECT_EQ(ZipContent("ovlog_03.zip", "ovlog_03.txt"), "linhas do dia 3\n");
    EXPECT_EQ(ZipContent("ovlog_04.zip", "ovlog_04.txt"),
              "Arquivo criado em 04/03/2024 \n10:20:30  dia 4\n10:20:30  ainda dia 4\n");
    EXPECT_EQ(ReadFile(dir / "ovlog_05.txt"), "Arquivo criado em 05/03/2024 \n00:00:01  dia 5\n");
    EXPECT_EQ(ReadFile(dir / "temp.txt"), "fica\n");
}

// Only the day number in the name is compared with today, so 31 is archived just like 01, although
// it is the higher number.
TEST_F(LoggerTest, SetPathArchivesOtherDaysButKeepsToday) {
    WriteFile(dir / "ovlog_01.txt", "um\n");
    WriteFile(dir / "ovlog_31.txt", "trinta e um\n");
    WriteFile(dir / "ovlog_05.txt", "hoje\n");
    log.SetPath(folder.c_str());
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"ovlog_01.zip", "ovlog_31.zip", "ovlog_05.txt"}));
    EXPECT_EQ(ZipContent("ovlog_31.zip", "ovlog_31.txt"), "trinta e um\n");
    EXPECT_EQ(ReadFile(dir / "ovlog_05.txt"), "hoje\n");
}

TEST_F(LoggerTest, ArchiveKeepsOnlyTheLatestFileOfItsDay) {
    WriteFile(dir / "ovlog_03.txt", "marco antigo\n");
    log.SetPath(folder.c_str());
    ASSERT_EQ(ZipContent("ovlog_03.zip", "ovlog_03.txt"), "marco antigo\n");

    // Day numbers come round again each month. The new text must replace the entry in the existing
    // archive, not be added next to it or appended to the old text.
    WriteFile(dir / "ovlog_03.txt", "abril novo\n");
    g_now = At(6);
    log.LogLine("x", 1);
    EXPECT_EQ(ZipNames("ovlog_03.zip"), "ovlog_03.txt\n");
    EXPECT_EQ(ZipContent("ovlog_03.zip", "ovlog_03.txt"), "abril novo\n");
    EXPECT_FALSE(fs::exists(dir / "ovlog_03.txt"));
}

TEST_F(LoggerTest, FailedCompressionKeepsTheTextFile) {
    // Two ways to fail: a folder occupies the archive's name for day 3, and for day 7 the existing
    // file is not a zip. Day 4 has no obstacle and must still be archived.
    fs::create_directory(dir / "ovlog_03.zip");  // the archive cannot be written
    WriteFile(dir / "ovlog_07.zip", "not a zip archive at all");
    WriteFile(dir / "ovlog_03.txt", "tres\n");
    WriteFile(dir / "ovlog_07.txt", "sete\n");
    WriteFile(dir / "ovlog_04.txt", "quatro\n");
    log.SetPath(folder.c_str());

    EXPECT_EQ(ReadFile(dir / "ovlog_03.txt"), "tres\n");
    EXPECT_EQ(ReadFile(dir / "ovlog_07.txt"), "sete\n");
    // The unreadable archive is not overwritten either, so neither the text nor the old file is
    // lost.
    EXPECT_EQ(ReadFile(dir / "ovlog_07.zip"), "not a zip archive at all");
    // A failing day does not stop the others.
    EXPECT_FALSE(fs::exists(dir / "ovlog_04.txt"));
    EXPECT_EQ(ZipContent("ovlog_04.zip", "ovlog_04.txt"), "quatro\n");
    // A failed compression does not turn logging off, unlike a folder that cannot be written.
    EXPECT_EQ(log.Folder(), folder);
}

}  // namespace
