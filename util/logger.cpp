#include "util/logger.h"

#include "util/text.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/uio.h>
#include <unistd.h>

namespace {

using orvan::AppendField;
using orvan::CopyField;
using orvan::FormatText;

// Largest text handed to LogLine for one dump entry, terminator included.
constexpr size_t kEntryCap = 102400;
// Titles are short literals; a runaway one is cut so that dump lines still fit.
constexpr size_t kTitleMax = 4096;
// Folder (at most 1,030 chars), "//", a 24-char name and an extension.
constexpr size_t kPathCap = 1031 + 2 + 25 + 8;

const char kHex[] = "0123456789ABCDEF";

Logger::ClockFn g_clock = nullptr;

struct tm LocalNow() {
    time_t now = g_clock != nullptr ? g_clock() : time(nullptr);
    struct tm tm;
    if (localtime_r(&now, &tm) == nullptr) memset(&tm, 0, sizeof tm);
    return tm;
}

// Writes the whole vector, resuming after short writes.
void WriteAll(int fd, struct iovec* iov, int count) {
    while (count > 0) {
        ssize_t n = writev(fd, iov, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        while (count > 0 && static_cast<size_t>(n) >= iov->iov_len) {
            n -= static_cast<ssize_t>(iov->iov_len);
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + n;
            iov->iov_len -= static_cast<size_t>(n);
        }
    }
}

// "HH:MM:SS  " (10 chars) of the local time.
void PutTime(char* p, const struct tm& tm) {
    const int parts[3] = {tm.tm_hour, tm.tm_min, tm.tm_sec};
    for (int i = 0; i < 3; ++i) {
        int v = parts[i] < 0 ? 0 : parts[i] % 100;
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
        *p++ = i < 2 ? ':' : ' ';
    }
    *p = ' ';
}

size_t DecimalDigits(unsigned long v) {
    size_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// "%3.3ld: " without going through printf.
char* PutOffset(char* p, unsigned long offset) {
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + offset % 10);
        offset /= 10;
    } while (offset != 0);
    while (n < 3) digits[n++] = '0';
    while (n > 0) *p++ = digits[--n];
    *p++ = ':';
    *p++ = ' ';
    return p;
}

}  // namespace

Logger::Logger() : m_szStem{}, m_szFolder{}, m_iDay(0), m_bErase(true) {}

void Logger::SetClock(ClockFn fn) { g_clock = fn; }

void Logger::SetStem() { FormatText(m_szStem, sizeof m_szStem, "ovlog_%02d", m_iDay); }

void Logger::SetPath(const char* folder) {
    // No folder means no logging; never fall back to the root folder.
    if (folder == nullptr || folder[0] == '\0') {
        m_szFolder[0] = '\0';
        return;
    }
    size_t len = strnlen(folder, sizeof m_szFolder);
    bool slash = folder[len - 1] == '/';
    if (len + (slash ? 0 : 1) + 1 > sizeof m_szFolder) {  // a cut folder would log elsewhere
        m_szFolder[0] = '\0';
        return;
    }

    m_iDay = LocalNow().tm_mday;
    CopyField(m_szFolder, folder);
    if (!slash) AppendField(m_szFolder, "/");
    CompactOtherDays();
    SetStem();

    // Probe: today's file may already exist; otherwise the folder must let us create one.
    char path[kPathCap];
    FormatText(path, sizeof path, "%s//%s.txt", m_szFolder, m_szStem);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
        FormatText(path, sizeof path, "%s%s.txt", m_szFolder, m_szStem);
        unlink(path);
    } else if (errno != EEXIST) {
        m_szFolder[0] = '\0';
    }
}

bool Logger::CompressDay(int day) const {
    char text[kPathCap];
    char archive[kPathCap];
    char entry[32];
    if (!FormatText(text, sizeof text, "%sovlog_%02d.txt", m_szFolder, day) ||
        !FormatText(archive, sizeof archive, "%sovlog_%02d.zip", m_szFolder, day) ||
        !FormatText(entry, sizeof entry, "ovlog_%02d.txt", day))
        return false;

    // Opened here so the descriptor is close-on-exec and a missing day costs one call.
    int fd = open(text, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    FILE* fp = fdopen(fd, "rb");
    if (fp == nullptr) {
        close(fd);
        return false;
    }
    int err = 0;
    zip_t* za = zip_open(archive, ZIP_CREATE, &err);
    if (za == nullptr) {
        fclose(fp);
        return false;
    }
    zip_source_t* src = zip_source_filep(za, fp, 0, -1);
    if (src == nullptr) {
        fclose(fp);
        zip_discard(za);
        return false;
    }
    if (zip_file_add(za, entry, src, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(src);  // closes fp
        zip_discard(za);
        return false;
    }
    if (zip_close(za) != 0) {  // e.g. disk full: the old archive is left as it was
        zip_discard(za);
        return false;
    }
    return true;
}

void Logger::CompactOtherDays() {
    char path[kPathCap];
    for (int d = 1; d <= 31; ++d) {
        if (d == m_iDay) continue;
        // The text is removed only once it is safely in the archive.
        if (CompressDay(d) && m_bErase &&
            FormatText(path, sizeof path, "%sovlog_%02d.txt", m_szFolder, d))
            unlink(path);
    }
}

void Logger::LogLine(const char* text, unsigned char level) {
    if (level == 0 || m_szFolder[0] == '\0') return;
    if (text == nullptr) text = "";

    struct tm tm = LocalNow();
    if (tm.tm_mday != m_iDay) {
        m_iDay = tm.tm_mday;
        CompactOtherDays();
        SetStem();
    }

    char path[kPathCap];
    if (!FormatText(path, sizeof path, "%s//%s.txt", m_szFolder, level == 1 ? m_szStem : "temp"))
        return;
    // O_EXCL tells us reliably whether this call created the file.
    bool created = true;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0) return;

    char head[64];
    int used = 0;
    if (created && level == 1)
        used = snprintf(head, sizeof head, "Arquivo criado em %2.2d/%2.2d/%4.4d \n", tm.tm_mday,
                        tm.tm_mon + 1, tm.tm_year + 1900);
    if (used < 0) used = 0;
    if (static_cast<size_t>(used) > sizeof head - 11) used = 0;
    PutTime(head + used, tm);
    used += 10;

    char feed[] = "\n";
    struct iovec iov[3];
    iov[0].iov_base = head;
    iov[0].iov_len = static_cast<size_t>(used);
    iov[1].iov_base = const_cast<char*>(text);
    iov[1].iov_len = strlen(text);
    iov[2].iov_base = feed;
    iov[2].iov_len = 1;
    WriteAll(fd, iov, 3);
    close(fd);
}

void Logger::LogData(const char* title, const unsigned char* data, int length,
                     unsigned char level) {
    if (level == 0 || m_szFolder[0] == '\0') return;
    if (title == nullptr) title = "";
    if (data == nullptr || length < 0) length = 0;

    const size_t titleLen = strnlen(title, kTitleMax);
    const bool extra = strstr(title, "LLI") != nullptr && length > 8;
    const unsigned long total = static_cast<unsigned long>(length) + (extra ? 1 : 0);

    // Every line, the last one included, fits in this many characters.
    const size_t digits = DecimalDigits(total) < 3 ? 3 : DecimalDigits(total);
    const size_t lineMax = 1 + digits + 2 + 16 * 3 + 1 + 16 + 1;
    const size_t linesPerEntry = (kEntryCap - 1 - (titleLen + 1)) / lineMax;
    const unsigned long totalLines = total <= 16 ? 1 : total / 16 + 1;
    const size_t lines = totalLines < linesPerEntry ? totalLines : linesPerEntry;
    const size_t cap = titleLen + 1 + lines * lineMax + 1;

    char* buf = new (std::nothrow) char[cap];
    if (buf == nullptr) return;

    unsigned long next = 0;  // entries written so far, the extra one included
    const unsigned char* byte = data;
    char* p = buf;
    size_t linesHere = 0;
    for (;;) {
        if (linesHere == 0) {
            memcpy(p, title, titleLen);
            p += titleLen;
            *p++ = '\n';
        }
        *p++ = '\t';
        p = PutOffset(p, next);
        char column[16];
        size_t k = 0;
        if (extra && next == 0) {
            p[0] = '0';
            p[1] = '2';
            p[2] = ' ';
            p += 3;
            column[k++] = '.';
            ++next;
        }
        for (; k < 16 && next < total; ++k, ++next) {
            unsigned char b = *byte++;
            p[0] = kHex[b >> 4];
            p[1] = kHex[b & 0x0F];
            p[2] = ' ';
            p += 3;
            column[k] = (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
        }
        ++linesHere;

        if (k == 16 && total > 16) {
            // A full line of a longer dump: its column, then a new line follows.
            *p++ = ' ';
            memcpy(p, column, 16);
            p += 16;
            if (linesHere == linesPerEntry) {
                *p = '\0';
                LogLine(buf, level);
                p = buf;
                linesHere = 0;
            } else {
                *p++ = '\n';
            }
            continue;
        }

        // Last line: pad the missing entries, then its column.
        size_t pad = total == 0 ? 16 : 15 - (total - 1) % 16;
        memset(p, ' ', pad * 3);
        p += pad * 3;
        *p++ = ' ';
        memcpy(p, column, k);
        p += k;
        *p = '\0';
        LogLine(buf, level);
        break;
    }
    delete[] buf;
}
