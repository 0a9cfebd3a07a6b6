/*
 * Turns a Word binary file into the document held by the read context. Read opens the compound
 * file, copies the header and derives from it the version flag and the offset table that the other
 * readers look their structures up through, so it must get that far before any of them runs.
 * TableAt, MainRange and MainClip then hide whether the bytes lie in the main stream or in a
 * separate table stream. Settings, bookmarks, fonts, lists, properties and styles are loaded in
 * that order, and the text last. ReadWordDoc wraps the whole run and turns exceptions into a
 * message or a silent false.
 */
#include "formats/msword/WordReader.h"

#include "formats/msword/WordReadState.h"

#include "document/DocObjects.h"
#include "document/DocWindowServices.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "files/DamagedFiles.h"
#include "files/FileServices.h"
#include "files/ReaderServices.h"
#include "formats/msword/WordReadPictures.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// --- Streams ----------------------------------------------------------------------------------

TWordBytes TWordReader::MainRange(uint64_t at, uint64_t count, std::vector<uint8_t>& scratch) const {
    // A stream held whole in m_main is sliced directly. With m_main empty, a range that does not
    // fit also comes here, so that slicing the empty buffer raises the error instead of scratch
    // being sized from a damaged count.
    if (!m_main.empty() || !MainHas(at, count))
        return TWordBytes(m_main).Slice(at, count); // throws outside the stream
    scratch.resize(static_cast<size_t>(count));
    if (!m_mainStream.Read(at, static_cast<size_t>(count), scratch.data()))
        throw EWordFormat("A structure of the file lies outside its stream: the file is damaged or cut short.");
    // The result is built over scratch, which the next read through the same buffer resizes and
    // overwrites. Two ranges needed at once want two buffers.
    return TWordBytes(scratch);
}

// Unlike MainRange, a count that runs past the end is shortened. In a stream of 1000 bytes, 200
// bytes asked at 900 give 100. The test on at also keeps the subtraction of unsigned sizes from
// wrapping.
TWordBytes TWordReader::MainClip(uint64_t at, uint64_t count, std::vector<uint8_t>& scratch) const {
    if (!m_main.empty() || at >= m_mainStream.Size())
        return TWordBytes(m_main).Clip(at, count);
    return MainRange(at, std::min<uint64_t>(count, m_mainStream.Size() - at), scratch);
}

// The offset is a place in the header, not in the table stream. Zero there, or a zero length in
// the header, gives an empty range, so callers test Size() rather than catch an error. A range
// outside the stream still throws.
TWordBytes TWordReader::TableAt(uint16_t offset) const {
    if (!offset)
        return {};
    const uint32_t lcb = Lcb(offset);
    if (lcb == 0)
        return {};
    const TWordBytes table = m_w97 ? TWordBytes(m_table) : TWordBytes(m_main);
    return table.Slice(Fc(offset), lcb);
}

// --- Settings --------------------------------------------------------------------------------

void TWordReader::ReadDop() {
    const uint32_t lcb = Lcb(m_fo->FcDop);
    // The signed test makes a length of 0x80000000 or more count as absent, and m_dop then keeps
    // what it held. A settings block shorter than kWordDopSize overwrites just the front of m_dop.
    if (static_cast<int32_t>(lcb) > 0) {
        const TWordBytes dop = TableAt(m_fo->FcDop).Clip(0, kWordDopSize);
        std::copy(dop.Data(), dop.Data() + dop.Size(), m_dop.begin());
    }
    const TWordBytes d(m_dop.data(), m_dop.size());
    // Document-wide page and note settings land in the first entry of m_sections, so Read must
    // have added one before this runs.
    TSection& first = *m_sections.front();
    first.PageParams.DifferentOddEven = d.U8(kDopFlags0) & 1;
    if (d.U16(kDopDxaTab) != 0)
        m_doc.DefaultTabWidth = d.U16(kDopDxaTab);
    // One word packs two values: bits 3 to 11 hold the percentage and bits 12 and 13 the kind.
    // 0x1320 gives 100 percent and kind 1. A percentage out of range falls back to 100.
    const uint16_t zoom = d.U16(kDopZoom);
    const int32_t percent = (zoom >> 3) & 0x1FF;
    m_doc.Zoom = percent >= kMinZoom && percent <= kMaxZoom ? percent : 100;
    m_doc.ZoomKind = static_cast<uint8_t>(WordZoomKindToZoomMode((zoom >> 12) & 3));
    m_doc.Props.Created = DttmToDateTime(d.U32(kDopDttmCreated));
    m_doc.Props.Saved = DttmToDateTime(d.U32(kDopDttmRevised));
    m_doc.Props.Printed = DttmToDateTime(d.U32(kDopDttmLastPrint));
    first.PageParams.MirrorMargins = (d.U8(kDopFlags6) >> 5) & 1;
    TNoteSettings& fn = first.Footnotes;
    TNoteSettings& en = first.Endnotes;
    fn.Position = (d.U8(kDopFlags0) >> 5) & 3;
    const uint16_t ftn = d.U16(kDopFootnote);
    const uint16_t edn = d.U16(kDopEndnote);
    const uint16_t ednFlags = d.U16(kDopEndnoteFlags);
    // Word 97 has a full word for each number format. The older layout packs both into the endnote
    // flags, four bits each: footnotes from bit 2, endnotes from bit 6.
    fn.NumberFormat = m_w97 ? d.U16(kDopNfcFtnRef) : (ednFlags >> 2) & 15;
    // The low two bits are the restart rule and the rest is the start number, so 21 means start at
    // 5 with rule 1. The shift already keeps the value within 16383; the clamp matters for 0,
    // which becomes 1.
    fn.StartNumber = std::clamp<int32_t>(ftn >> 2, 1, 16383);
    fn.Restart = static_cast<uint8_t>(ftn & 3);
    en.Position = ednFlags & 3;
    en.NumberFormat = m_w97 ? d.U16(kDopNfcEdnRef) : (ednFlags >> 6) & 15;
    en.StartNumber = std::clamp<int32_t>(edn >> 2, 1, 16383);
    en.Restart = static_cast<uint8_t>(edn & 3);
    m_doc.AutoHyphenation = (d.U8(kDopFlags5) >> 4) & 1;
    m_doc.HyphenateCaps = (d.U8(kDopFlags5) >> 3) & 1;
    m_doc.HyphenationZone = d.U16(kDopDxaHotZ);
    m_doc.ConsecutiveHyphenLimit = d.U16(kDopConsecHypLim);
}

void TWordReader::ReadBookmarks() {
    const TWordBytes names = TableAt(m_fo->FcSttbfbkmk);
    // The end table must lie in the table stream before its count is used.
    const size_t lcbEnds = TableAt(m_fo->FcPlcfbkl).Size();
    if (lcbEnds <= 7)
        return;
    // The end table is a row of 4-byte positions with one more entry than there are bookmarks: 12
    // bytes mean 2 bookmarks. Fewer than 8 bytes cannot hold even one.
    const size_t count = lcbEnds / 4 - 1;
    for (size_t i = 0; i < count; ++i) {
        // The count comes from the file, so the memory is charged for each bookmark before it is
        // allocated.
        ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TField)) + 32);
        const TWordString s = ReadWordSttbString(names, static_cast<int32_t>(i), m_w97);
        auto mark = std::make_unique<TField>();
        mark->Kind = kFieldBookmark;
        if (s.IsWide)
            WideToAnsi(s.Wide, 0, mark->Instruction);
        else
            mark->Instruction = s.Bytes;
        // Both lists grow together: index i means the same bookmark in each, and the same as its
        // place in the file's table.
        m_bookmarks.push_back(m_doc.Fields.Add(std::move(mark)));
        m_bookmarkIbkl.push_back(-1);
    }
}

void TWordReader::ReadFontTable() {
    const TWordBytes t = TableAt(m_fo->FcSttbfffn);
    if (t.Size() == 0 || !FontManagerExists())
        return;
    // The alternative name is taken only when the file gives one and the main name is not a
    // registered font. Each record adds exactly one entry to m_fonts, so an index in that list
    // equals the record's place in the table.
    auto add = [&](std::string name, std::string alt, uint8_t charset) {
        if (!alt.empty() && FontManager().FindRegFontByName(name) < 0)
            name = alt;
        m_fonts.push_back(FontManager().FontIndex(name, charset, TFontManager::TShortening::No));
    };
    // The main and the alternative name share one buffer, separated by a zero. Without a zero,
    // find gives npos and the whole string is kept.
    auto cut = [](std::string s) { return s.substr(0, s.find('\0')); };
    if (!m_w97) {
        size_t at = 2;
        // The older table opens with its own total size, the two size bytes included, so that
        // value serves as the end offset once limited to the bytes present.
        const size_t end = std::min<size_t>(t.U16(0), t.Size());
        while (at < end && t.Has(at, 6)) {
            // The length byte does not count itself. Adding 1 also makes cb at least 1, so the
            // loop moves on even over a record of length zero.
            const size_t cb = size_t(t.U8(at)) + 1;
            const uint8_t chs = t.U8(at + 4);
            const uint8_t altAt = t.U8(at + 5);
            const TWordBytes names = t.Clip(at + 6, cb > 6 ? cb - 6 : 0);
            const std::string all(reinterpret_cast<const char*>(names.Data()), names.Size());
            add(cut(all), altAt && altAt < all.size() ? cut(all.substr(altAt)) : std::string(), chs);
            at += cb;
        }
        return;
    }
    const uint32_t count = std::min<uint32_t>(t.U32(0), 0xFFFF);
    size_t at = 4;
    for (uint32_t i = 0; i < count && t.Has(at, 1); ++i) {
        const size_t cb = size_t(t.U8(at)) + 1;
        // A record has 40 fixed bytes before its name. A shorter or cut one ends the reading, and
        // the fonts gathered so far stay.
        if (cb < 40 || !t.Has(at, cb))
            break;
        const uint8_t chs = t.U8(at + 4);
        const uint8_t altAt = t.U8(at + 5);
        // Counts the 16-bit units left after the fixed part, terminators included: a length byte
        // of 63 gives cb 64 and 12 units.
        const size_t chars = (cb - 1 - 39) / 2;
        std::u16string wide;
        for (size_t k = 0; k < chars && t.Has(at + 40 + 2 * k, 2); ++k)
            wide.push_back(static_cast<char16_t>(t.U16(at + 40 + 2 * k)));
        std::string all;
        WideToAnsi(wide, 0, all);
        add(cut(all), altAt && altAt < all.size() ? cut(all.substr(altAt)) : std::string(), chs);
        at += cb;
    }
}

void TWordReader::ReadProperties() {
    const TWordBytes assoc = TableAt(m_fo->FcSttbfAssoc);
    if (assoc.Size() > 0) {
        auto text = [&](int32_t index) {
            const TWordString s = ReadWordSttbString(assoc, index, m_w97);
            std::string out;
            if (s.IsWide)
                WideToAnsi(s.Wide, 0, out);
            else
                out = s.Bytes;
            return out;
        };
        const std::pair<int32_t, std::string TDocProps::*> slots[] = {
            {2, &TDocProps::Title},    {3, &TDocProps::Subject}, {4, &TDocProps::Keywords},
            {5, &TDocProps::Comments}, {6, &TDocProps::Author},  {7, &TDocProps::LastSavedBy}};
        for (const auto& [index, member] : slots) {
            const std::string value = text(index);
            // An empty string does not replace a value that is already set.
            if (!value.empty())
                m_doc.Props.*member = value;
        }
    }
    if (!m_w97)
        return;
    std::vector<uint8_t> stream;
    std::vector<TPropertyValue> props;
    // A missing or unreadable summary stream is no error: the values taken from the associated
    // strings simply stay.
    if (!m_storage.ReadStream(kSummaryInformationName, stream, 1u << 20) || !ReadPropertySet(stream, props))
        return;
    int32_t codePage = 0;
    for (const TPropertyValue& p : props)
        if (p.Id == kPidCodePage && (p.Type == kVtI2 || p.Type == kVtI4))
            codePage = p.Type == kVtI2 ? static_cast<uint16_t>(p.Int) : p.Int;
    // Without a code page that is handled here, and that includes none given (0), the summary text
    // cannot be converted and is left out.
    if (!((codePage >= 1250 && codePage <= 1257) || codePage == 65001))
        return;
    for (const TPropertyValue& p : props) {
        if (p.Type != kVtLpstr)
            continue;
        std::string TDocProps::*member = nullptr;
        switch (p.Id) {
        case kPidTitle: member = &TDocProps::Title; break;
        case kPidSubject: member = &TDocProps::Subject; break;
        case kPidAuthor: member = &TDocProps::Author; break;
        case kPidKeywords: member = &TDocProps::Keywords; break;
        case kPidComments: member = &TDocProps::Comments; break;
        case kPidLastAuthor: member = &TDocProps::LastSavedBy; break;
        default: break;
        }
        if (!member)
            continue;
        const std::u16string wide = codePage == 65001 ? Utf8ToWide(p.Text) : AnsiToWide(p.Text, codePage);
        std::string value;
        WideToAnsi(wide, 0, value);
        // Summary values win over the associated strings read above, and here an empty one
        // replaces too.
        m_doc.Props.*member = value;
    }
}

// --- The reading -------------------------------------------------------------------------------

bool TWordReader::Read() {
    TByteSource source;
    if (m_c.Options && m_c.Options->Source == kSourceMemory) {
        source.Bytes = m_c.Buffer;
        source.Size = std::max(0, m_c.BufferLength);
    } else {
        source.Fd = m_c.Fd;
        source.Size = m_c.FileSize;
    }
    // A Word 6/95 header is shorter than 1536 bytes: the copy is padded.
    if (!m_storage.Open(source) || !m_storage.OpenStream(u"WordDocument", m_mainStream))
        throw EWordFormat(StorageDamage(source).c_str());
    if (m_mainStream.Size() < 0x200)
        throw EWordFormat("The \"WordDocument\" stream is too short to hold its header.");
    m_fibCopy.assign(kWordFibSize, 0);
    if (!m_mainStream.Read(0, std::min<size_t>(m_mainStream.Size(), kWordFibSize), m_fibCopy.data()))
        throw EWordFormat(StorageDamage(source).c_str());
    m_fib = TWordBytes(m_fibCopy);
    const uint16_t flags = m_fib.U16(0x0A);
    // Tested before any table is opened. The false return tells ReadWordDoc that the user has
    // already been told, so no second message follows.
    if (flags & kFibEncrypted) {
        ShowInfo(FillMessage("Document \"%s\" cannot be opened because Quillane does not support MS Word encrypted "
                             "documents.",
                             {m_c.Options->FileName}));
        return false;
    }
    // The version decides the offset table, where TableAt looks and how strings are decoded, so it
    // is settled before the first structure is read.
    m_w97 = m_fib.U16(0) == kWordIdent97;
    // A Word 6/95 file keeps its tables and pictures in the stream, and is
    // small: it is held whole.
    if (!m_w97 && !m_storage.ReadStream(u"WordDocument", m_main))
        throw EWordFormat(StorageDamage(source).c_str());
    m_complex = (flags & kFibComplex) != 0;
    m_fo = m_w97 ? &kWordFib97 : &kWordFib95;
    if (m_w97) {
        if (!m_storage.ReadStream(flags & kFibWhichTblStm ? u"1Table" : u"0Table", m_table))
            throw EWordFormat(flags & kFibWhichTblStm ? "The table stream \"1Table\" is missing or damaged."
                                                      : "The table stream \"0Table\" is missing or damaged.");
        // Without a data stream only the pictures and long paragraph
        // properties that live there are missing.
        m_storage.ReadStream(u"Data", m_data);
    }
    m_ccpText = m_fib.S32(m_fo->CcpText);
    m_ccpFtn = m_fib.S32(m_fo->CcpFtn);
    m_ccpHdd = m_fib.S32(m_fo->CcpHdd);
    m_ccpAtn = m_fib.S32(m_fo->CcpAtn);
    m_ccpEdn = m_fib.S32(m_fo->CcpEdn);
    // Checked here, once, because these counts come straight from the file and are later used as
    // text lengths and for the progress total.
    for (int32_t ccp : {m_ccpText, m_ccpFtn, m_ccpHdd, m_ccpAtn, m_ccpEdn})
        if (ccp < 0 || ccp > static_cast<int32_t>(kCompoundMaxStreamSize))
            throw EWordFormat("The header gives the text a length beyond the file.");

    if (!m_c.ReaderStyles)
        m_c.ReaderStyles = std::make_unique<TStyleList>(&m_doc);
    // A plain pointer: the context owns the list, which therefore outlives this reader.
    m_charStyles = m_c.ReaderStyles.get();
    m_doc.RebuildSectionRanges();
    if (m_doc.SectionRanges().empty())
        throw EWordFormat("The document has no section.");
    m_sections.push_back(m_doc.SectionRanges().back());

    ReadDop();
    // The settings are wanted even when the content is not, hence the exit after ReadDop and not
    // before it.
    if (m_doc.Flag(kFlagReadNoContent))
        return true;
    ReadBookmarks();
    ReadFontTable();
    if (m_w97)
        ReadLists();
    ReadProperties();
    ReadStyleSheet();

    m_progress = !FileServices().BatchConversion();
    if (m_progress)
        DocShellServices().StartProgress(m_ccpText + m_ccpFtn + m_ccpHdd + m_ccpEdn);
    if (!m_c.CurrentPar)
        m_c.CurrentPar = m_doc.Paragraphs.back().get();
    // Used only through its lifetime, which spans ReadText and ends when Read returns.
    const TCodePageRunSplitting splitting;
    ReadText();
    return true;
}

// The first matching handler wins, so the specific exceptions stand before std::exception. A
// document too large is left to the caller, and an abort returns false with no message. After
// other failures, as after success, the fields still open are closed, since text may have been
// read by then.
bool ReadWordDoc(TDocReadContext& c) {
    bool ok = false;
    bool messageShown = false;
    // What is wrong with the file, for the message; empty lets the message
    // look at the compound file itself.
    std::string reason;
    try {
        TWordReader reader(c);
        ok = reader.Read();
        messageShown = !ok;
    } catch (const EDocumentTooLarge&) {
        throw;
    } catch (const EAbort&) {
        return false;
    } catch (const EWordFormat& e) {
        reason = e.what();
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok && !messageShown)
        ShowReadFailure(c, reason);
    CloseOpenFields(c);
    return ok;
}
