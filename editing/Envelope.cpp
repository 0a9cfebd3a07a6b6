/*
 * Builds an envelope as a section of the letter: page size, header and footer areas, styles and
 * two address blocks. MakeEnvelope settles the section at the caret first, then sets its page,
 * brings in the address styles and writes the return block before the delivery block, because the
 * second is placed by the height of the first. WriteBlock starts at the caret and leaves it where
 * the next block begins, so the order of the two calls matters. CountEnvelopePages finds such
 * pages again by the built-in styles of their paragraphs.
 */
#include "editing/Envelope.h"

#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/PageCommands.h"
#include "editing/Primitives.h"
#include "editing/SectionCommands.h"
#include "editing/ShellHooks.h"
#include "editing/Typing.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "foundation/text/Formats.h"

#include <algorithm>
#include <memory>

namespace {

void InsertText(TDoc& doc, const std::string& text, const TTextPos& at) {
    TMemory m;
    m.SetData(text.data(), static_cast<int32_t>(text.size()));
    InsertPlainText(doc, m, at, 0);
}

// A share of 2500 in a width of 12240 gives 12240 * 2500 / 10000 = 3060, with any fraction cut
// off. The product is formed in 64 bits so that large option values do not overflow it.
int64_t Share(int32_t length, int32_t hundredthsOfPercent) {
    return static_cast<int64_t>(length) * hundredthsOfPercent / 10000;
}

bool HasAddressStyles(const TDoc& doc) {
    return doc.Styles && doc.Styles->IndexOfBuiltIn(kStyleEnvelopeAddress) >= 0 &&
           doc.Styles->IndexOfBuiltIn(kStyleEnvelopeReturn) >= 0;
}

std::string BuiltInAddressFonts() {
    const TResourceBlock block = LoadResourceData("ENVADDRFNT", "DOCTEMPLATE");
    return std::string(reinterpret_cast<const char*>(block.Data), block.Size);
}

// The user's address fonts, or the built-in ones, which then replace them.
std::unique_ptr<TDoc> OpenAddressFonts() {
    // This is a reference into the options, so the assignment below replaces the user's stored
    // text and lasts beyond this call.
    TEnvelopeOptions& e = Options().Internal.Envelopes;
    auto& open = EditingShellHooks().DocumentFromRtf;
    if (!e.AddrFont.empty()) {
        std::unique_ptr<TDoc> doc = open(e.AddrFont);
        if (doc && HasAddressStyles(*doc))
            return doc;
    }
    e.AddrFont = BuiltInAddressFonts();
    std::unique_ptr<TDoc> doc = open(e.AddrFont);
    return doc && HasAddressStyles(*doc) ? std::move(doc) : nullptr;
}

bool CaretInEmptyFirstParagraph(TDoc& doc) {
    const int32_t p = doc.Caret.Par;
    if (doc.Par(p).CharCount() != 1)
        return false;
    return doc.SectionOfParagraph(p).FirstPar == p;
}

// Six empty header and footer areas, each one tiny paragraph at the start of
// their story, so the envelope's pages show none of the letter's.
THeaderFooterSlots MakeEmptyHeadersFooters(TDoc& doc) {
    THeaderFooterSlots slots{};
    const TTextPos caret = doc.Caret;
    for (int i = 0; i < kHeaderFooterSlotCount; ++i) {
        // Each pass inserts at the story's start and pushes down the areas made before, so the
        // slots keep handles, which do not depend on position, rather than paragraph numbers.
        const int32_t start = doc.StoryFirstParagraph(kStoryHeadersFooters);
        const TTextPos at{start, 0, 0, 0};
        doc.PushFlags(kFlagInsertHeaderFooter);
        doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
        InsertText(doc, "\r", at);
        doc.PopFlags();
        // The step sets the whole format: every slot must be defined, or
        // the line width comes from an undefined right indent.
        TParFormat plain = DefaultParFormat();
        plain[kParStyle] = 0;
        FormatParagraphByStep(doc, start, plain);
        auto area = std::make_unique<TField>();
        area->Kind = kFieldHeaderFooter;
        const TObjectHandle handle = doc.Fields.Add(std::move(area));
        InsertFieldMarks(doc, handle, start, 0, start, doc.Par(start).CharCount());
        TCharFormat tiny;
        ResetCharFormat(tiny);
        tiny[kCharSize] = 2;
        const TFragment range{{start, 0, 0, 0}, {start, doc.Par(start).CharCount(), 0, 0}};
        FormatFont(doc, nullptr, &range, tiny, 0);
        slots[static_cast<size_t>(i)] = handle;
    }
    doc.Caret = caret;
    doc.SetFlag(kFlagPendingFormatChanged, false);
    return slots;
}

// Cuts the trailing line ends as each block wants them.
std::string TrimBlock(std::string text, bool delivery) {
    // The delivery block loses its trailing line ends: "A\r\n\r\n" becomes "A". Text that is
    // nothing but "\r\n" stays, as the size test wants a character before it.
    if (delivery) {
        while (text.size() >= 3 && text.ends_with("\r\n"))
            text.resize(text.size() - 2);
        return text;
    }
    // After text, the return block keeps exactly one line end: "A\r\n\r\n" becomes "A\r\n" and "A"
    // gains one, so the delivery block starts in a paragraph of its own.
    while (text.size() >= 5 && text.ends_with("\r\n\r\n"))
        text.resize(text.size() - 2);
    if (text.size() < 2 || !text.ends_with("\r\n"))
        text += "\r\n";
    return text;
}

// Writes one address block at the caret; returns its height in twips.
int32_t WriteBlock(TDoc& doc, const std::string& text, int32_t styleId, int32_t left, int32_t before,
                   int32_t textWidth) {
    const int32_t firstPar = doc.Caret.Par;
    doc.PushFlags(kFlagPlainInsert);
    doc.PrepareTypingFormat(doc.Caret, TDoc::TTypingStart::Fresh);
    InsertText(doc, text, doc.Caret);
    doc.PopFlags();
    // A text that ends with a line end leaves the caret in the empty
    // paragraph after it: that one belongs to the next block, and counting
    // its line would lift the delivery address by a line.
    int32_t lastPar = doc.Caret.Par;
    if (text.ends_with("\r\n") && lastPar > firstPar)
        --lastPar;
    const TFragment block{{firstPar, 0, 0, 0}, {lastPar, std::max(0, doc.Par(lastPar).CharCount() - 1), 0, 0}};
    const int32_t style = doc.Styles->IndexOfBuiltIn(styleId);
    if (style >= 0) {
        ApplyStyle(doc, nullptr, &block, style, true, nullptr, nullptr);
        // The style's character format, with its gaps filled from the document's defaults, is also
        // set directly on the text, so an earlier direct format does not show through.
        TCharFormat format = (*doc.Styles)[style].CharFormat;
        FillUndefinedCharAttrs(format, doc.DefaultCharFormat);
        FormatFont(doc, nullptr, &block, format, 0);
    }
    int32_t lines = 0;
    int32_t firstHeight = 0;
    for (int32_t p = firstPar; p <= lastPar; ++p) {
        TPar& par = doc.Par(p);
        // Lines are counted before the indent goes in, at the width the caller gives, which is the
        // whole page width here.
        par.RebuildLines(true, textWidth);
        if (p == firstPar && par.LineCount() > 0)
            firstHeight = doc.PixelsToTwips(par.Lines[0]->Height);
        lines += par.LineCount();
    }
    // The height takes the lines to be as tall as the first: three lines of 280 twips make 840,
    // and 360 of space before brings 1200.
    int32_t height = firstHeight * lines;
    if (left != 0 || before != 0) {
        TParFormat indent;
        ResetParFormat(indent);
        if (left != 0) {
            indent[kParLeftIndent] = left;
            FormatParagraphs(doc, nullptr, &block, indent);
        }
        if (before != 0) {
            TParFormat space;
            ResetParFormat(space);
            space[kParSpaceBefore] = before;
            const TFragment first{block.Start, {firstPar, std::max(0, doc.Par(firstPar).CharCount() - 1), 0, 0}};
            FormatParagraphs(doc, nullptr, &first, space);
            height += before;
        }
    }
    return height;
}

} // namespace

std::string EnvelopeAddressFontRtf() {
    // The document itself is dropped; opening it may first replace the option that is returned
    // next.
    std::unique_ptr<TDoc> doc = OpenAddressFonts();
    return Options().Internal.Envelopes.AddrFont;
}

void MakeEnvelope(TDoc& doc, const std::string& address, const std::string* returnAddress, bool keepSingleSection) {
    const TEnvelopeOptions& e = Options().Internal.Envelopes;
    // Sizes are twips, 1440 to the inch, so a side is held between 1 and 22 inches.
    const int32_t width = std::clamp(e.Width, 1440, 31680);
    const int32_t height = std::clamp(e.Height, 1440, 31680);
    doc.RebuildSectionRanges();
    // No break is made in an empty first paragraph of a section, provided the document has several
    // sections or the caller accepts a single one. An empty one-section document gets a break when
    // keepSingleSection is false.
    const bool needBreak =
        !CaretInEmptyFirstParagraph(doc) || (!keepSingleSection && doc.SectionCount() <= 1);
    // An empty last section of a letter, taken over for the envelope, is
    // made what a new one would be: its own empty headers and footers, and
    // a page of its own even after a continuous break.
    const bool takeOver = !needBreak && doc.SectionOfParagraph(doc.Caret.Par).FirstPar > 0;
    if (needBreak) {
        doc.PushFlags(kFlagPlainInsert);
        doc.PushFlags(kFlagCutBookmarks);
        doc.PrepareTypingFormat(doc.Caret, TDoc::TTypingStart::Fresh);
        // The length is given because the text holds a zero byte, at which a plain C string would
        // end.
        InsertText(doc, std::string("\x0c\x00\x01", 3), doc.Caret);
        doc.PopFlagsN(2);
        doc.SetFlag(kFlagSectionRangesStale, true);
        doc.RebuildSectionRanges();
    }
    if (needBreak || takeOver) {
        const THeaderFooterSlots slots = MakeEmptyHeadersFooters(doc);
        doc.RebuildSectionRanges();
        ChangeSectionHeaders(doc, doc.SectionOfParagraph(doc.Caret.Par), slots);
    }

    doc.RebuildSectionRanges();
    TSection& section = doc.SectionOfParagraph(doc.Caret.Par);
    TPageParams page;
    InitPageParams(page);
    page.PageWidth = width;
    page.PageHeight = height;
    page.Orientation = 1;
    page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 0;
    page.HeaderDistance = page.FooterDistance = 0;
    const int32_t last = std::min(section.LastPar, doc.StoryLastParagraph(kStoryMain));
    const TFragment sectionRange{{section.FirstPar, 0, 0, 0}, {last, doc.Par(last).CharCount(), 0, 0}};
    ChangePageSettings(doc, page, sectionRange);
    FormatSections(doc, sectionRange, TSectionFormat{});
    // The paragraph before the section carries its break; takeOver holds only when there is such a
    // paragraph, so the index is not negative.
    if (takeOver)
        ChangeSectionBreak(doc, section.FirstPar - 1, kBreakNextPage);

    // Without a usable font document the text takes the styles the document already has, and
    // WriteBlock leaves out a style it does not find.
    if (std::unique_ptr<TDoc> fonts = OpenAddressFonts()) {
        const std::vector<int32_t> styles{fonts->Styles->IndexOfBuiltIn(kStyleEnvelopeAddress),
                                          fonts->Styles->IndexOfBuiltIn(kStyleEnvelopeReturn)};
        ImportStylesAsOneChange(doc, *fonts->Styles, styles, true, nullptr);
    }

    int32_t returnHeight = 0;
    if (returnAddress)
        returnHeight = WriteBlock(doc, TrimBlock(*returnAddress, false), kStyleEnvelopeReturn,
                                  static_cast<int32_t>(Share(width, e.RA_Left)),
                                  static_cast<int32_t>(Share(height, e.RA_Top)), width);
    // The space is counted from the end of the return block: with 2376 wanted from the page top
    // and 1200 used, 1176 remain. A taller return block gives 0, not a negative space.
    const int32_t top = static_cast<int32_t>(std::max<int64_t>(0, Share(height, e.DA_Top) - returnHeight));
    WriteBlock(doc, TrimBlock(address, true), kStyleEnvelopeAddress, static_cast<int32_t>(Share(width, e.DA_Left)),
               top, width);
    doc.SetFlag(kFlagKeepCharFormat, false);
}

int32_t CountEnvelopePages(TDoc& doc) {
    int32_t count = 0;
    // Pages are taken from the last one back, and the first without an address paragraph ends the
    // count, so envelopes followed by other pages are not counted.
    for (int32_t i = doc.PageCount() - 1; i >= 1; --i) {
        const TPage& page = *doc.Pages[static_cast<size_t>(i)];
        bool envelope = false;
        for (auto it = page.Lines.rbegin(); it != page.Lines.rend() && !envelope; ++it) {
            const TPar* par = (*it)->Par;
            if (!par)
                continue;
            const int32_t style = par->Format[kParStyle];
            if (doc.Styles->ValidIndex(style)) {
                const int32_t id = (*doc.Styles)[style].BuiltInId;
                envelope = id == kStyleEnvelopeAddress || id == kStyleEnvelopeReturn;
            }
        }
        if (!envelope)
            break;
        ++count;
    }
    return count;
}

void InstallEnvelopeCommands() {
    SetCommandRoutine<kOpEnvelope>([](TCommandContext& c, const TEnvelopeArgs& a) {
        // An empty return address is passed as null, which drops the block instead of writing an
        // empty line.
        MakeEnvelope(c.Doc, a.Address, a.ReturnAddress.empty() ? nullptr : &a.ReturnAddress, a.ForPrinting != 0);
    });
}
