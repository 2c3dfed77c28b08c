// Bounded output of the tag-language formatter and the bitmap reader: every
// byte goes through a writer that knows the capacity of its buffer, so a text
// whose commands do not fit is reported instead of overrunning the buffer.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace orvan {

class TagWriter {
public:
    TagWriter(unsigned char* out, size_t capacity) : out_(out), cap_(out != nullptr ? capacity : 0) {}

    // Once a write did not fit, the writer is full for good: the output is
    // incomplete and must not be sent.
    bool Put(unsigned char b) {
        if (full_ || len_ >= cap_) return Overflow();
        out_[len_++] = b;
        return true;
    }
    bool Put(const void* data, size_t n) {
        if (full_ || n > cap_ - len_) return Overflow();
        if (n != 0) memcpy(out_ + len_, data, n);
        len_ += n;
        return true;
    }
    bool Put(std::initializer_list<unsigned char> bytes) { return Put(bytes.begin(), bytes.size()); }
    // n copies of the pair a b.
    bool PutPairs(unsigned char a, unsigned char b, size_t n) {
        if (full_ || n > (cap_ - len_) / 2) return Overflow();
        for (size_t i = 0; i < n; ++i) {
            out_[len_++] = a;
            out_[len_++] = b;
        }
        return true;
    }

    // Marks the output incomplete.
    bool Overflow() {
        full_ = true;
        return false;
    }

    size_t size() const { return len_; }
    size_t room() const { return full_ ? 0 : cap_ - len_; }
    bool full() const { return full_; }
    // Where a producer that knows room() may write directly; Advance claims it.
    unsigned char* end() { return out_ + len_; }
    void Advance(size_t n) {
        if (n > room()) {
            Overflow();
            return;
        }
        len_ += n;
    }

private:

    unsigned char* out_;
    size_t cap_;
    size_t len_ = 0;
    bool full_ = false;
};

}  // namespace orvan

// Packs a digit text in place into Code 128 set C values (an odd first digit
// alone, then pairs) and adds their number to *count. Always 0.
int iPrepareCode128Cdata(char* digits, int* count);
