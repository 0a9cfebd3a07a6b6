/*
 * Turns the state of a document into the short texts of the status bar. StatusPanelText is the
 * entry: it picks the builder for a panel kind, and for the two position panels first resolves a
 * copy of the caret. An empty result means the panel shows nothing. The caller owns the
 * TPanelState and passes the same one again, since the page total is written back into it. Word
 * and character counts come from the statistics module, writing time and speed from the document's
 * own counters.
 */
#include "shell/StatusPanels.h"

#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/PaperSizes.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/Statistics.h"
#include "files/DocumentFiles.h"
#include "files/FormatCodes.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Languages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Fill takes its arguments as strings, so plain numbers pass through here.
std::string Number(int64_t n) { return std::to_string(n); }

// The panel texts' "%d" places take numbers given as text.
std::string Fill(const char* pattern, std::initializer_list<std::string> args) {
    std::string out;
    auto arg = args.begin();
    for (const char* p = pattern; *p; ++p) {
        // A place is replaced only while arguments remain; a surplus "%d" stays in the text as it
        // is. Inserted text is not scanned again, so a "%" in an argument does no harm. "Sec
        // %d/%d" with 2 and 3 gives "Sec 2/3".
        if (p[0] == '%' && (p[1] == 'd' || p[1] == 's') && arg != args.end()) {
            out += *arg++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The number is the section's position in the document's section ranges, counted from 1. The
// ranges must be up to date, which PageSectionText sees to; a section not found among them counts
// as the first.
int32_t SectionNumber(TDoc& doc, int32_t par) {
    const TSection* section = &doc.SectionOfParagraph(par);
    const auto& ranges = doc.SectionRanges();
    const auto it = std::find(ranges.begin(), ranges.end(), section);
    return it == ranges.end() ? 1 : static_cast<int32_t>(it - ranges.begin()) + 1;
}

std::string PageSectionText(TDoc& doc, const TTextPos& caret, TPanelState& state) {
    // Both the count and SectionNumber read the ranges, so they are rebuilt before either.
    doc.RebuildSectionRanges();
    const int32_t sections = std::max(1, doc.SectionCount());
    // While a header or footer is edited the section is the caret page's.
    int32_t section = 1;
    // The page index is checked first because the caret's page may not be laid out yet. A page
    // without main lines falls back to the caret's paragraph.
    if (doc.IsEditingHeaderFooter() && caret.Page >= 0 && caret.Page < doc.PageCount() &&
        !doc.Pages[size_t(caret.Page)]->MainLines.empty())
        section = SectionNumber(doc, doc.Pages[size_t(caret.Page)]->MainLines.front()->Par->Index);
    else
        section = SectionNumber(doc, caret.Par);
    // The draft view shows no page numbers and returns before ShownPageTotal is touched.
    if (doc.ViewMode == kViewDraft)
        return Fill("Sec %d/%d", {Number(section), Number(sections)});
    // Until the pages after the view are placed, the total is the one their
    // kept line heights give.
    state.ShownPageTotal = doc.EstimatedPageCount();
    // The caret's page counts from 0 and is shown from 1, so page index 2 of 7 reads "Page 3/7".
    // The total is at least 1, even for a document with no page placed.
    return Fill("Page %d/%d   Sec %d/%d",
                       {Number(caret.Page + 1), Number(std::max(1, state.ShownPageTotal)), Number(section),
                        Number(sections)});
}

std::string LineColumnText(TDoc& doc, const TTextPos& caret) {
    // With a selection there is no single line and column to show.
    if (doc.HasSelection() || caret.Par < 0 || caret.Par >= doc.ParCount())
        return "";
    TPar& par = doc.Par(caret.Par);
    // The paragraph may have no line layout yet, or the caret's line index may not fit it; the
    // panel then stays empty.
    if (caret.Line < 0 || caret.Line >= int32_t(par.Lines.size()))
        return "";
    const TLine& line = *par.Lines[size_t(caret.Line)];
    // Offset counts within the paragraph, so the line's first character is taken off: offset 25 in
    // a line starting at 20 is column 6.
    const int32_t column = caret.Offset - line.FirstChar + 1;
    const TPage* page = line.Page;
    int32_t onPage = 0;
    if (page) {
        const auto& lines = page->MainLines;
        const auto it = std::find(lines.begin(), lines.end(), &line);
        onPage = it == lines.end() ? 0 : static_cast<int32_t>(it - lines.begin());
    }
    if (doc.ViewMode == kViewDraft) {
        // The draft view numbers lines through the whole document, so the lines of all earlier
        // pages are added. With 40 and 38 lines on the first two pages, index 4 on the third gives
        // 40 + 38 + 4 + 1 = 83.
        int32_t before = 0;
        for (int32_t p = 0; page && p < page->PageIndex && p < doc.PageCount(); ++p)
            before += static_cast<int32_t>(doc.Pages[size_t(p)]->MainLines.size());
        return Fill("Line %d   Col %d", {Number(before + onPage + 1), Number(column)});
    }
    const std::string at = FormatMeasure(doc.PixelsToTwips(line.Y));
    return Fill("At %s  Line %d  Col %d", {at, Number(onPage + 1), Number(column)});
}

std::string LanguageText(TDoc& doc, const TTextPos& caret) {
    if (caret.Par < 0 || caret.Par >= doc.ParCount())
        return "";
    const int32_t language = doc.LanguageAt(caret.Par, caret.Offset);
    // Text without a language and text whose language is undefined both leave the panel empty.
    if (language == kNoLanguage || language == int32_t(kUndefinedAttr))
        return "";
    // The locale's name at once: the whole sorted list of names is only made
    // for the odd language it does not name.
    const std::string name = LocaleLanguageName(language);
    return name.empty() ? GetLangManager().LanguageName(language) : name;
}

// Unsaved, restored and encrypted documents have no file size to show.
std::string FileSizeText(const TDoc& doc) {
    if (doc.Flag(kFlagUntitled) || doc.Flag(kFlagRestoredFromSafeCopy) || doc.DocFormat == kFormatEncrypted ||
        doc.FileName.empty())
        return "";
    std::error_code error;
    // The size is that of the file on disk, not of the text being edited; the error_code form lets
    // a file that has vanished give an empty panel instead of an exception.
    const uintmax_t size = std::filesystem::file_size(doc.FileName, error);
    if (error)
        return "";
    return Fill("%s bytes", {FormatGroupedNumber(double(size))});
}

// '1' for an icon that is on.
std::string StatusIconsText(const TDoc& doc) {
    // The string needs one character per TStatusIcon, since the enum values are its indexes. "010"
    // means only the restored icon is on.
    std::string icons = "000";
    if (doc.Flag(kFlagHasSafeCopy))
        icons[kIconSafeCopy] = '1';
    if (doc.Flag(kFlagRestoredFromSafeCopy))
        icons[kIconRestored] = '1';
    if (doc.DocFormat == kFormatEncrypted)
        icons[kIconEncrypted] = '1';
    return icons;
}

} // namespace

// The statistics' own count, so the panels agree with the Word Count
// command; the whole text, whatever is selected. The paragraphs keep their
// counts, so a refresh after a keystroke counts only the edited one.
TStatusCounts CountStatusText(TDoc& doc) {
    TStatusCounts counts;
    // The endnotes are the last story counted. If their last paragraph is unknown or out of range,
    // the count runs to the document's last paragraph.
    const int32_t end = doc.StoryLastParagraph(kStoryEndnotes);
    const int32_t last = end < 0 || end >= doc.ParCount() ? doc.ParCount() - 1 : end;
    if (last < 0)
        return counts;
    const TTextCounts text = CountWholeParagraphs(doc, 0, last);
    counts.Words = text.Words;
    counts.CharsWithoutSpaces = text.CharsWithoutSpaces;
    counts.CharsWithSpaces = text.CharsWithSpaces;
    return counts;
}

// 3725000 ms gives 1 hour, 2 minutes left in the hour and 5 seconds left in the minute:
// "01:02:05". Hours are not wrapped at 24, and a negative time counts as 0.
std::string WritingTimeText(double milliseconds) {
    const int64_t ms = static_cast<int64_t>(std::max(0.0, milliseconds));
    const int64_t hours = ms / 3600000;
    const int64_t minutes = (ms - hours * 3600000) / 60000;
    const int64_t seconds = (ms - (ms / 60000) * 60000) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", int(hours), int(minutes), int(seconds));
    return text;
}

std::string WritingSpeedText(int32_t typedChars, double milliseconds) {
    // The lower limit also keeps the division below away from zero.
    if (milliseconds < kWritingSpeedAfterMs || typedChars <= 0)
        return "";
    // 300 characters in 90000 ms give 200 a minute; fractions are cut off.
    const int64_t speed = static_cast<int64_t>(double(typedChars) * 60000.0 / milliseconds);
    return Fill("%d chars/min", {Number(speed)});
}

std::string StatusPanelText(TDoc& doc, int32_t kind, TPanelState& state) {
    // ResolvePosition works on a copy, so asking for a panel text does not move the document's own
    // caret.
    TTextPos caret = doc.Caret;
    if (kind == kPanelPageSection || kind == kPanelLineColumn)
        doc.ResolvePosition(caret, false);
    switch (kind) {
    case kPanelPageSection:
        return PageSectionText(doc, caret, state);
    case kPanelLineColumn:
        return LineColumnText(doc, caret);
    case kPanelModified:
        // The clip store is a document too, but its changes are not reported as unsaved.
        return doc.Modified && !doc.Flag(kFlagIsClipStore) ? "Modified" : "";
    case kPanelInsertMode:
        return state.InsertMode == 0 ? "Ins" : "Ovr";
    case kPanelStatusIcons:
        return StatusIconsText(doc);
    case kPanelLanguage:
        return LanguageText(doc, caret);
    case kPanelSpellcheck: {
        // A number that changes whenever the icon must be drawn anew.
        const bool checking = Options().Flags2 & (1u << 7);
        // The low bit is the print preview, the rest the icon cell. State 5 is animated: with
        // frame 3 it gives cell 8, hence 16, or 17 in the preview. With checking switched off the
        // cell is 0.
        const int32_t cell = checking ? doc.SpellCheckState + (doc.SpellCheckState == 5 ? state.SpellAnimFrame : 0) : 0;
        return Number(cell * 2 + (doc.PrintPreview ? 1 : 0));
    }
    case kPanelCharsWithoutSpaces:
        // Each count panel runs its own count; the counts kept by the paragraphs make repeating it
        // cheap.
        return Fill("Chars: %s", {FormatGroupedNumber(CountStatusText(doc).CharsWithoutSpaces)});
    case kPanelCharsWithSpaces:
        return Fill("Chars: %s", {FormatGroupedNumber(CountStatusText(doc).CharsWithSpaces)});
    case kPanelWords:
        return Fill("Words: %s", {FormatGroupedNumber(CountStatusText(doc).Words)});
    case kPanelFileSize:
        return FileSizeText(doc);
    case kPanelWritingTime:
        return WritingTimeText(doc.EditingTime);
    case kPanelWritingSpeed:
        return WritingSpeedText(doc.TypedChars, doc.EditingTime);
    default:
        return "";
    }
}
