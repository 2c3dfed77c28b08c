// Reading and writing venda.bin images by the layout table, so the tests
// check the file format itself and not the library's struct.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/support/files.h"
#include "tests/support/sale_layout.h"

namespace testsupport {

// The array length is deduced, so one function serves all four tables. The first match wins:
// "reserved" occurs three times in the sale table and gives offset 650. An unknown name throws, so
// a misspelt field cannot read a wrong place.
template <size_t N>
inline const FieldLayout& FindField(const FieldLayout (&table)[N], const std::string& name) {
    for (const FieldLayout& f : table)
        if (name == f.name) return f;
    throw std::out_of_range(name);
}

// Holds the whole file as one byte string. Integers are copied in the host's byte order, and
// offsets are not checked against the size, so an image must be full length before its fields are
// used.
class SaleImage {
public:
    SaleImage() : bytes_(kSaleSize, '\0') {}
    explicit SaleImage(std::string bytes) : bytes_(std::move(bytes)) {}
    static SaleImage FromFile(const std::string& path = "venda.bin") { return SaleImage(ReadFile(path)); }
    void Save(const std::string& path = "venda.bin") const { WriteFile(path, bytes_); }

    const std::string& bytes() const { return bytes_; }
    std::string& bytes() { return bytes_; }

    // File offset of a field: "status", "config.CSC", item n's "vProd", payment k's "vPag".
    static size_t Offset(const std::string& name) {
        // Config rows already carry file offsets, so no base is added. The prefix matters: "vNF"
        // is the 8-byte total at 594368, "config.vNF" a text at 604231.
        if (name.rfind("config.", 0) == 0) return FindField(kConfigLayout, name.substr(7)).offset;
        return FindField(kSaleLayout, name).offset;
    }
    static size_t ItemOffset(int n, const std::string& name) {
        // Item 1's vProd is at 664 + 296 + 280 = 1240. Slot 0 exists in the file, but sale items
        // count from 1.
        return kItemBase + kItemSize * static_cast<size_t>(n) + FindField(kItemLayout, name).offset;
    }
    static size_t PaymentOffset(int k, const std::string& name) {
        // Payments count from 0: the first vPag is at 592688 + 48 = 592736.
        return kPaymentBase + kPaymentSize * static_cast<size_t>(k) + FindField(kPaymentLayout, name).offset;
    }

    int64_t Int(size_t offset, size_t width) const {
        // The 4-byte read goes through int32_t to keep the sign, so a status of -4 comes back as
        // -4. Any other width is read as 8 bytes.
        if (width == 4) {
            int32_t v;
            memcpy(&v, bytes_.data() + offset, 4);
            return v;
        }
        int64_t v;
        memcpy(&v, bytes_.data() + offset, 8);
        return v;
    }
    void SetInt(size_t offset, size_t width, int64_t value) {
        if (width == 4) {
            int32_t v = static_cast<int32_t>(value);
            memcpy(&bytes_[offset], &v, 4);
        } else {
            memcpy(&bytes_[offset], &value, 8);
        }
    }
    std::string Text(size_t offset, size_t width) const {
        // strnlen stops at the field's end, so a text that fills its field without a terminator
        // does not run into the next one.
        return std::string(bytes_.data() + offset, strnlen(bytes_.data() + offset, width));
    }
    void SetText(size_t offset, size_t width, const std::string& text) {
        // Clearing first keeps the tail of a longer old text from surviving. A text longer than
        // the field is cut at its width and then has no terminator.
        memset(&bytes_[offset], 0, width);
        memcpy(&bytes_[offset], text.data(), std::min(text.size(), width));
    }

    // Named shorthands.
    int64_t Get(const std::string& name) const { return Int(Offset(name), Width(name)); }
    // For integer fields only; texts go through SetText with an explicit offset and width.
    void Set(const std::string& name, int64_t v) { SetInt(Offset(name), Width(name), v); }
    std::string Str(const std::string& name) const { return Text(Offset(name), Width(name)); }
    int64_t Item(int n, const std::string& name) const {
        return Int(ItemOffset(n, name), FindField(kItemLayout, name).width);
    }
    std::string ItemText(int n, const std::string& name) const {
        return Text(ItemOffset(n, name), FindField(kItemLayout, name).width);
    }
    int64_t Pay(int k, const std::string& name) const {
        return Int(PaymentOffset(k, name), FindField(kPaymentLayout, name).width);
    }
    std::string PayText(int k, const std::string& name) const {
        return Text(PaymentOffset(k, name), FindField(kPaymentLayout, name).width);
    }

    static size_t Width(const std::string& name) {
        if (name.rfind("config.", 0) == 0) return FindField(kConfigLayout, name.substr(7)).width;
        return FindField(kSaleLayout, name).width;
    }

private:
    std::string bytes_;
};

}  // namespace testsupport
