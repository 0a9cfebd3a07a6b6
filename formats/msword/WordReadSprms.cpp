// The sprms of both generations of the format: their lengths, the Word 6/95
// opcodes in Word 97-2003 terms, and their dispatch to the property engine.

#include "formats/msword/WordReadState.h"

#include "document/ParStream.h"
#include "formats/msword/WordReadPictures.h"

#include <array>

// Cuts a block of property modifiers into single sprms and hands each to the engine. ApplyGrpprl
// walks the block, WordSprmLength measures the sprm at hand, and ApplySprm splits opcode from
// operand and picks the handler. Word 6/95 opcodes are turned into their later equivalents, so
// that one set of handlers serves both generations; the few with a different operand are dealt
// with on the spot. Results land in the record whose m_...Record pointer the caller has set
// beforehand. An opcode left out of the size table has size 0 and counts as one byte, so a wrong
// entry shifts the reading of the rest of the block.
const std::array<uint8_t, 256>& Word6SprmSizes() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        auto set = [&](int from, int to, uint8_t size) {
            for (int i = from; i <= to; ++i)
                t[static_cast<size_t>(i)] = size;
        };
        set(2, 2, 2);
        set(3, 3, kVar);
        set(4, 11, 1);
        set(12, 12, kVar);
        set(13, 14, 1);
        set(15, 15, kVar);
        set(16, 19, 2);
        set(20, 20, 4);
        set(21, 22, 2);
        set(24, 25, 1);
        set(26, 28, 2);
        set(29, 29, 1);
        set(30, 36, 2);
        set(37, 37, 1);
        set(38, 43, 2);
        set(44, 44, 1);
        set(45, 49, 2);
        set(50, 51, 1);
        set(65, 67, 1);
        set(68, 68, kVar);
        set(69, 69, 2);
        set(70, 70, 4);
        set(71, 71, 1);
        set(72, 72, 2);
        set(73, 73, 3);
        set(74, 74, kVar);
        set(75, 75, 1);
        set(80, 80, 2);
        set(81, 82, kVar);
        set(85, 92, 1);
        set(93, 93, 2);
        set(94, 94, 1);
        set(95, 95, 3);
        set(96, 97, 2);
        set(98, 98, 1);
        set(99, 99, 2);
        set(100, 102, 1);
        set(103, 103, kVar);
        set(104, 104, 1);
        set(105, 106, kVar);
        set(107, 107, 2);
        set(108, 108, kVar);
        set(109, 110, 2);
        set(117, 119, 1);
        set(120, 120, kVar);
        set(121, 124, 2);
        set(131, 132, 1);
        set(133, 133, kVar);
        set(136, 137, 3);
        set(138, 139, 1);
        set(140, 141, 2);
        set(142, 143, 1);
        set(144, 145, 2);
        set(146, 147, 1);
        set(148, 149, 2);
        set(150, 153, 1);
        set(154, 157, 2);
        set(158, 159, 1);
        set(160, 161, 2);
        set(162, 163, 1);
        set(164, 171, 2);
        set(182, 184, 2);
        set(185, 186, 1);
        set(187, 187, 12);
        set(189, 189, 2);
        set(191, 191, kVar);
        set(192, 192, 4);
        set(193, 193, 5);
        set(194, 194, 4);
        set(195, 195, 2);
        set(196, 196, 4);
        set(197, 198, 2);
        set(199, 199, 5);
        set(200, 200, 4);
        return t;
    }();
    return table;
}

namespace {

// The operand length of a tab-change sprm from its first byte on.
size_t ChgTabsOperandLength(const TWordBytes& b, size_t operand) {
    // The first byte normally counts the bytes after it, so the operand is one longer than it
    // says.
    const uint8_t c = b.U8(operand);
    if (c != 255)
        return size_t(c) + 1;
    // With 255 the length follows from the two tab lists: a count d, d deleted tabs of 4 bytes, a
    // second count, then added tabs of 3 bytes. The closing 3 stands for the 255 and the two
    // counts. One deleted and two added tabs give 4 + 6 + 3 = 13.
    const size_t d = b.U8(operand + 1);
    return 4 * d + 3 * size_t(b.U8(operand + 4 * d + 2)) + 3;
}

} // namespace

// The length of the sprm at `at`, opcode included.
size_t WordSprmLength(const TWordBytes& b, size_t at, bool word97) {
    if (!word97) {
        const uint8_t op = b.U8(at);
        // These three opcodes are tested before the table, which has no entry for them and would
        // make them one byte long.
        if (op == 23)
            return ChgTabsOperandLength(b, at + 1) + 1;
        // A 16-bit count of the bytes behind it: one opcode byte and two count bytes make the 3.
        if (op == 188 || op == 190)
            return size_t(b.U16(at + 1)) + 3;
        const uint8_t size = Word6SprmSizes()[op];
        // The size byte does not count itself, hence 2 more for it and the opcode.
        if (size == kVar)
            return size_t(b.U8(at + 1)) + 2;
        return size_t(size) + 1;
    }
    const uint16_t op = b.U16(at);
    // The top three bits of a Word 97-2003 opcode give its operand size: 1 byte for 0 and 1, 2 for
    // 2, 4 and 5, 4 for 3 and 3 for 7, each plus the two opcode bytes. 0x840E has 4 there and
    // takes 4 bytes in total. The value 6, left to the default, means a variable length.
    switch (op >> 13) {
    case 0:
    case 1: return 3;
    case 2:
    case 4:
    case 5: return 4;
    case 3: return 6;
    case 7: return 5;
    default:
        if (op == 0xC615)
            return ChgTabsOperandLength(b, at + 2) + 2;
        // These two hold a 16-bit count that is one more than the bytes after it. Opcode 2, count
        // 2 and cb - 1 bytes make cb + 3.
        if (op == 0xD606 || op == 0xD608)
            return size_t(b.U16(at + 2)) + 3;
        return size_t(b.U8(at + 2)) + 3;
    }
}

// A Word 6/95 opcode to the Word 97-2003 one for the sprms the engine reads;
// 0 for the rest.
uint16_t Word6ToWord97(uint8_t op) {
    // A result of 0 makes ApplySprm drop the sprm, except for 12, 13 and 153, which it handles by
    // their old number. A new entry is right only if the old operand has the layout that the
    // handler of the new opcode expects; otherwise it needs a branch in ApplySprm, as 68, 74 and
    // 101 have.
    switch (op) {
    case 2: return 0x4600;
    case 5: return 0x2403;
    case 7: return 0x2405;
    case 8: return 0x2406;
    case 9: return 0x2407;
    case 15: return 0xC60D;
    case 16: return 0x840E;
    case 17: return 0x840F;
    case 19: return 0x8411;
    case 20: return 0x6412;
    case 21: return 0xA413;
    case 22: return 0xA414;
    case 23: return 0xC615;
    case 25: return 0x2417;
    case 44: return 0x242A;
    case 51: return 0x2431;
    case 65: return 0x0800;
    case 68: return 0x6A03;
    case 71: return 0x0806;
    case 74: return 0x6A09;
    case 75: return 0x080A;
    case 80: return 0x4A30;
    case 85: return 0x0835;
    case 86: return 0x0836;
    case 87: return 0x0837;
    case 88: return 0x0838;
    case 89: return 0x0839;
    case 90: return 0x083A;
    case 91: return 0x083B;
    case 93: return 0x4A4F;
    case 94: return 0x2A3E;
    case 96: return 0x8840;
    case 97: return 0x486D;
    case 98: return 0x2A42;
    case 99: return 0x4A43;
    case 101: return 0x4845;
    case 104: return 0x2A48;
    case 107: return 0x484B;
    case 117: return 0x0855;
    case 118: return 0x0856;
    case 120: return 0xCE01;
    case 136: return 0xF203;
    case 137: return 0xF204;
    case 138: return 0x3005;
    case 142: return 0x3009;
    case 143: return 0x300A;
    case 144: return 0x500B;
    case 145: return 0x900C;
    case 147: return 0x300E;
    case 150: return 0x3011;
    case 151: return 0x3012;
    case 156: return 0xB017;
    case 157: return 0xB018;
    case 158: return 0x3019;
    case 161: return 0x501C;
    case 162: return 0x301D;
    case 164: return 0xB01F;
    case 165: return 0xB020;
    case 166: return 0xB021;
    case 167: return 0xB022;
    case 168: return 0x9023;
    case 169: return 0x9024;
    default: return 0;
    }
}

void TWordReader::ApplyGrpprl(const TWordBytes& b, TGrpprl kind) {
    // The bytes of one opcode. A remainder too short to hold one, such as a single byte at the end
    // of a Word 97-2003 block, ends the loop quietly.
    const size_t minimum = m_w97 ? 2 : 1;
    size_t at = 0;
    while (at + minimum <= b.Size()) {
        size_t length = 0;
        // If the length itself cannot be read there is no way to find the next sprm, so the walk
        // stops; what was applied before stays in the record.
        try {
            length = WordSprmLength(b, at, m_w97);
        } catch (const EWordFormat&) {
            return;
        }
        // A sprm cut by the end of its block is dropped, with the rest.
        if (length == 0 || !b.Has(at, length))
            return;
        ApplySprm(b, at, length, kind);
        at += length;
    }
}

void TWordReader::ApplySprm(const TWordBytes& b, size_t at, size_t length, TGrpprl kind) {
    uint16_t op = 0;
    TWordBytes operand;
    if (m_w97) {
        op = b.U16(at);
        // A variable operand still begins with its size byte here, so handlers find its data from
        // index 1 on.
        operand = b.Slice(at + 2, length - 2);
    } else {
        op = Word6ToWord97(b.U8(at));
        const bool variable = Word6SprmSizes()[b.U8(at)] == kVar;
        // Word 97 variable operands keep their size byte; so do ours.
        operand = b.Slice(at + 1, length - 1);
        // The three exceptions have no later equivalent in the table but carry numbering and
        // header data that is read further down.
        if (op == 0 && b.U8(at) != 12 && b.U8(at) != 13 && b.U8(at) != 153)
            return;
        if (!variable && (op == 0x6A03 || op == 0x6A09 || op == 0xCE01))
            return;
        if (b.U8(at) == 101) {
            // The vertical offset is one signed byte in Word 6/95.
            if (m_charRecord && kind == TGrpprl::Character)
                m_charRecord->F[kCharVerticalOffset] = static_cast<int8_t>(operand.U8(0)) / 2;
            return;
        }
        if (b.U8(at) == 68 || b.U8(at) == 74) {
            // Word 6/95 picture location and symbol: after the size byte.
            if (!m_charRecord || kind != TGrpprl::Character)
                return;
            if (b.U8(at) == 68 && operand.Has(1, 4)) {
                m_charRecord->X.PicLocation = operand.S32(1);
                m_charRecord->X.Spec = 1;
            } else if (b.U8(at) == 74 && operand.Has(1, 3)) {
                const int32_t font = operand.U16(1);
                // Font index in the low word, character above it: font 3 with character 0xB7 gives
                // 0x00B70003. An index outside the font table keeps the symbol but leaves the
                // run's font as it was.
                m_charRecord->X.Symbol = font | int32_t(operand.U8(3)) << 16;
                if (static_cast<size_t>(font) < m_fonts.size())
                    m_charRecord->F[kCharFont] = m_fonts[static_cast<size_t>(font)];
                m_charRecord->X.Spec = 1;
            }
            return;
        }
        if (b.U8(at) == 12 || b.U8(at) == 13) {
            if (m_parRecord && kind == TGrpprl::Paragraph) {
                if (b.U8(at) == 13) {
                    const uint8_t v = operand.U8(0);
                    // Levels 1 to 9 become 0 to 8, and other values fall back to 0. The value 12
                    // also sets Unnumbered, after which a later sprm 12 in the same record is
                    // ignored, so the order of the two in the block matters.
                    m_parRecord->F[kParListLevel] = v >= 1 && v <= 9 ? v - 1 : 0;
                    if (v == 12)
                        m_parRecord->Unnumbered = true;
                } else if (!m_parRecord->Unnumbered) {
                    // Index 1 steps over the size byte, which is no part of the numbering data.
                    ApplyAnld(operand.Clip(1, operand.Size()));
                }
            }
            return;
        }
        if (b.U8(at) == 153) {
            if (m_sepRecord && kind == TGrpprl::Section)
                m_sepRecord->S.HeaderMask95 = operand.U8(0);
            return;
        }
    }
    // Caught for each sprm, so one bad operand costs just that property and ApplyGrpprl goes on
    // with the next.
    try {
        switch (kind) {
        case TGrpprl::Paragraph: ApplyParSprm(op, operand); break;
        case TGrpprl::Character: ApplyCharSprm(op, operand); break;
        case TGrpprl::Section: ApplySepSprm(op, operand); break;
        case TGrpprl::Picture:
            // Word 6/95 sprm 120 arrives here under the same opcode. Both scales follow the size
            // byte, X at 1 and Y at 3.
            if (op == 0xCE01 && m_picRecord && operand.Has(1, 4)) {
                m_picRecord->X = operand.U16(1);
                m_picRecord->Y = operand.U16(3);
            }
            break;
        }
    } catch (const EWordFormat&) {
        // A sprm whose operand is shorter than its kind is skipped.
    }
}
