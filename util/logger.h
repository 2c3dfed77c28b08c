// Daily trace writer: one file per day of the month in the configured folder,
// hex dumps of byte blocks, older days archived into zip files.
#pragma once

#include <ctime>

class Logger {
public:
    Logger();

    // Sets the folder ("/" appended when missing) and archives the other days.
    void SetPath(const char* folder);
    // Writes one line with the time of day in front. Level 0 writes nothing.
    void LogLine(const char* text, unsigned char level);
    // Writes a title and a hex dump of the bytes as one entry (split when large).
    void LogData(const char* title, const unsigned char* data, int length, unsigned char level);

    // Clock used for the time stamps and the day rotation; tests replace it.
    using ClockFn = time_t (*)();
    static void SetClock(ClockFn fn);  // nullptr restores time()

    const char* Folder() const { return m_szFolder; }

private:
    void SetStem();
    void CompactOtherDays();
    bool CompressDay(int day) const;

    char m_szStem[25];
    char m_szFolder[1031];
    int m_iDay;
    bool m_bErase;
};
