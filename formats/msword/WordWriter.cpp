/*
 * Saves a document in Word's binary format by building every stream in memory, packing the streams
 * into a compound file and handing the bytes to the output in one go. WriteWordDoc drives this,
 * and BuildWordFile runs the steps in a fixed order over one shared WordWriteState. The table
 * writers here append to the Table stream and record offset and length in the Fib, which is
 * therefore written last, over the start of the WordDocument stream. Font numbers and used marks
 * live in the global font manager: set before any text is written, and read back when the font
 * table is built.
 */
#include "formats/msword/WordWriter.h"
#include "formats/msword/WordWriteState.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "files/OutputWriter.h"
#include "foundation/base/CompoundFile.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <climits>

namespace {

constexpr const char* kApplicationName = "Quillane Word Processor 1.6.6.4";
// Document properties are kept in the Western code page.
constexpr uint32_t kPropertyCodePage = 1252;
constexpr size_t kMaxAssocLength = 256;
constexpr int32_t kSymbolCharset = 1;

// --- Fonts -----------------------------------------------------------------------

void PrepareWordFonts(WordWriteState& s) {
    if (!FontManagerExists())
        return;
    TFontManager& fonts = FontManager();
    // The numbers sit on registry entries that outlive one save, so those left by an earlier save
    // must go first; otherwise the "not yet numbered" tests below would keep them.
    for (const auto& entry : fonts.Registry())
        entry->FileFontNumber = kNoFileFontNumber;
    const int32_t count = static_cast<int32_t>(fonts.Registry().size());
    auto mark = [&](int32_t index, int32_t number) {
        if (index < 0 || index >= count)
            return;
        TRegFont& entry = fonts.Entry(index);
        entry.UsedMark = 1;
        // The first number given to an entry stays, so marking the same font again, as several
        // symbol fields may do, changes nothing.
        if (number != kNoFileFontNumber && entry.FileFontNumber == kNoFileFontNumber)
            entry.FileFontNumber = number;
    };
    mark(fonts.TimesNewRomanEntry(), 0);
    mark(fonts.SymbolEntry(), 1);
    TDoc& doc = s.Doc;
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h) {
        const TField* field = doc.Fields.Get(h);
        if (!field || field->Kind != kFieldOrdinary || field->Type != kFieldTypeSymbol)
            continue;
        int32_t code = 0;
        std::string name;
        ParseSymbolField(field->Instruction, code, name);
        // A symbol field names its font inside the instruction text, so the font is marked from
        // there. It passes no number and gets one in the last loop.
        if (!name.empty())
            mark(fonts.FontIndex(name, kSymbolCharset, TFontManager::TShortening::No), kNoFileFontNumber);
    }
    // 0 and 1 are taken by the two fixed fonts above. Every other marked entry, including those
    // marked before this call, is numbered in registry order: if entries 4 and 9 are marked, they
    // become 2 and 3.
    int32_t next = 2;
    for (const auto& entry : fonts.Registry())
        if (entry->UsedMark && entry->FileFontNumber == kNoFileFontNumber)
            entry->FileFontNumber = next++;
}

void AppendFontEntry(std::u16string name, int32_t charset, std::vector<uint8_t>& table) {
    // The entry's size must fit its first byte.
    if (name.size() > 100)
        name.resize(100);
    std::vector<uint8_t> entry(40, 0);
    // The byte counts the entry without itself: 39 more head bytes, two per character and two for
    // the closing zero. "Times New Roman" has 15 characters, giving 71 in an entry of 72 bytes;
    // the longest name, 100 characters, gives 241.
    entry[0] = static_cast<uint8_t>(2 * name.size() + 41);
    entry[4] = static_cast<uint8_t>(charset);
    for (const char16_t c : name)
        AppendWord16(entry, c);
    AppendWord16(entry, 0);
    table.insert(table.end(), entry.begin(), entry.end());
}

void WriteWordFontTable(WordWriteState& s) {
    std::vector<uint8_t> entries;
    uint32_t count = 0;
    if (FontManagerExists()) {
        TFontManager& fonts = FontManager();
        // Turns the registry round so that entries can be written by file number, since a font's
        // place in the table is what its number refers to.
        std::vector<TRegFont*> order(fonts.Registry().size(), nullptr);
        int32_t highest = -1;
        for (const auto& entry : fonts.Registry())
            if (entry->UsedMark && entry->FileFontNumber >= 0 &&
                entry->FileFontNumber < static_cast<int32_t>(order.size())) {
                order[static_cast<size_t>(entry->FileFontNumber)] = entry.get();
                highest = std::max(highest, entry->FileFontNumber);
            }
        // Numbers are dense from 0; an entry is written once.
        for (int32_t i = 0; i <= highest; ++i) {
            TRegFont* entry = order[static_cast<size_t>(i)];
            if (!entry || !entry->UsedMark)
                continue;
            AppendFontEntry(AnsiToWide(fonts.GetName(*entry), 0), entry->Charset, entries);
            // Writing the entry uses up its mark, so the next save numbers only fonts marked anew.
            // Anything that needs the marks has to run before this.
            entry->UsedMark = 0;
            ++count;
        }
    }
    // With no font manager or no marked font the table still gets one entry, so that font number 0
    // has something to refer to.
    if (count == 0) {
        AppendFontEntry(u"Times New Roman", 0, entries);
        count = 1;
    }
    const uint32_t fc = s.Table.Size();
    // The stream's position may be anywhere after earlier writes; seeking to the size makes this
    // an append, and the growth in size is then the table's length.
    s.Table.Seek(fc);
    s.Table.WriteU32(count);
    s.Table.Write(entries);
    s.SetFibPair(kWordFib97.FcSttbfffn, fc, s.Table.Size() - fc);
}

// --- Settings and properties ---------------------------------------------------------

void WriteWordDop(WordWriteState& s) {
    TDoc& doc = s.Doc;
    std::vector<uint8_t> dop(kWordDopSize, 0);
    // Page and note settings are held once for the whole document here, so the first section
    // speaks for all. Without sections these fields stay zero.
    const TSection* first = doc.SectionCount() > 0 ? doc.SectionRanges().front() : nullptr;
    if (first) {
        const TPageParams& p = first->PageParams;
        const TNoteSettings& fn = first->Footnotes;
        const TNoteSettings& en = first->Endnotes;
        // Bit 0 holds the odd/even switch and bits 5 and 6 the footnote position: position 2 with
        // differing pages gives 0x41.
        dop[kDopFlags0] = static_cast<uint8_t>((p.DifferentOddEven ? 1 : 0) | ((fn.Position & 3) << 5));
        // The restart rule takes the low two bits and the start number the fourteen above: restart
        // 1 with start 5 gives 1 | 20 = 21.
        PutWord16(dop, kDopFootnote, static_cast<uint32_t>((fn.Restart & 3) | ((fn.StartNumber & 0x3FFF) << 2)));
        if (p.MirrorMargins)
            dop[kDopFlags6] |= 0x20;
        PutWord16(dop, kDopEndnote, static_cast<uint32_t>((en.Restart & 3) | ((en.StartNumber & 0x3FFF) << 2)));
        dop[kDopEndnoteFlags] = static_cast<uint8_t>(en.Position & 3);
        PutWord16(dop, kDopNfcFtnRef, static_cast<uint32_t>(fn.NumberFormat));
        PutWord16(dop, kDopNfcEdnRef, static_cast<uint32_t>(en.NumberFormat));
    }
    if (doc.HyphenateCaps)
        dop[kDopFlags5] |= 0x08;
    if (doc.AutoHyphenation)
        dop[kDopFlags5] |= 0x10;
    PutWord16(dop, kDopDxaTab, static_cast<uint32_t>(doc.DefaultTabWidth));
    PutWord16(dop, kDopDxaHotZ, static_cast<uint32_t>(doc.HyphenationZone));
    PutWord16(dop, kDopConsecHypLim, static_cast<uint32_t>(doc.ConsecutiveHyphenLimit));
    PutWord32(dop, kDopDttmCreated, DateTimeToDttm(doc.Props.Created));
    PutWord32(dop, kDopDttmRevised, DateTimeToDttm(doc.Props.Saved));
    PutWord32(dop, kDopDttmLastPrint, DateTimeToDttm(doc.Props.Printed));
    // During print preview the saved zoom is stored instead of the current one. The upper limit
    // also protects the packing below: 500 << 3 is 4000, under 4096, so the percentage can't run
    // into the mode at bit 12.
    const int32_t percent = std::clamp(doc.PrintPreview ? doc.SavedZoom : doc.Zoom, 10, 500);
    const int32_t mode = doc.PrintPreview ? doc.SavedZoomKind : doc.ZoomKind;
    PutWord16(dop, kDopZoom, static_cast<uint32_t>(percent << 3) | (ZoomModeToWordZoomKind(mode) << 12));
    PutWord16(dop, kDopWritten18, 18);
    const uint32_t fc = s.Table.Size();
    s.Table.Seek(fc);
    s.Table.Write(dop);
    s.SetFibPair(kWordFib97.FcDop, fc, kWordDopSize);
}

// Empty when the last person to save is the author. Both the associated strings and the summary
// use it, so the two places agree.
std::string LastAuthor(const TDocProps& p) { return p.LastSavedBy != p.Author ? p.LastSavedBy : std::string(); }

void WriteWordAssocStrings(WordWriteState& s) {
    const TDocProps& p = s.Doc.Props;
    // A string is known by its index alone, so the unused slots are written as empty strings to
    // keep the others in place.
    std::vector<std::u16string> strings(18);
    auto set = [&](size_t index, const std::string& text) {
        std::u16string wide = AnsiToWide(text, kPropertyCodePage);
        if (wide.size() > kMaxAssocLength)
            wide.resize(kMaxAssocLength);
        strings[index] = std::move(wide);
    };
    set(2, p.Title);
    set(3, p.Subject);
    set(4, p.Keywords);
    set(5, p.Comments);
    set(6, p.Author);
    set(7, LastAuthor(p));
    const std::vector<uint8_t> table = WriteWordSttb(strings);
    const uint32_t fc = s.Table.Size();
    s.Table.Seek(fc);
    s.Table.Write(table);
    s.SetFibPair(kWordFib97.FcSttbfAssoc, fc, static_cast<uint32_t>(table.size()));
}

std::vector<uint8_t> SummaryInformation(const TDocProps& p) {
    std::vector<TPropertyValue> values;
    TPropertyValue codePage;
    codePage.Id = kPidCodePage;
    codePage.Type = kVtI2;
    // 65001 is the code page number of UTF-8 and tells a reader how to decode the strings below.
    // It must change together with the conversion in the text helper.
    codePage.Int = 65001;
    values.push_back(codePage);
    auto text = [&](uint32_t id, const std::string& value) {
        TPropertyValue v;
        v.Id = id;
        v.Type = kVtLpstr;
        v.Text = WideToUtf8(AnsiToWide(value, kPropertyCodePage));
        values.push_back(std::move(v));
    };
    text(kPidTitle, p.Title);
    text(kPidSubject, p.Subject);
    text(kPidAuthor, p.Author);
    text(kPidKeywords, p.Keywords);
    text(kPidComments, p.Comments);
    text(kPidAppName, kApplicationName);
    text(kPidLastAuthor, LastAuthor(p));
    return WriteSummaryInformation(values);
}

// Every step in memory; the file is one write at the end.
std::vector<uint8_t> BuildWordFile(WordWriteState& s) {
    // Order matters: fonts are numbered before anything is written, and the font table, which
    // clears their marks, comes after the text.
    PrepareWordFonts(s);
    PrepareWordStyles(s);
    PrepareWordPictureBullets(s);
    AddWordSpecialBookmarks(s);
    WriteWordStyleSheet(s);
    WriteWordText(s);
    WriteWordNoteTables(s);
    WriteWordBookmarkTables(s);
    WriteWordFieldTables(s);
    WriteWordLists(s);
    WriteWordClx(s);
    WriteWordFontTable(s);
    WriteWordDop(s);
    WriteWordAssocStrings(s);
    // The size is taken once the stream is complete, and the Fib follows only now because the
    // steps above fill in its offsets. Writing at 0 replaces the stream's opening bytes and leaves
    // the rest alone.
    s.SetFib32(kFibOffsetCbMac, s.WordDocument.Size());
    s.WordDocument.Seek(0);
    s.WordDocument.Write(s.Fib);

    TCompoundWriter file;
    file.AddStream(u"WordDocument", s.WordDocument.Take());
    file.AddStream(u"1Table", s.Table.Take());
    if (s.Data.Created)
        file.AddStream(u"Data", s.Data.Take());
    file.AddStream(kSummaryInformationName, SummaryInformation(s.Doc.Props));
    return file.Build();
}

} // namespace

// --- Streams --------------------------------------------------------------------------

void TWordStream::Seek(uint32_t position) {
    // Seeking past the end fills the gap with zeros, and seeking back never shortens the stream.
    // The position thus never exceeds the size, which the subtraction in Write depends on.
    if (position > m_bytes.size())
        m_bytes.resize(position, 0);
    m_position = position;
}

void TWordStream::Write(const void* bytes, size_t count) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    // Positions are 32-bit, so a stream that would outgrow them ends the save: WriteWordDoc turns
    // the EAbort into kSaveFailed.
    if (m_position + count > UINT32_MAX)
        throw EAbort();
    // The text is written a character at a time at the end.
    if (m_position == m_bytes.size()) {
        m_bytes.insert(m_bytes.end(), b, b + count);
        m_position += static_cast<uint32_t>(count);
        return;
    }
    // A write that starts inside the stream overwrites first and appends the remainder: 5 bytes at
    // position 8 of a 10-byte stream replace 2 and add 3, leaving the position at 13.
    const size_t overlap = std::min(count, m_bytes.size() - m_position);
    std::copy(b, b + overlap, m_bytes.begin() + m_position);
    m_bytes.insert(m_bytes.end(), b + overlap, b + count);
    m_position += static_cast<uint32_t>(count);
}

void TWordStream::WriteU16(uint32_t value) {
    // Low byte first, whatever the machine's own byte order; bits above the sixteenth are dropped.
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Write(b, 2);
}

void TWordStream::WriteU32(uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Write(b, 4);
}

void TWordStream::SeekEndAligned(uint32_t multiple) {
    const uint32_t size = Size();
    // Rounds the size up to a multiple, padding with zeros: for 512, a size of 1000 moves to 1024,
    // while 1024 stays. The multiple must not be zero.
    Seek((size + multiple - 1) / multiple * multiple);
}

WordWriteState::WordWriteState(TDocWriteContext& context, TDoc& doc) : Context(context), Doc(doc) {}

int32_t WriteWordDoc(TDocWriteContext& context) {
    TDoc& doc = *context.Doc;
    WordWriteState s(context, doc);
    s.Range = context.SaveOptions.Range;
    // The section list must be current before building, as WriteWordDop reads its first entry.
    doc.RebuildSectionRanges();
    // The styles added for the writing leave the list however it ends.
    struct TAddedStyles {
        WordWriteState& S;
        ~TAddedStyles() { RemoveWordStyles(S); }
    } addedStyles{s};
    std::vector<uint8_t> file;
    try {
        file = BuildWordFile(s);
    } catch (const EAbort&) {
        return kSaveFailed;
    } catch (const std::exception&) {
        // Any failure of a step is the writing's failure; the save driver
        // tells the user.
        return kSaveFailed;
    }
    // Takes the added styles out before any output starts. The guard calls the same function again
    // on return, so RemoveWordStyles has to bear a second call.
    RemoveWordStyles(s);
    // WriteOutBytes is given its length as a signed 32-bit number, so a larger file is refused
    // before a byte goes out.
    if (file.size() > static_cast<size_t>(INT32_MAX))
        return kSaveFailed;
    // Only EAbort becomes kSaveFailed here; unlike in the building step, other exceptions go on to
    // the caller.
    try {
        WriteOutBytes(file.data(), static_cast<int32_t>(file.size()), context);
        if (context.SaveOptions.Target == kTargetFile)
            FlushOutputBuffer(context);
    } catch (const EAbort&) {
        return kSaveFailed;
    }
    return kSaveDone;
}
