#pragma once

#include "document/ParStream.h"

#include <cstdint>
#include <string>
#include <vector>

// A paragraph content stream written the way the paragraph keeps it: runs of
// text and 8-byte items.
class TStreamText {
public:
    TStreamText& Item(uint8_t kind, uint32_t value) {
        const uint8_t bytes[8] = {0, kind, 0, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                  uint8_t(value >> 24), 1};
        m_bytes.insert(m_bytes.end(), bytes, bytes + 8);
        return *this;
    }
    // A tab becomes its item, as in every stream the program writes.
    TStreamText& Text(const std::string& text) {
        for (char c : text) {
            if (c == '\t')
                Special(kCodeTab);
            else
                m_bytes.push_back(uint8_t(c));
        }
        return *this;
    }
    TStreamText& Special(uint8_t code) { return Item(kItemSpecialChar, code); }
    TStreamText& End() { return Special(kCodeParEnd); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
