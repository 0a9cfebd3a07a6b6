/*
 * Turns the document's formatting into the book's style sheet. CollectEbookFormats counts
 * paragraph and character formats separately for body text and each heading level, and the most
 * frequent one becomes the rule of the p or h element. WriteEbookStyleSheets then writes the other
 * records as classes that hold only their differences from that rule. Class names end in a
 * record's index in its frequency list, so the lists must keep their order once names are in use.
 * EmbedEbookFonts reads the collected formats and supplies the @font-face rules, so it runs
 * between the two. Em values are measured against the base size of pass.Context, which must be set
 * before any CSS is built.
 */
#include "formats/ebook/EbookPass.h"

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/Resources.h"
#include "foundation/text/TextUtils.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace {

// Zero is a real value, not a missing one: a bold slot of 0 writes "font-weight:normal", an
// undefined one writes nothing.
bool Defined(int32_t value) { return value != kUndefinedAttr; }

// Adds the line height to the character slots, so runs with the same characters but different line
// heights are counted as separate records. The record starts zeroed because the frequency list is
// handed its raw memory.
TEbookCharRecord ToRecord(const TCharFormat& format, int32_t lineHeight) {
    TEbookCharRecord record{};
    std::copy(format.Slot.begin(), format.Slot.end(), record.begin());
    record[kEbookLineHeightSlot] = lineHeight;
    return record;
}

// The line height is left behind; a caller that needs it must take it from the record.
TCharFormat FromRecord(const TEbookCharRecord& record) {
    TCharFormat format;
    std::copy(record.begin(), record.begin() + kCharSlotCount, format.Slot.begin());
    return format;
}

// The list must have been made with this record size. The result is a copy, so a caller can edit
// it while the list stays as it was, as the plain copy in CollectEbookFormats does.
TEbookCharRecord RecordAt(const TFrequencyMemList& list, int index) {
    TEbookCharRecord record;
    std::memcpy(record.data(), list.Record(index), sizeof(record));
    return record;
}

TParFormat ParRecordAt(const TFrequencyMemList& list, int index) {
    TParFormat format;
    std::memcpy(format.Slot.data(), list.Record(index), sizeof(format.Slot));
    return format;
}

// The CSS builders end each declaration with ";", which lets them be joined; the last one is
// dropped just before the closing brace.
void TrimSemicolons(std::string& text) {
    while (!text.empty() && text.back() == ';')
        text.pop_back();
}

// Gives null for an index outside the registry or when there is no font manager, so callers test
// the result instead of the index. The registry keeps ownership of the entry.
const TRegFont* FontEntry(int32_t index) {
    if (!FontManagerExists() || index < 0 || index >= static_cast<int32_t>(FontManager().Registry().size()))
        return nullptr;
    return FontManager().Registry()[static_cast<size_t>(index)].get();
}

std::string FontName(int32_t index) {
    const TRegFont* entry = FontEntry(index);
    return entry ? FontManager().GetName(*entry) : std::string();
}

// The size that 1em stands for in the current context, in half-points. Without a usable base size
// it is 24, that is 12 points, which also keeps TwipsToEm from dividing by zero.
int32_t BaseHalfPoints(const TEbookPass& pass) {
    const int32_t size = pass.Contexts[static_cast<size_t>(pass.Context)].Base[kCharSize];
    return Defined(size) && size > 0 ? size : 24;
}

// The run's size in em mode: scripts are shown at 65 percent.
int32_t RunHalfPoints(const TEbookCharRecord& format) {
    int32_t size = format[kCharSize];
    // Zero means "no size of its own"; TwipsToEm takes that as a request for the context's base
    // size.
    if (!Defined(size) || size <= 0)
        return 0;
    // The size is scaled by ten so that the percentage works on finer steps: 24 becomes 240, then
    // 156, then 15 half-points.
    if (format[kCharScript] == 1 || format[kCharScript] == 2)
        size = MulDivPercent(size * 10, 65) / 10;
    return size;
}

} // namespace

int32_t ParagraphHeadingLevel(const TDoc& doc, int32_t par) { return HeadingLevelOfStyle(doc, par); }

// The context number is the heading level: 0 gives "p" and 2 gives "h2". The same text is used
// inside class names.
std::string EbookTagName(int context) { return context == 0 ? std::string("p") : "h" + std::to_string(context); }

// Maps formats that look the same in the book to one value, so that they are counted together and
// share a class.
void NormalizeEbookCharFormat(TCharFormat& f) {
    if (Options().LoadSave.EbookFntSave == 0) {
        f[kCharFont] = kUndefinedAttr;
    } else if (const TRegFont* entry = FontEntry(f[kCharFont])) {
        // Character-set variants of one face count as one.
        const auto& registry = FontManager().Registry();
        // Starts from the font itself and moves only to a strictly lower character set, so the
        // variants of a face all end at the same registry index.
        int32_t best = f[kCharFont];
        for (size_t i = 0; i < registry.size(); ++i) {
            const TRegFont& other = *registry[i];
            if (other.FaceId == entry->FaceId && other.Charset < registry[static_cast<size_t>(best)]->Charset)
                best = static_cast<int32_t>(i);
        }
        f[kCharFont] = best;
    }
    // The CSS writer knows one kind of strike-through, so a double one is counted as a single one.
    if (f[kCharDoubleStrikeout] == 1)
        f[kCharStrikeout] = 1;
    // Shadow has no CSS here and is shown as bold.
    if (f[kCharShadow] == 1)
        f[kCharBold] = 1;
    // Automatic, embossed and engraved text all become colour 0, which the element rule leaves
    // out.
    if (f[kCharColor] == kColorAuto || f[kCharEmboss] == 1 || f[kCharEngrave] == 1)
        f[kCharColor] = 0;
    // Runs that differ only in these slots fall into one record. The clearing comes last so that
    // the tests above see the format as it was given.
    for (int slot : {5, 7, 8, 9, 10, 11, 12, 13, 14, 18, 21, 22})
        f[slot] = kUndefinedAttr;
}

// Gives the paragraph format in the form that is counted. Slots that are made undefined here
// cannot split paragraphs into separate classes.
TParFormat ReducedEbookParFormat(const TEbookPass& pass, int32_t par, bool picture) {
    const TPar& p = pass.Doc.Par(par);
    TParFormat f = p.Format;
    for (int slot = 0; slot < kParSlotCount; ++slot)
        if (!(slot <= 7 || slot == 9 || slot == 11 || slot == 12))
            f[slot] = kUndefinedAttr;
    // A picture paragraph is centred without space around it, whatever its own alignment and
    // spacing; its indents are kept.
    if (picture) {
        f[kParSpaceBefore] = 0;
        f[kParSpaceAfter] = 0;
        f[kParAlignment] = 1;
    } else if (f[kParSpaceBefore] == kAutoParSpace &&
               par == pass.Doc.StoryFirstParagraph(pass.Doc.StoryOfParagraph(par))) {
        // Automatic space above the first paragraph of a story is dropped; elsewhere the effective
        // spacing computed for the paragraph is used.
        f[kParSpaceBefore] = 0;
        f[kParSpaceAfter] = p.EffectiveSpaceAfter;
    } else {
        f[kParSpaceBefore] = p.EffectiveSpaceBefore;
        f[kParSpaceAfter] = p.EffectiveSpaceAfter;
    }
    return f;
}

// Gives a line height only for spacing stored as a multiple, in units where 240 is one line. It
// travels with the character records because the CSS writes it beside the font size.
int32_t EbookLineHeight(const TEbookPass& pass, int32_t par) {
    const TParFormat& f = pass.Doc.Par(par).Format;
    if (f[kParLineSpacingMultiple] == 1 && !pass.SingleSpaced)
        return f[kParLineSpacing];
    return kUndefinedAttr;
}

// A half-point is 10 twips, so the em value is twips / (10 * base). With a base of 24, 360 twips
// give 360 / 240 = "1.5em" and -120 give "-.5em". A base of 0 or less selects the base size of the
// current context.
std::string TwipsToEm(const TEbookPass& pass, int32_t twips, int32_t baseHalfPoints) {
    const int32_t base = baseHalfPoints > 0 ? baseHalfPoints : BaseHalfPoints(pass);
    const double value = static_cast<double>(twips) / (10.0 * base);
    char buffer[32];
    // Locale-free: the book always uses "." as its decimal separator.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 2);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // Zero is written without a unit.
    if (text == "0" || text == "-0")
        return "0";
    // Drops the zero before the decimal point to shorten the sheet; the minus sign has to stay in
    // front.
    if (text.starts_with("0."))
        text.erase(0, 1);
    else if (text.starts_with("-0."))
        text.erase(1, 1);
    return text + "em";
}

// Writes a declaration only for defined slots, so a record from which equal attributes were
// cleared yields just its differences. The result keeps its closing semicolon.
std::string ParFormatToEbookCss(const TEbookPass& pass, const TParFormat& f) {
    std::string css;
    auto em = [&](const char* name, int slot) {
        if (Defined(f[slot]))
            css += std::string(name) + ":" + TwipsToEm(pass, f[slot]) + ";";
    };
    em("text-indent", kParFirstIndent);
    em("margin-left", kParLeftIndent);
    if (Defined(f[kParLineSpacing])) {
        const int32_t value = f[kParLineSpacing];
        // A multiple becomes a percentage of 240: 360 gives 150%. Otherwise a negative value is a
        // height of its own, so -240 at a base of 24 gives 1em, and a positive one becomes plain
        // single spacing.
        if (Defined(f[kParLineSpacingMultiple]) && f[kParLineSpacingMultiple] != 0)
            css += "line-height:" + std::to_string(MulDiv(value, 100, 240)) + "%;";
        else if (value < 0)
            css += "line-height:" + TwipsToEm(pass, -value) + ";";
        else if (value > 0)
            css += "line-height:1;";
    }
    em("margin-right", kParRightIndent);
    if (Defined(f[kParAlignment])) {
        // The table is indexed by the alignment value; the clamp keeps other values inside it.
        static const char* const kAlign[] = {"left", "center", "right", "justify"};
        css += std::string("text-align:") + kAlign[std::clamp(f[kParAlignment], 0, 3)] + ";";
    }
    if (Defined(f[kParKeepWithNext]))
        css += std::string("page-break-after:") + (f[kParKeepWithNext] ? "avoid" : "auto") + ";";
    if (Defined(f[kParKeepIntact]))
        css += std::string("page-break-inside:") + (f[kParKeepIntact] ? "avoid" : "auto") + ";";
    if (Defined(f[kParWidowControl])) {
        // A control value of 1 asks for two lines at the page break, and 0 for one, which switches
        // the control off.
        const std::string n = std::to_string(f[kParWidowControl] + 1);
        css += "widows:" + n + ";orphans:" + n + ";";
    }
    em("margin-top", kParSpaceBefore);
    em("margin-bottom", kParSpaceAfter);
    return css;
}

// Element rules ask for percentSizes, class rules for em sizes relative to their element.
// ownHalfPoints is the run's full size, for use when the size slot was cleared because it equals
// the base.
std::string CharFormatToEbookCss(const TEbookPass& pass, const TEbookCharRecord& f, bool percentSizes,
                                 int32_t ownHalfPoints) {
    std::string css;
    if (Defined(f[kCharFont])) {
        if (const TRegFont* entry = FontEntry(f[kCharFont])) {
            const std::string name = FontManager().GetName(*entry);
            // A family name with a space is put in quotes.
            css += "font-family:" + (name.find(' ') != std::string::npos ? "\"" + name + "\"" : name);
            // The generic family is a fallback for readers that lack the font. Symbol fonts get
            // none, since a text face would show other characters for their codes.
            if (entry->RefersToFamily && entry->Charset != platform::kCharsetSymbol &&
                entry->FamilyIndex >= 0 &&
                entry->FamilyIndex < static_cast<int32_t>(FontManager().Families().size())) {
                switch (FontManager().Families()[static_cast<size_t>(entry->FamilyIndex)].PitchAndFamily & 0xF0) {
                case 0x10: css += ",serif"; break;
                case 0x20: css += ",sans-serif"; break;
                case 0x30: css += ",monospace"; break;
                case 0x40: css += ",cursive"; break;
                case 0x50: css += ",fantasy"; break;
                default: break;
                }
            }
            css += ";";
        }
    }
    // With percentSizes, 22 half-points are 100%, so 24 give 109%. Otherwise the size is in em of
    // the context, and 12 at a base of 24 gives .5em. The line height is written only together
    // with a size.
    if (Defined(f[kCharSize])) {
        if (percentSizes)
            css += "font-size:" + std::to_string(MulDiv(100, f[kCharSize], 22)) + "%;";
        else
            css += "font-size:" + TwipsToEm(pass, RunHalfPoints(f) * 10) + ";";
        if (Defined(f[kEbookLineHeightSlot]))
            css += "line-height:" + std::to_string(MulDiv(f[kEbookLineHeightSlot], 100, 240)) + "%;";
    }
    if (Defined(f[kCharBold]))
        css += f[kCharBold] ? "font-weight:bold;" : "font-weight:normal;";
    if (Defined(f[kCharItalic]))
        css += f[kCharItalic] ? "font-style:italic;" : "font-style:normal;";
    if (Defined(f[kCharColor]))
        css += "color:" + EbookColorText(f[kCharColor]) + ";";
    if (Defined(f[kCharHighlight]))
        css += "background:" +
               (f[kCharHighlight] == kColorAuto ? std::string("transparent") : EbookColorText(f[kCharHighlight])) + ";";
    if (Defined(f[kCharScript]))
        css += f[kCharScript] == 0 ? "vertical-align:baseline;"
               : f[kCharScript] == 1 ? "vertical-align:super;"
                                     : "vertical-align:sub;";
    // In CSS an em in these properties refers to the element's own font size, not its parent's. If
    // no own size is known this is 0 and TwipsToEm uses the base size.
    const int32_t ownSize = ownHalfPoints > 0 ? ownHalfPoints : RunHalfPoints(f);
    if (Defined(f[kCharSpacing]))
        css += "letter-spacing:" + TwipsToEm(pass, f[kCharSpacing], ownSize) + ";";
    // The offset times 20 gives twips: an offset of 3 in a run of 24 half-points is 60 / 240 =
    // .25em. This comes after the script's vertical-align, and in CSS the later declaration wins.
    if (Defined(f[kCharVerticalOffset]))
        css += f[kCharVerticalOffset] != 0
                   ? "vertical-align:" + TwipsToEm(pass, f[kCharVerticalOffset] * 20, ownSize) + ";"
                   : std::string("vertical-align:baseline;");
    // Both lines share one CSS property, so they must be written together; two separate
    // declarations would leave only the second. An undefined slot counts as no line, which fits
    // because the base format never carries either.
    if (Defined(f[kCharUnderline]) || Defined(f[kCharStrikeout])) {
        const bool underline = Defined(f[kCharUnderline]) && f[kCharUnderline] > 0;
        const bool strike = Defined(f[kCharStrikeout]) && f[kCharStrikeout] > 0;
        css += std::string("text-decoration:") +
               (underline && strike ? "underline line-through;"
                : underline         ? "underline;"
                : strike            ? "line-through;"
                                    : "none;");
    }
    return css;
}

// Builds the marker first, hence the document that is not const. Tabs become spaces and the text
// stops at the paragraph end; a paragraph without a marker gives an empty string.
std::u16string ListMarkerTextOf(TDoc& doc, int32_t par) {
    TPar& p = doc.Par(par);
    if (!p.ListMarker)
        return {};
    p.ListMarker->BuildWideText();
    std::u16string text;
    for (int32_t i = 0; i < p.ListMarker->CharCount(); ++i) {
        const char16_t c = p.ListMarker->WideChar(i);
        if (c == kCodeParEnd)
            break;
        text += c == kCodeTab ? u' ' : c;
    }
    return text;
}

namespace {

// True for a bullet level whose text is exactly one character and which shows a picture or uses a
// symbol font.
bool IsBulletGlyphLevel(const TAutoList& list, int32_t levelIndex) {
    const TListLevel* level = list.UsedLevel(levelIndex);
    if (!level || !list.IsBulletLevel(levelIndex) || level->LevelText.size() != 1)
        return false;
    if (level->PictureBullet != kNoObject)
        return true;
    const int32_t font = level->MarkerFormat[kCharFont];
    return Defined(font) && FontEntryCharset(font) == platform::kCharsetSymbol;
}

} // namespace

// Decides whether the paragraph becomes a list element or keeps its marker as text. Headings stay
// headings and so keep the marker as text. CollectEbookFormats asks this when it counts marker
// text, so QualifiedLists must be filled before it runs.
bool IsHtmlListItem(const TEbookPass& pass, int32_t par) {
    if (Options().LoadSave.EbookForceManualLists)
        return false;
    const TPar& p = pass.Doc.Par(par);
    const TAutoList* list = pass.Doc.Lists.Get(p.Format[kParList]);
    if (!list || HeadingLevelOfStyle(pass.Doc, par) != 0)
        return false;
    if (IsBulletGlyphLevel(*list, p.Format[kParListLevel]))
        return true;
    return pass.QualifiedLists.contains(p.Format[kParList]);
}

// The pair that WriteEbookStyleSheets reads back as record[0] and record[1]: left indent, then
// number format. Only level 0 has an indent, so deeper levels get no margin of their own. The
// paragraph must belong to a list.
std::array<int32_t, 2> ListFormatRecord(const TEbookPass& pass, int32_t par) {
    const TPar& p = pass.Doc.Par(par);
    const TAutoList* list = pass.Doc.Lists.Get(p.Format[kParList]);
    const int32_t level = list->IsSingleLevel() ? 0 : std::clamp(p.Format[kParListLevel], 0, kListLevelCount - 1);
    const TListLevel* used = list->UsedLevel(level);
    return {level == 0 ? p.Format[kParLeftIndent] : kUndefinedAttr, used ? used->NumberFormat : 0};
}

TCharFormat EbookStartFormat(TDoc& doc, int32_t par) {
    TCharFormat format;
    doc.CharFormatInParagraph(par, 0, format);
    return format;
}

// Fills the frequency lists and picks each context's base format. Paragraph formats weigh 1 per
// paragraph and character formats weigh their text length, so the commonest look becomes the
// element rule. Automatic notes are numbered in the same walk.
void CollectEbookFormats(TEbookPass& pass) {
    TDoc& doc = pass.Doc;
    // The endnotes' last paragraph ends the range, so the stories before it are counted too.
    const int32_t end = doc.StoryLastParagraph(kStoryEndnotes) + 1;
    // Separate counters: index 0 for footnotes, 1 for endnotes.
    int32_t noteNumbers[2] = {0, 0};
    for (int32_t par = 0; par < end; ++par) {
        TPar& p = doc.Par(par);
        TEbookContext& context = pass.Contexts[static_cast<size_t>(ParagraphHeadingLevel(doc, par))];
        const TParFormat reduced = ReducedEbookParFormat(pass, par, IsPictureParagraph(doc, par));
        context.ParFormats.Add(reduced.Slot.data(), 1);
        const int32_t lineHeight = EbookLineHeight(pass, par);
        auto count = [&](const TCharFormat& current, int32_t weight) {
            // Several attribute changes in a row leave no text between them; the formats in
            // between must not become records.
            if (weight <= 0)
                return;
            TCharFormat f = current;
            NormalizeEbookCharFormat(f);
            TEbookCharRecord record = ToRecord(f, lineHeight);
            context.CharFormats.Add(record.data(), weight);
            // Small capitals are shown in two sizes, so the reduced one needs a record as well: 24
            // half-points give 19. The test uses the format as it was before normalizing.
            if (current[kCharSmallCaps] > 0 && Defined(record[kCharSize])) {
                record[kCharSize] = MulDiv(record[kCharSize], 80, 100);
                context.CharFormats.Add(record.data(), weight);
            }
        };
        TCharFormat current = EbookStartFormat(doc, par);
        int32_t pending = 0;
        // A marker written as text has the paragraph's start format, so its length counts towards
        // that format.
        if (p.Format[kParList] != kNoAutoList && !IsHtmlListItem(pass, par))
            pending += static_cast<int32_t>(ListMarkerTextOf(doc, par).size());
        p.Normalize();
        TStreamWalker walker(p.Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (!e.IsItem) {
                pending += e.Length;
            } else if (IsAttributeKind(e.Kind)) {
                // The text so far belongs to the old format and is counted before the attribute
                // changes.
                count(current, pending);
                pending = 0;
                current[e.Kind] = static_cast<int32_t>(e.Value);
            } else if (IsCharacterKind(e.Kind)) {
                ++pending;
            } else if (e.Kind == kItemRangeStart) {
                TField* field = doc.Fields.Get(e.Value);
                if (field && field->Kind == kFieldNoteReference && field->Automatic)
                    field->Number = ++noteNumbers[field->Endnote ? 1 : 0];
            }
        }
        // The last run has no attribute change after it and is counted here.
        count(current, pending);
    }
    for (TEbookContext& context : pass.Contexts) {
        // A context without text has no most frequent record and keeps the base it already has.
        if (context.CharFormats.Count() == 0)
            continue;
        TEbookCharRecord top = RecordAt(context.CharFormats, context.CharFormats.MaxIndex());
        const bool decorated = (Defined(top[kCharUnderline]) && top[kCharUnderline] != 0) ||
                               (Defined(top[kCharStrikeout]) && top[kCharStrikeout] != 0) ||
                               (Defined(top[kCharDoubleStrikeout]) && top[kCharDoubleStrikeout] != 0) ||
                               (Defined(top[kCharHighlight]) && top[kCharHighlight] != kColorAuto);
        if (decorated) {
            // Underline, strike-through and highlight never go into an element
            // rule: a plain copy leads the list.
            top[kCharUnderline] = 0;
            top[kCharStrikeout] = 0;
            top[kCharDoubleStrikeout] = 0;
            top[kCharHighlight] = kColorAuto;
            TFrequencyMemList list(sizeof(TEbookCharRecord));
            // The extra 1 makes the plain copy the most frequent: if the decorated record leads
            // with 50, the copy enters with 51. The decorated record is added again below and so
            // gets a class of its own.
            list.Add(top.data(), context.CharFormats.MaxCount() + 1);
            for (int i = 0; i < context.CharFormats.Count(); ++i)
                list.Add(context.CharFormats.Record(i), context.CharFormats.RecordCount(i));
            context.CharFormats = std::move(list);
        }
        // Taken after the possible exchange of the list, so the base has no underline,
        // strike-through or highlight.
        context.Base = FromRecord(RecordAt(context.CharFormats, context.CharFormats.MaxIndex()));
    }
}

// Splits the option text into one name per line. CR LF yields an empty piece between the two
// characters, which the length test skips, as it does blank lines.
std::vector<std::string> EbookFontExceptions() {
    std::vector<std::string> names;
    const std::string text = UnescapeLineBreaks(Options().LoadSave.EbookFntEmbedEx);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Looks up an installed file for the face and style of each collected format and copies it to
// Ops/fonts. A face without a file of exactly that style is not embedded.
void EmbedEbookFonts(TEbookPass& pass) {
    std::vector<TFontNameEntry> names;
    std::vector<TFontFileEntry> files;
    ListInstalledFontFiles(names, files);
    std::vector<std::string> exceptions = EbookFontExceptions();
    for (std::string& name : exceptions)
        name = LowerAscii(name);
    // Tracks faces and files separately: two faces can live in one file, which is copied once but
    // needs a @font-face rule for each face.
    std::vector<int32_t> embedded;
    std::vector<std::string> copied;
    for (const TEbookContext& context : pass.Contexts) {
        for (int i = 0; i < context.CharFormats.Count(); ++i) {
            const TEbookCharRecord f = RecordAt(context.CharFormats, i);
            if (!Defined(f[kCharFont]))
                continue;
            const std::string face = FontName(f[kCharFont]);
            // The style bits as the font files use them: 1 for bold, 2 for italic, so 3 for both.
            const int32_t wanted = (f[kCharBold] > 0 ? 1 : 0) + (f[kCharItalic] > 0 ? 2 : 0);
            for (size_t n = 0; n < names.size(); ++n) {
                if (!SameTextAscii(names[n].Name, face))
                    continue;
                const TFontFileEntry& file = files[static_cast<size_t>(names[n].File)];
                if (file.Style != wanted)
                    continue;
                const int32_t entry = static_cast<int32_t>(n);
                // The names list is searched no further once the face is already embedded or is on
                // the exception list, which is compared in lower case.
                if (std::find(embedded.begin(), embedded.end(), entry) != embedded.end() ||
                    std::find(exceptions.begin(), exceptions.end(), LowerAscii(names[n].Name)) != exceptions.end())
                    break;
                std::string fileName = std::filesystem::path(file.Path).filename().string();
                // The name goes into url(...) without quotes, where a space would break the value.
                fileName.erase(std::remove(fileName.begin(), fileName.end(), ' '), fileName.end());
                if (std::find(copied.begin(), copied.end(), fileName) == copied.end()) {
                    CreateFolderTree(pass.Folder + "Ops/fonts");
                    std::error_code ec;
                    std::filesystem::copy_file(file.Path, pass.Folder + "Ops/fonts/" + fileName,
                                               std::filesystem::copy_options::overwrite_existing, ec);
                    if (ec)
                        throw EFileError("Error writing file \"" + fileName + "\".", fileName, true);
                    copied.push_back(fileName);
                }
                embedded.push_back(entry);
                pass.EmbeddedFonts.push_back({names[n].Name, fileName, file.Style});
                break;
            }
        }
    }
}

// Writes element rules and paragraph classes first, then list classes, then character classes.
// Besides the sheet it leaves NoIndentRecord, Plain and ListFormatsWithoutClass in the pass, which
// tell which record to use for no indent and which records have no class.
void WriteEbookStyleSheets(TEbookPass& pass) {
    std::string sheet;
    auto line = [&](const std::string& text) { sheet += text + "\r\n"; };
    for (const auto& font : pass.EmbeddedFonts)
        line("@font-face{font-family:\"" + font.Family + "\";font-style:" + ((font.Style & 2) ? "italic" : "normal") +
             ";font-weight:" + ((font.Style & 1) ? "bold" : "normal") + ";src:url(fonts/" + font.FileName + ")}");
    const TLoadSaveOptions& o = Options().LoadSave;
    if (o.EbookSaveMarg) {
        static const char* const kUnits[] = {"%", "in", "cm", "em", "pt", "px"};
        const std::string unit = kUnits[std::min<int>(o.EbookMargUnit, 5)];
        line("@page{margin-left:" + o.EbookMargL + unit + ";margin-right:" + o.EbookMargR + unit +
             ";margin-top:" + o.EbookMargT + unit + ";margin-bottom:" + o.EbookMargB + unit + "}");
        line("body{margin:0}");
    }
    const bool listClasses = pass.ListFormats.Count() > 0 && !o.EbookForceManualLists;
    for (int c = 0; c < kEbookContextCount; ++c) {
        TEbookContext& context = pass.Contexts[static_cast<size_t>(c)];
        if (context.ParFormats.Count() == 0)
            continue;
        // The em values below are measured against this context's base size.
        pass.Context = c;
        const std::string element = EbookTagName(c);
        const TParFormat elementFormat = ParRecordAt(context.ParFormats, context.ParFormats.MaxIndex());
        TParFormat parPart = elementFormat;
        // Values equal to the defaults are left out, but indents, spacing and widow control are
        // put back: readers bring their own margins for p and headings, so these have to be
        // stated.
        ClearEqualParAttrs(parPart, DefaultParFormat());
        for (int slot : {kParFirstIndent, kParLeftIndent, kParRightIndent, kParWidowControl, kParSpaceBefore,
                         kParSpaceAfter})
            parPart[slot] = elementFormat[slot];
        TCharFormat charPart = context.Base;
        ClearEqualCharAttrs(charPart, DefaultCharFormat());
        charPart[kCharFont] = context.Base[kCharFont];
        charPart[kCharSize] = context.Base[kCharSize];
        // Readers show headings in bold on their own, so a heading that is not bold has to say so.
        if (c > 0 && context.Base[kCharBold] <= 0)
            charPart[kCharBold] = 0;
        // Black is not written, which leaves the text colour to the reader.
        if (charPart[kCharColor] == 0)
            charPart[kCharColor] = kUndefinedAttr;
        charPart[kCharScript] = kUndefinedAttr;
        const std::string charCss = CharFormatToEbookCss(pass, ToRecord(charPart, kUndefinedAttr), true);
        std::string rule = ParFormatToEbookCss(pass, parPart) + charCss;
        TrimSemicolons(rule);
        line(element + "{" + rule + "}");
        if (c == 0 && listClasses) {
            std::string trimmed = charCss;
            TrimSemicolons(trimmed);
            line(".li1{" + trimmed + "}");
            line(".linone{list-style-type:none}");
            // Uses the untrimmed text because another declaration follows it and needs the
            // semicolon between them.
            line(".linone1{" + charCss + "list-style-type:none}");
        }
        TParFormat noIndent;
        ResetParFormat(noIndent);
        for (auto& slot : noIndent.Slot)
            slot = kUndefinedAttr;
        // A record with nothing but a first-line indent of 0 serves paragraphs that must drop the
        // element's indent.
        noIndent[kParFirstIndent] = 0;
        // Weight 0 keeps the element format the most frequent. Adding it before the loop gives the
        // record its class there.
        context.ParFormats.Add(noIndent.Slot.data(), 0);
        context.NoIndentRecord = context.ParFormats.IndexOf(noIndent.Slot.data());
        for (int j = 0; j < context.ParFormats.Count(); ++j) {
            // The most frequent record is the element rule itself and needs no class.
            if (j == context.ParFormats.MaxIndex())
                continue;
            TParFormat record = ParRecordAt(context.ParFormats, j);
            const int32_t first = record[kParFirstIndent];
            ClearEqualParAttrs(record, elementFormat);
            // The first-line indent is restored after the comparison, so a class states it even
            // where it equals the element's.
            record[kParFirstIndent] = first;
            std::string css = ParFormatToEbookCss(pass, record);
            TrimSemicolons(css);
            line("." + element + std::to_string(j) + "{" + css + "}");
        }
    }
    // List margins are measured in the size of body text.
    pass.Context = 0;
    pass.ListFormatsWithoutClass.clear();
    for (int j = 0; j < pass.ListFormats.Count(); ++j) {
        int32_t record[2];
        std::memcpy(record, pass.ListFormats.Record(j), sizeof record);
        std::string css;
        switch (record[1]) {
        case 1: css = "list-style-type:upper-roman;"; break;
        case 2: css = "list-style-type:lower-roman;"; break;
        case 3: css = "list-style-type:upper-alpha;"; break;
        case 4: css = "list-style-type:lower-alpha;"; break;
        case 22: css = "list-style-type:decimal-leading-zero;"; break;
        default: break;
        }
        // With a base of 24, the record {720, 2} gives
        // "list-style-type:lower-roman;margin-left:3em".
        if (Defined(record[0]) && record[0] > 0)
            css += "margin-left:" + TwipsToEm(pass, record[0]) + ";";
        if (css.empty()) {
            // An empty rule is not written; its index is noted instead.
            pass.ListFormatsWithoutClass.push_back(j);
            continue;
        }
        TrimSemicolons(css);
        line(".l" + std::to_string(j) + "{" + css + "}");
    }
    for (int c = 0; c < kEbookContextCount; ++c) {
        TEbookContext& context = pass.Contexts[static_cast<size_t>(c)];
        pass.Context = c;
        context.Plain.clear();
        for (int j = 0; j < context.CharFormats.Count(); ++j) {
            if (j == context.CharFormats.MaxIndex())
                continue;
            TEbookCharRecord record = RecordAt(context.CharFormats, j);
            TCharFormat f = FromRecord(record);
            ClearEqualCharAttrs(f, context.Base);
            // A superscript or subscript is drawn smaller even when its nominal size equals the
            // base, so its size must be written.
            if (f[kCharScript] == 1 || f[kCharScript] == 2)
                f[kCharSize] = record[kCharSize];
            // Nothing differs from the element, for instance when only the line height did, so the
            // run needs no class.
            if (IsCharFormatUndefined(f)) {
                context.Plain.push_back(j);
                continue;
            }
            TEbookCharRecord reduced = ToRecord(f, record[kEbookLineHeightSlot]);
            // The line height goes with the size.
            if (!Defined(f[kCharSize]))
                reduced[kEbookLineHeightSlot] = kUndefinedAttr;
            // The run's own size measures its spacing and offset.
            std::string css = CharFormatToEbookCss(pass, reduced, false, RunHalfPoints(record));
            TrimSemicolons(css);
            // Record 5 is ".t5" in body text and ".th25" in h2, which keeps the contexts' equal
            // indexes apart.
            line(".t" + (c == 0 ? std::string() : EbookTagName(c)) + std::to_string(j) + "{" + css + "}");
        }
    }
    // Back to body text, so that later em values do not use the last heading's base size.
    pass.Context = 0;
    if (!SaveStringToFile(pass.Folder + "Ops/style.css", sheet))
        throw EFileError("Error writing file \"style.css\".", "style.css", true);
    const TDocObject* cover = pass.Doc.Objects.Get(pass.CoverObject);
    // Only a cover that is a page picture gets its own small sheet.
    if (cover && IsPagePicture(*cover)) {
        if (!SaveStringToFile(pass.Folder + "Ops/cover.css", "body{margin:0}\r\n.p0{text-indent:0;margin:0;text-align:center}\r\n"))
            throw EFileError("Error writing file \"cover.css\".", "cover.css", true);
    }
}
