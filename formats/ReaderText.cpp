/*
 * Appends text read from a file to the current paragraph, as plain bytes where possible and as
 * items for special or wide characters, with small font, code page and story helpers beside it.
 * For code-page text, PlainAsciiRun finds how far bytes can be copied as a block, and
 * AppendCodePageRun settles the character that stopped the run before scanning again. A current
 * paragraph has to exist before text is appended or a new paragraph started, because both go
 * through Current().
 */
#include "formats/ReaderText.h"

#include "document/Fields.h"
#include "files/ReaderServices.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void TReaderText::NewParagraphIn(std::vector<std::unique_ptr<TPar>>& pars) {
    auto par = std::make_unique<TPar>(m_c.Doc);
    // Charged before `m_c.CurrentPar` moves on, since Current() would afterwards give the new,
    // empty paragraph.
    ChargeReadParagraph(m_c, Current(), *par);
    par->Index = static_cast<int32_t>(pars.size());
    m_c.CurrentPar = par.get();
    pars.push_back(std::move(par));
}

TObjectHandle TReaderText::AddField(std::unique_ptr<TField> field) { return AddReadField(m_c, std::move(field)); }

void TReaderText::ForgetOpenMark(TObjectHandle mark) { ForgetOpenField(m_c, mark); }

void TReaderText::AppendWideRun(std::u16string_view text, TControlChars controls) {
    for (const char16_t c : text) {
        // 255 means that the character has no special code. The lookup comes before the control
        // test, so a control character with a code is kept even when controls are dropped.
        const uint8_t code = SpecialCharCode(c);
        if (code != 255)
            AppendSpecial(code);
        else if (c >= 32 || controls == TControlChars::Kept)
            AppendChar(kItemWideChar, c, kCodeWideChar);
    }
}

namespace {

constexpr uint64_t kByteOnes = 0x0101010101010101ull;
constexpr uint64_t kByteHighs = 0x8080808080808080ull;

// The high bit of each zero byte of `w` (and maybe of a byte above one).
constexpr uint64_t ZeroBytes(uint64_t w) { return (w - kByteOnes) & ~w & kByteHighs; }

// The length of the leading bytes that are ASCII and plain text: 32 and
// above and none of the three that the stream keeps as codes (of a short
// text, in whole words of eight). Past it the bytes are looked at one by one.
size_t PlainAsciiRun(const char* bytes, size_t n) {
    size_t k = 0;
#if defined(__SSE2__)
    // Sixteen at a time: below 32 and from 0x80 on are both below 32 as
    // signed bytes.
    const __m128i controls = _mm_set1_epi8(32);
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const auto specials = [&](size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, controls),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, backslash),
                                                          _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close))));
        // Bit i of the mask belongs to byte i, so its trailing zeros count the plain bytes in
        // front: a mask of 0x28 means that byte 3 is the first special one.
        return static_cast<uint32_t>(_mm_movemask_epi8(special));
    };
    if (n >= 16) {
        // Exactly up to the first byte that is not plain; the last sixteen
        // are looked at as a whole, over those seen.
        for (; n - k >= 16; k += 16)
            if (const uint32_t mask = specials(k))
                return k + static_cast<size_t>(std::countr_zero(mask));
        if (k == n)
            return n;
        // Fewer than sixteen bytes are left, so the load starts among bytes already found plain
        // and a hit can only lie in the new ones. With n = 20 and k = 16 it covers bytes 4 to 19.
        const uint32_t mask = specials(n - 16);
        return mask ? n - 16 + static_cast<size_t>(std::countr_zero(mask)) : n;
    }
#endif
    for (; n - k >= 8; k += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + k, sizeof w);
        // Subtracting 32 sets the high bit of each byte below 32. The borrow can also flag a 32
        // that follows such a byte, which changes nothing, as the word is refused anyway.
        const uint64_t control = (w - 32 * kByteOnes) & ~w & kByteHighs;
        const uint64_t special =
            ZeroBytes(w ^ ('\\' * kByteOnes)) | ZeroBytes(w ^ ('{' * kByteOnes)) | ZeroBytes(w ^ ('}' * kByteOnes));
        if (((w & kByteHighs) | control | special) != 0)
            break;
    }
    return k;
}

} // namespace

void TReaderText::AppendCodePageRun(std::u16string_view text, std::string_view bytes, TSoftHyphen softHyphen) {
    // Bytes that stand for codes of the stream become their items.
    static const std::array<bool, 256> plainByte = [] {
        std::array<bool, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[static_cast<size_t>(b)] = IsPlainTextByte(static_cast<uint8_t>(b));
        return table;
    }();
    const bool optionalHyphen = softHyphen == TSoftHyphen::Optional;
    const auto plain = [&](size_t at) {
        const uint8_t b = static_cast<uint8_t>(bytes[at]);
        // With optional hyphens 0xAD must stop the run even if the table calls it plain, or it
        // would be copied as text.
        return plainByte[b] && !(optionalHyphen && b == 0xAD);
    };
    const size_t to = text.size();
    size_t k = 0;
    // Each round copies one plain run and then handles the single character that stopped it, so
    // `k` advances even when the run is empty. The same index serves `text` and `bytes`, which
    // must therefore match one to one. With optional hyphens, "ab", 0xAD, "c" gives a run of two
    // bytes, a hyphen code and a run of one.
    while (k < to) {
        size_t end = k + PlainAsciiRun(bytes.data() + k, to - k);
        while (end < to && plain(end))
            ++end;
        if (end > k)
            AppendBytes(bytes.data() + k, static_cast<int32_t>(end - k));
        if (end < to) {
            // The hyphen is recognised by its byte, so the result does not depend on the character
            // the code page gives for 0xAD.
            const uint8_t code = optionalHyphen && static_cast<uint8_t>(bytes[end]) == 0xAD
                                     ? static_cast<uint8_t>(kCodeOptionalHyphen)
                                     : SpecialCharCode(text[end]);
            if (code != 255)
                AppendSpecial(code);
            else if (text[end] >= 32)
                AppendChar(kItemWideChar, text[end], kCodeWideChar);
            ++end;
        }
        k = end;
    }
}

int32_t RegisteredFont(int32_t font) {
    const bool known = FontManagerExists() && font != kUndefinedAttr && font >= 0 &&
                       font < static_cast<int32_t>(FontManager().Registry().size());
    return known ? font : 0;
}

int32_t FontInCodePage(int32_t font, uint32_t codePage) {
    // An empty registry is ruled out first, because RegisteredFont falls back to entry 0 without
    // looking whether there is one.
    if (!FontManagerExists() || FontManager().Registry().empty())
        return -1;
    font = RegisteredFont(font);
    const TRegFont& current = FontManager().Entry(font);
    if (CharsetToCodePage(static_cast<uint8_t>(current.Charset)) == codePage)
        return font;
    return FontManager().FontIndexWithCharset(current.FaceId, CodePageToCharset(codePage));
}

std::string NarrowText(std::u16string_view text) {
    std::string out;
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
        out.assign(text.begin(), text.end());
    else
        WideToAnsi(text, 0, out);
    return out;
}

void AppendStoryParagraphs(TDocReadContext& c, int story, std::vector<std::unique_ptr<TPar>>& pars) {
    // Stories count from 1 and the arrays from 0, so story 1 goes to slot 0. Afterwards `pars`
    // keeps its size but holds null pointers.
    auto& into = c.StoryPars[story - 1];
    for (auto& par : pars)
        into.push_back(std::move(par));
    // Set even when `pars` is empty.
    c.StoryParsUsed[story - 1] = true;
}

TCodePageRunSplitting::TCodePageRunSplitting() { SetCodePageRunSplitting(true); }

// Switches splitting off instead of restoring an earlier setting, so these objects must not be
// nested: the end of an inner one would end the splitting for the outer one too.
TCodePageRunSplitting::~TCodePageRunSplitting() { SetCodePageRunSplitting(false); }
