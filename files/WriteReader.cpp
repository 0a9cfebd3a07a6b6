/*
 * Loads a Write file whole into memory and turns it into paragraphs of the document. The header
 * tells where the text ends and on which pages the character runs, the paragraph runs and the
 * fonts lie. The text is then walked by file offset, and the character and paragraph runs must
 * move forward with that position so that the current ones cover it. Damage to the structure
 * throws from wherever it is found and becomes one error message in the entry function, which also
 * restores the caller's buffer.
 */
#include "files/WriteReader.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/TabManager.h"
#include "files/FileServices.h"
#include "files/OpenDriver.h"
#include "files/ReaderServices.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kPageSize = 128;
constexpr int32_t kTextStart = 128;
// A property page has four bytes this reader does not look at, then six-byte entries, and in its
// last byte their number: (128 - 1 - 4) / 6 allows 20 of them.
constexpr int32_t kEntriesAt = 4;
constexpr int32_t kEntrySize = 6;
// The entries of one property page end before its count byte.
constexpr int32_t kMaxEntriesPerPage = (kPageSize - 1 - kEntriesAt) / kEntrySize;
constexpr int32_t kCharPropSize = 6;
constexpr int32_t kParPropSize = 78;
constexpr int32_t kPictureHeaderSize = 40;
constexpr int32_t kMaxTabs = 14;
constexpr int32_t kMaxFaceName = 33;
// Font codes have 9 bits; entries past them could never be used.
constexpr size_t kMaxFonts = 512;
constexpr uint16_t kDefaultProps = 0xFFFF;
constexpr uint16_t kBitmapMapping = 0xE3;
constexpr uint16_t kObjectMapping = 0xE4;

using TCharProps = std::array<uint8_t, kCharPropSize>;
using TParProps = std::array<uint8_t, kParPropSize>;

[[noreturn]] void Damaged(const char* what, int64_t offset) {
    throw EFormatError(what, static_cast<size_t>(std::max<int64_t>(0, offset)));
}

// Holds for a run without a stored record: font code 0, size 24, no bold, italic or underline, on
// the baseline. The first byte is not read here.
TCharProps DefaultCharProps() { return {1, 0, 24, 0, 0, 0}; }

TParProps DefaultParProps() {
    TParProps p{};
    p[0] = 61;
    p[2] = 30;
    p[10] = 240 & 0xFF;
    p[11] = 240 >> 8;
    return p;
}

// One sequence of property pages: the entries taken one after the other,
// page after page, each run ending further on than the one before.
class TPropertyRuns {
public:
    TPropertyRuns(const std::vector<uint8_t>& file, int32_t firstPage, int32_t endPage, int32_t textEnd)
        : m_file(file), m_page(firstPage), m_endPage(endPage), m_textEnd(textEnd) {}

    // Takes the next entry into props; false when there is none left, and
    // the last properties then hold to the end of the text.
    template <size_t N>
    bool Next(std::array<uint8_t, N>& props, const std::array<uint8_t, N>& defaults) {
        // The loop also passes over pages with a count of 0. m_loaded keeps the first call from
        // stepping past the first page.
        while (m_entry >= m_count) {
            if (m_loaded)
                ++m_page;
            if (m_page >= m_endPage) {
                // Raising the limit to the end of the text lets callers that loop on Limit() stop.
                m_limit = std::max(m_limit, m_textEnd);
                m_exhausted = true;
                return false;
            }
            m_loaded = true;
            m_entry = 0;
            m_count = m_file[PageStart() + kPageSize - 1];
            if (m_count > kMaxEntriesPerPage)
                Damaged("too many property entries", PageStart() + kPageSize - 1);
        }
        const int64_t at = PageStart() + kEntriesAt + int64_t(m_entry) * kEntrySize;
        ++m_entry;
        const uint8_t* e = m_file.data() + at;
        const uint32_t limit = e[0] | e[1] << 8 | e[2] << 16 | uint32_t(e[3]) << 24;
        const uint16_t offset = static_cast<uint16_t>(e[4] | e[5] << 8);
        // Limits must grow, starting from 128, or a loop over the runs could stand still. The
        // comparison is made in 64 bits, so 0xFFFFFFFF is refused as lying beyond the file instead
        // of turning negative.
        if (int64_t(limit) <= m_limit || int64_t(limit) > static_cast<int64_t>(m_file.size()))
            Damaged("property runs do not advance", at);
        m_limit = static_cast<int32_t>(limit);
        props = defaults;
        if (offset != kDefaultProps) {
            // The offset counts from the first entry, not from the page start. The largest one
            // accepted is 122: 4 + 122 = 126, the last byte before the count byte.
            const int64_t prop = PageStart() + kEntriesAt + offset;
            if (offset > kPageSize - 1 - kEntriesAt - 1)
                Damaged("property outside its page", at);
            const int32_t n = m_file[prop];
            if (prop + 1 + n > PageStart() + kPageSize - 1)
                Damaged("property outside its page", prop);
            // The stored bytes are a prefix of the record, its first byte
            // included; the rest keeps the defaults.
            const int32_t take = std::min<int32_t>(n, static_cast<int32_t>(N));
            // A character record stored with n = 3 replaces bytes 0 to 2 and leaves the defaults
            // in bytes 3 to 5.
            std::copy_n(m_file.data() + prop + 1, take, props.begin());
        }
        return true;
    }

    int32_t Limit() const { return m_limit; }
    bool Exhausted() const { return m_exhausted; }

private:
    int64_t PageStart() const { return int64_t(m_page) * kPageSize; }

    const std::vector<uint8_t>& m_file;
    int32_t m_page;
    int32_t m_endPage;
    int32_t m_textEnd;
    int32_t m_entry = 0;
    int32_t m_count = 0;
    bool m_loaded = false;
    bool m_exhausted = false;
    int32_t m_limit = kTextStart;
};

class TWriReader {
public:
    TWriReader(TDocReadContext& c, const std::vector<uint8_t>& file)
        : m_c(c), m_doc(*c.Doc), m_file(file), m_size(static_cast<int64_t>(file.size())) {}

    void Read() {
        ReadHeader();
        ReadWriFontTable();
        ReadWriText();
    }

private:
    // Words are stored low byte first. Nothing is checked here, so callers first make sure that
    // the bytes lie in the file.
    uint16_t Word(int64_t at) const { return static_cast<uint16_t>(m_file[at] | m_file[at + 1] << 8); }
    int16_t SignedWord(int64_t at) const { return static_cast<int16_t>(Word(at)); }
    uint32_t Long(int64_t at) const { return Word(at) | uint32_t(Word(at + 2)) << 16; }

    int32_t FilePages() const { return static_cast<int32_t>(m_size / kPageSize); }

    void ReadHeader() {
        if (m_size < kPageSize)
            Damaged("no header page", 0);
        const uint32_t textEnd = Long(14);
        if (textEnd < uint32_t(kTextStart) || textEnd > m_size)
            Damaged("end of text outside the file", 14);
        m_textEnd = static_cast<int32_t>(textEnd);
        // The character pages begin at the first page boundary at or after the end of the text: an
        // end of 300 gives (300 + 127) / 128 = 3, which is byte 384.
        const int32_t charPage = (m_textEnd + kPageSize - 1) / kPageSize;
        const int32_t parPage = Word(18);
        if (parPage < charPage || parPage > FilePages())
            Damaged("paragraph pages outside the file", 18);
        m_fontPage = Word(28);
        m_pageCount = Word(96);
        m_charRuns.emplace(m_file, charPage, parPage, m_textEnd);
        // The end page is just an outer bound, as other tables may follow the paragraph pages; the
        // callers ask for no further entry once a run reaches the end of the text.
        m_parRuns.emplace(m_file, parPage, FilePages(), m_textEnd);
    }

    // Builds m_fonts so that an entry's place in it is the font code the character records use.
    // Without a table or a font manager it stays empty, and the text keeps the document's default
    // font.
    void ReadWriFontTable() {
        if (m_fontPage >= m_pageCount || !FontManagerExists())
            return;
        if (m_fontPage >= FilePages())
            Damaged("font table outside the file", 28);
        int64_t at = int64_t(m_fontPage) * kPageSize + 2;
        while (m_fonts.size() < kMaxFonts) {
            if (at + 2 > m_size)
                Damaged("font table outside the file", at);
            const uint16_t length = Word(at);
            if (length == 0)
                break;
            if (length == 0xFFFF) {
                // The table goes on at the start of the next page: from offset 700 this gives (700
                // / 128 + 1) * 128 = 768.
                at = (at / kPageSize + 1) * kPageSize;
                continue;
            }
            if (at + 2 + length > m_size)
                Damaged("font entry outside the file", at);
            std::string name;
            // An entry is a length word, one byte that is skipped, and the name, which stops at a
            // zero byte, at the end of the entry or after 33 characters.
            for (int64_t i = at + 3; i < at + 2 + length && m_file[i] != 0 && name.size() < kMaxFaceName; ++i)
                name += static_cast<char>(m_file[i]);
            int32_t index = FontManager().FindRegFontByName(name);
            if (index < 0)
                index = FontManager().FontIndex(name, kDefaultCharset, TFontManager::TShortening::No);
            // Added whatever its value, because leaving one out would shift the codes of the fonts
            // after it.
            m_fonts.push_back(index);
            at += length + 2;
        }
    }

    // --- Properties ----------------------------------------------------------------

    void NextWriCharProps() { m_charRuns->Next(m_charProps, DefaultCharProps()); }

    void NextWriParagraphProps() {
        m_parRuns->Next(m_parProps, DefaultParProps());
        m_parFormat = ParFormatOf(m_parProps);
    }

    TCharFormat CurrentCharFormat() const {
        TCharFormat f = m_doc.DefaultCharFormat;
        const TCharProps& p = m_charProps;
        // The code has the upper six bits of byte 1 and, above them, the lower three of byte 4.
        // With p[1] = 13 and p[4] = 1 it is 64 + 3 = 67, and the two low bits of 13 say bold but
        // not italic.
        const size_t code = size_t(p[4] & 7) * 64 + p[1] / 4;
        if (code < m_fonts.size() && m_fonts[code] >= 0)
            f[kCharFont] = m_fonts[code];
        f[kCharSize] = p[2];
        f[kCharBold] = p[1] & 1;
        f[kCharItalic] = (p[1] >> 1) & 1;
        f[kCharUnderline] = p[3] & 1 ? kUnderlineSingle : kUnderlineNone;
        // Read as a signed byte: 6 gives script 1, while 0xFA is -6 and gives 2.
        const auto position = static_cast<int8_t>(p[5]);
        f[kCharScript] = position > 0 ? 1 : position < 0 ? 2 : 0;
        return f;
    }

    TParFormat ParFormatOf(const TParProps& p) const {
        TParFormat f = DefaultParFormat();
        auto word = [&](int at) { return static_cast<int16_t>(p[at] | p[at + 1] << 8); };
        f[kParAlignment] = p[1] & 3;
        f[kParRightIndent] = word(4);
        f[kParLeftIndent] = word(6);
        f[kParFirstIndent] = word(8);
        f[kParLineSpacing] = word(10);
        TTabTable tabs;
        // Fourteen stops of four bytes from byte 22 on end at 22 + 56 = 78, the size of the
        // record. A position of 0 ends the list early.
        for (int i = 0; i < kMaxTabs; ++i) {
            const int32_t position = static_cast<uint16_t>(word(22 + 4 * i));
            if (position == 0)
                break;
            tabs.Add(PackTabStop(position, (p[24 + 4 * i] & 7) ? kTabDecimal : kTabLeft, kLeaderNone));
        }
        if (tabs.Count() > 0 && TabManager()) {
            tabs.Sort();
            f[kParTabTable] = TabManager()->Intern(tabs);
        }
        return f;
    }

    bool IsHeaderOrFooter() const { return (m_parProps[16] & 0x06) != 0; }
    bool IsPicture() const { return (m_parProps[16] & 0x10) != 0; }

    // --- Content -----------------------------------------------------------------

    TPar& Current() { return *m_c.CurrentPar; }

    // The stream gets a record and the plain text one byte for the same item; adding one without
    // the other would put the two out of step.
    void AppendCode(uint8_t kind, uint32_t value, uint8_t text) {
        TMemory& plainText = Current().MutablePlainText();
        AppendObjectRecord(Current().Stream, kind, value);
        plainText.AppendByte(text);
    }

    // Used at the start of a paragraph, where values equal to the document default need no record.
    // ApplyWriCharRuns writes out all slots instead, because the run before may have changed some
    // that now return to the default.
    void AppendDifferingCharSlots() {
        const TCharFormat f = CurrentCharFormat();
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (f[slot] != m_doc.DefaultCharFormat[slot])
                AppendObjectRecord(Current().Stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(f[slot]));
    }

    // Does nothing while the current run covers the position or reaches the end of the text. A
    // skipped paragraph may have carried the position over several runs, so the loop goes on until
    // one ends past m_pos.
    void ApplyWriCharRuns() {
        if (m_pos < m_charRuns->Limit() || m_charRuns->Limit() >= m_textEnd)
            return;
        do
            NextWriCharProps();
        while (m_charRuns->Limit() <= m_pos && m_charRuns->Limit() < m_textEnd);
        const TCharFormat f = CurrentCharFormat();
        for (int slot = kCharSlotCount - 1; slot >= 0; --slot)
            AppendObjectRecord(Current().Stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(f[slot]));
    }

    // Moves to the properties of the paragraph at the position; an entry may
    // cover more than one paragraph.
    void TakeParagraphPropsAtPosition() {
        while (m_parRuns->Limit() <= m_pos && m_parRuns->Limit() < m_textEnd && !m_parRuns->Exhausted())
            NextWriParagraphProps();
    }

    // Headers, footers and pictures are paragraphs in the file but make none here: a picture
    // becomes an item in the current paragraph, ahead of the text that follows it.
    void SkipWriSpecialParagraphs() {
        while (m_pos < m_textEnd && (IsHeaderOrFooter() || IsPicture())) {
            if (IsPicture() && !IsHeaderOrFooter())
                ReadWriPicture();
            m_pos = std::max(m_pos, std::min(m_parRuns->Limit(), m_textEnd));
            if (m_parRuns->Limit() < m_textEnd)
                NextWriParagraphProps();
            else
                break;
            ApplyWriCharRuns();
        }
    }

    // Adds the metafile at m_pos to the current paragraph. A header or size that leaves the
    // paragraph refuses the whole file, while a bitmap, an object or data that does not parse
    // costs just the picture.
    void ReadWriPicture() {
        const int64_t end = std::min(m_parRuns->Limit(), m_textEnd);
        if (m_pos + kPictureHeaderSize > end)
            Damaged("picture header outside its paragraph", m_pos);
        const int64_t h = m_pos;
        const uint16_t mapping = Word(h);
        if (mapping == kBitmapMapping || mapping == kObjectMapping)
            return;
        const uint32_t size = Long(h + 32);
        if (size > end - h - kPictureHeaderSize)
            Damaged("picture data outside its paragraph", h + 32);
        const std::span<const uint8_t> bits(m_file.data() + h + kPictureHeaderSize, size);
        try {
            // Damage to a picture costs the picture, not the document.
            TMetafile::FromBytes(bits);
        } catch (const EAbort&) {
            return;
        }
        auto picture = std::make_unique<TDocPicture>(m_doc);
        picture->Width = Word(h + 10);
        picture->Height = Word(h + 12);
        picture->HorizontalScale = Word(h + 36) / 10;
        picture->VerticalScale = Word(h + 38) / 10;
        picture->Picture->Kind = kImageMetafile;
        picture->Picture->WindowsMetafile = true;
        picture->Picture->WindowsMetafileHeader = {mapping & 15, SignedWord(h + 2), SignedWord(h + 4)};
        // The data is stored before the picture joins m_doc.Objects, so a failure leaves behind
        // neither an object nor a record in the text.
        try {
            picture->Picture->StoreData(bits.data(), bits.size());
        } catch (const EFileError&) {
            return; // no room for its data file: the text still opens
        }
        AppendCode(kItemPicture, m_doc.Objects.Add(std::move(picture)), kCodePicture);
    }

    // The order matters: m_parFormat belongs to the paragraph being closed until
    // TakeParagraphPropsAtPosition replaces it, and CurrentPar must be the new paragraph before
    // pictures and character records are added to it.
    void EndParagraph() {
        AppendCode(kItemSpecialChar, kCodeParEnd, kCodeParEnd);
        Current().Format = m_parFormat;
        ChargeReadParagraph(m_c, Current());
        TPar& next = m_doc.InsertParagraph(m_doc.StoryCounts[kStoryMain], kStoryMain);
        m_c.CurrentPar = &next;
        // Passes the carriage return and the byte after it, which is not looked at. If the return
        // is the last byte of the text, m_pos ends one past m_textEnd, so tests against the end
        // must use < and not equality.
        m_pos += 2;
        TakeParagraphPropsAtPosition();
        SkipWriSpecialParagraphs();
        AppendDifferingCharSlots();
        m_c.Position = m_pos;
        ReportLoadingProgress(m_c);
    }

    // Both run sequences need their first entry before SkipWriSpecialParagraphs can judge the
    // paragraph at offset 128.
    void ReadWriText() {
        NextWriParagraphProps();
        NextWriCharProps();
        m_pos = kTextStart;
        SkipWriSpecialParagraphs();
        AppendDifferingCharSlots();
        while (m_pos < m_textEnd) {
            ApplyWriCharRuns();
            const uint8_t b = m_file[m_pos];
            if (b == 9) {
                AppendCode(kItemSpecialChar, kCodeTab, kCodeTab);
                ++m_pos;
            } else if (b == 12) {
                AppendCode(kItemSpecialChar, kCodePageBreak, kCodePageBreak);
                ++m_pos;
            } else if (b == 13) {
                EndParagraph();
            } else if (b >= 32) {
                // A block stops where its character run ends, so that the next round can put the
                // new records there: position 200, limit 210 and text end 300 give at most 10
                // bytes.
                const int32_t runEnd = m_charRuns->Limit() > m_pos ? std::min(m_charRuns->Limit(), m_textEnd) : m_textEnd;
                // At least one byte is taken, since a count of 0 would keep the loop at the same
                // position.
                const int32_t n = std::max(1, CountPlainChars(m_file.data() + m_pos, runEnd - m_pos));
                TMemory& plainText = Current().MutablePlainText();
                Current().Stream.Append(m_file.data() + m_pos, n);
                plainText.Append(m_file.data() + m_pos, n);
                m_pos += n;
            } else {
                ++m_pos;
            }
        }
        // Text after the last carriage return has not passed through EndParagraph, so its format
        // is set here.
        Current().Format = m_parFormat;
    }

    TDocReadContext& m_c;
    TDoc& m_doc;
    const std::vector<uint8_t>& m_file;
    int64_t m_size;
    int32_t m_textEnd = kTextStart;
    int32_t m_fontPage = 0;
    int32_t m_pageCount = 0;
    int32_t m_pos = kTextStart;
    std::vector<int32_t> m_fonts;
    // Empty until ReadHeader has checked the page ranges they are built from.
    std::optional<TPropertyRuns> m_charRuns;
    std::optional<TPropertyRuns> m_parRuns;
    TCharProps m_charProps = DefaultCharProps();
    TParProps m_parProps = DefaultParProps();
    TParFormat m_parFormat = DefaultParFormat();
};

bool LoadWholeFile(TDocReadContext& c, std::vector<uint8_t>& file) {
    // A negative length counts as empty. The size limit is left to the caller for this source.
    if (c.Options->Source == kSourceMemory) {
        file.assign(c.Buffer, c.Buffer + std::max(0, c.BufferLength));
        return true;
    }
    if (c.FileSize < 0 || c.FileSize > kWriMaxFileSize)
        return false;
    file.resize(static_cast<size_t>(c.FileSize));
    size_t done = 0;
    while (done < file.size()) {
        // May deliver fewer bytes than asked for, hence the loop; 0 before the expected size means
        // the file became shorter, and the load fails.
        const ssize_t n = ::pread(c.Fd, file.data() + done, file.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// While the reader runs, the context points at a local copy of the file. That copy is gone after
// the try block, so the caller's buffer and position are put back on success and failure alike
// before anything is reported.
bool ReadWriFile(TDocReadContext& c) {
    if (c.Doc->Flag(kFlagReadNoContent))
        return true;
    const uint8_t* buffer = c.Buffer;
    const int32_t length = c.BufferLength;
    const int32_t position = c.Position;
    const int64_t fileOffset = c.BufferFileOffset;
    bool ok = false;
    bool tooLarge = false;
    std::string refusal;
    int64_t budget = 0;
    try {
        std::vector<uint8_t> file;
        if (!LoadWholeFile(c, file) || file.size() > static_cast<size_t>(kWriMaxFileSize))
            throw EFormatError("file too large or unreadable", 0);
        c.Buffer = file.data();
        c.BufferLength = static_cast<int32_t>(file.size());
        c.BufferFileOffset = 0;
        // A caller that has set no paragraph gets the text in the last one of the main story.
        if (!c.CurrentPar)
            c.CurrentPar = &c.Doc->Par(c.Doc->StoryCounts[kStoryMain] - 1);
        TWriReader(c, file).Read();
        ok = true;
    } catch (const EDocumentTooLarge& e) {
        tooLarge = true;
        refusal = e.what();
        budget = e.Budget;
    } catch (const std::exception&) {
        ok = false;
    }
    c.Buffer = buffer;
    c.BufferLength = length;
    c.Position = position;
    c.BufferFileOffset = fileOffset;
    // The buffer is the caller's again before the refusal goes on.
    if (tooLarge)
        throw EDocumentTooLarge(refusal, budget);
    if (!ok)
        ShowError(FillMessage("Error opening document \"%s\".", {c.Options->FileName}));
    return ok;
}

