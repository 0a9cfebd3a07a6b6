/*
 * Turns character, paragraph, tab, list, note and style formats into the WordprocessingML elements
 * of a .docx package. DocxWriteState is shared by all the steps: PrepareDocxStyles fills its style
 * ids and resolved formats, and the paragraph, run, numbering and style writers read them by style
 * index, so it has to run first. WriteDocxStyles and WriteDocxNumbering each build a part of their
 * own and call WriteDocxParProps and WriteDocxRunProps for the properties inside. An undefined
 * slot is left out of the XML so that the value is inherited. RemoveDocxNoteStyles takes the
 * temporary note styles out of the document again.
 */
#include "formats/docx/DocxWriteState.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "files/OutputWriter.h"
#include "formats/docx/DocxVocabulary.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

bool Defined(int32_t value) { return value != kUndefinedAttr; }

// This and the name tables after it are indexed by the stored attribute value, so the order of the
// entries is part of the format: reordering one changes what gets written.
constexpr const char* kAlignments[] = {"left", "center", "right", "both"};
constexpr const char* kTabTypes[] = {"left", "center", "right", "decimal", "bar"};
constexpr const char* kTabLeaders[] = {"none", "dot", "hyphen", "underscore"};
constexpr const char* kVerticalAlignments[] = {"baseline", "superscript", "subscript"};
constexpr const char* kLevelAlignments[] = {"left", "center", "right"};
constexpr const char* kLevelSuffixes[] = {"tab", "space", "nothing"};
constexpr const char* kNoteRestarts[] = {"continuous", "eachSect", "eachPage"};
constexpr const char* kNotePositions[] = {"sectEnd", "pageBottom", "beneathText", "docEnd"};

struct TNumberFormatName {
    const char* Name;
    int32_t Code;
};
// Codes here have gaps (7, then 22, 23 and 255), so the table is searched by Code instead of
// indexed.
constexpr TNumberFormatName kNumberFormats[] = {
    {"bullet", 23}, {"cardinalText", 6}, {"decimal", 0}, {"decimalZero", 22}, {"lowerLetter", 4}, {"lowerRoman", 2},
    {"none", 255},  {"ordinal", 5},      {"ordinalText", 7}, {"upperLetter", 3}, {"upperRoman", 1},
};

// Gives nullptr for a value outside the table. For example, 3 in kAlignments gives "both" and 4
// gives nullptr. The sign is tested before the cast, since a negative value would become a huge
// size_t.
template <size_t N>
const char* TableName(const char* const (&table)[N], int32_t value) {
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : nullptr;
}

// A null name leaves the attribute out, but the caller has already added the element, so an
// out-of-range value ends up as an element without w:val.
void AddWVal(TXML& element, const char* value) {
    if (value)
        AddAsciiAttribute(element, "w:val", value);
}

// Callers must accept nullptr: it stands for an undefined or negative index and for a missing tab
// manager.
const TTabTable* Table(int32_t index) {
    if (!Defined(index) || index < 0 || !TabManager())
        return nullptr;
    return TabManager()->Table(index);
}

// Writes tab stops as a difference from what is inherited. s.Tabs tells whose format this is, and
// so which inherited stops have to be cleared; the caller sets it before WriteDocxParProps.
void WriteDocxTabs(TXML& tabs, const TParFormat& format, DocxWriteState& s) {
    const TTabTable* own = Table(format[kParTabTable]);
    std::vector<int32_t> clear;
    // Stays null unless a paragraph is being written, and then the loop at the end writes every
    // own stop.
    const TTabTable* styleTable = nullptr;
    // Each position is cleared once, even when several ancestors have a stop there.
    auto addClear = [&](int32_t position) {
        if (std::find(clear.begin(), clear.end(), position) == clear.end())
            clear.push_back(position);
    };
    // A style clears every stop position found in its ancestors' tables and then writes its own
    // table in full, so nothing has to be compared stop by stop.
    if (s.Tabs.Owner == TDocxTabsOwner::Style && s.Doc.Styles) {
        std::vector<int32_t> ancestors;
        s.Doc.Styles->GetAncestors(s.Tabs.Style, ancestors);
        for (const int32_t up : ancestors)
            if (const TTabTable* t = Table((*s.Doc.Styles)[up].ParFormat[kParTabTable]))
                for (int32_t i = 0; i < t->Count(); ++i)
                    addClear(TabStopPosition(t->Stop(i)));
    } else if (s.Tabs.Owner == TDocxTabsOwner::Paragraph) {
        // A paragraph clears only the style stops whose position it does not use itself. With
        // style stops at 720 and 1440 and own stops at 1440 and 2160, only 720 is cleared; 2160 is
        // written, and 1440 too if its type or leader differs.
        styleTable = Table(DocxStylePars(s, s.Tabs.Style)[kParTabTable]);
        if (styleTable)
            for (int32_t i = 0; i < styleTable->Count(); ++i) {
                const int32_t position = TabStopPosition(styleTable->Stop(i));
                if (!own || !own->Exists(position))
                    addClear(position);
            }
    }
    for (const int32_t position : clear) {
        TXML& tab = tabs.AddWChild("tab");
        AddAsciiAttribute(tab, "w:val", "clear");
        AddAsciiAttribute(tab, "w:pos", std::to_string(position));
    }
    // The clear entries are already written at this point, so a format without a usable table
    // still removes the inherited stops.
    if (!own)
        return;
    for (int32_t i = 0; i < own->Count(); ++i) {
        const uint32_t word = own->Stop(i);
        // Compares the whole packed word, not just the position: a stop that matches the style in
        // position but not in type or leader is written again and replaces the inherited one.
        if (styleTable && std::find(styleTable->Stops().begin(), styleTable->Stops().end(), word) !=
                              styleTable->Stops().end())
            continue;
        const TTabStop stop = UnpackTabStop(word);
        TXML& tab = tabs.AddWChild("tab");
        AddAsciiAttribute(tab, "w:val", TableName(kTabTypes, stop.Type) ? TableName(kTabTypes, stop.Type) : "left");
        AddAsciiAttribute(tab, "w:pos", std::to_string(stop.Position));
        AddAsciiAttribute(tab, "w:leader",
                          TableName(kTabLeaders, stop.Leader) ? TableName(kTabLeaders, stop.Leader) : "none");
    }
}

// Style 0 is never named, because WriteDocxStyles marks it as the default. While StylesFlag is set
// the format belongs to a style definition, where pStyle has no place.
bool WritesStyleSlot(const TParFormat& f, const DocxWriteState& s) {
    return Defined(f[kParStyle]) && !s.StylesFlag && f[kParStyle] > 0 &&
           f[kParStyle] < static_cast<int32_t>(s.StyleIds.size());
}

// Tells beforehand whether WriteDocxParProps would have anything to put in pPr, so that no empty
// element is made. A paragraph slot newly added to the format counts here at once, so it also
// needs a writer there.
bool ParPropsWriteAnything(const TParFormat& f, const DocxWriteState& s) {
    for (int slot = 0; slot < kParSlotCount; ++slot) {
        // These slots do not produce an element by themselves: the style has its own test below,
        // the group is not written by WriteDocxParProps, and the multiple flag only changes how a
        // defined line spacing is written.
        if (slot == kParStyle || slot == kParGroup || slot == kParLineSpacingMultiple)
            continue;
        if (Defined(f[slot]))
            return true;
    }
    return WritesStyleSlot(f, s);
}

// Undefined and zero differ: undefined writes nothing and leaves the value to the style, while
// zero writes an explicit off that overrides the style.
void OnOffChild(TXML& parent, std::string_view name, int32_t value) {
    if (Defined(value))
        AddWValOff(parent.AddWChild(name), value != 0);
}

std::string StyleIdOf(const DocxWriteState& s, int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(s.StyleIds.size()) ? s.StyleIds[static_cast<size_t>(index)]
                                                                          : std::string();
}

} // namespace

// Falls back to style 0 for an index out of range, and to a format with all slots reset while
// ResolvedChars is empty, as in a document without styles. The result is a reference into the
// state, so it must not be kept across a new PrepareDocxStyles.
const TCharFormat& DocxStyleChars(const DocxWriteState& s, int32_t style) {
    if (style < 0 || style >= static_cast<int32_t>(s.ResolvedChars.size()))
        style = 0;
    static const TCharFormat none = [] {
        TCharFormat f;
        ResetCharFormat(f);
        return f;
    }();
    return s.ResolvedChars.empty() ? none : s.ResolvedChars[static_cast<size_t>(style)];
}

// Same fallbacks as DocxStyleChars, for the paragraph side.
const TParFormat& DocxStylePars(const DocxWriteState& s, int32_t style) {
    if (style < 0 || style >= static_cast<int32_t>(s.ResolvedPars.size()))
        style = 0;
    static const TParFormat none = [] {
        TParFormat f;
        ResetParFormat(f);
        return f;
    }();
    return s.ResolvedPars.empty() ? none : s.ResolvedPars[static_cast<size_t>(style)];
}

// Children in the sequence the schema gives them.
TXML* WriteDocxParProps(const TParFormat& f, TXML& parent, DocxWriteState& s) {
    // A null result means that no pPr was added, so a caller that wants to put more into it has to
    // check.
    if (IsParFormatUndefined(f) || !ParPropsWriteAnything(f, s))
        return nullptr;
    TXML& pPr = parent.AddWChild("pPr");
    if (WritesStyleSlot(f, s))
        AddAsciiAttribute(pPr.AddWChild("pStyle"), "w:val", StyleIdOf(s, f[kParStyle]));
    OnOffChild(pPr, "keepNext", f[kParKeepWithNext]);
    OnOffChild(pPr, "keepLines", f[kParKeepIntact]);
    OnOffChild(pPr, "pageBreakBefore", f[kParPageBreakBefore]);
    OnOffChild(pPr, "widowControl", f[kParWidowControl]);
    // A level can be set without a list and a list without a level; each gets its own child and
    // the other is left to inheritance.
    if (Defined(f[kParList]) || Defined(f[kParListLevel])) {
        TXML& numPr = pPr.AddWChild("numPr");
        if (Defined(f[kParListLevel]))
            AddWValNumber(numPr.AddWChild("ilvl"), f[kParListLevel]);
        if (Defined(f[kParList])) {
            // numId 0 means no numbering in WordprocessingML. It is written for an explicit "no
            // list" and also for a list that has no number in ListIds, so a paragraph does not
            // point at a num that is absent from the numbering part.
            const auto it = s.Context.ListIds.find(f[kParList]);
            AddWValNumber(numPr.AddWChild("numId"),
                          f[kParList] == kNoAutoList || it == s.Context.ListIds.end() ? 0 : it->second);
        }
    }
    if (Defined(f[kParTabTable])) {
        TXML& tabs = pPr.AddWChild("tabs");
        WriteDocxTabs(tabs, f, s);
    }
    OnOffChild(pPr, "suppressAutoHyphens", f[kParNoHyphenation]);
    if (Defined(f[kParSpaceBefore]) || Defined(f[kParSpaceAfter]) || Defined(f[kParLineSpacing])) {
        TXML& spacing = pPr.AddWChild("spacing");
        // Before and after follow the same rule. Automatic space writes 280 together with
        // autospacing "1"; a plain value such as 120 writes 120 with autospacing "0", which also
        // switches off automatic space inherited from a style.
        for (const bool after : {false, true}) {
            const int32_t value = f[after ? kParSpaceAfter : kParSpaceBefore];
            if (!Defined(value))
                continue;
            AddAsciiAttribute(spacing, after ? "w:after" : "w:before",
                              std::to_string(value == kAutoParSpace ? 280 : value));
            AddAsciiAttribute(spacing, after ? "w:afterAutospacing" : "w:beforeAutospacing",
                              value == kAutoParSpace ? "1" : "0");
        }
        if (const int32_t line = f[kParLineSpacing]; Defined(line)) {
            // With the multiple flag the value counts 240ths of a line, so 360 means one and a
            // half lines. Otherwise it is in twips and the sign picks the rule: -240 becomes
            // exactly 240 and 240 becomes at least 240.
            if (f[kParLineSpacingMultiple] != 0) {
                AddAsciiAttribute(spacing, "w:line", std::to_string(line));
                AddAsciiAttribute(spacing, "w:lineRule", "auto");
            } else {
                AddAsciiAttribute(spacing, "w:line", std::to_string(std::abs(line)));
                AddAsciiAttribute(spacing, "w:lineRule", line < 0 ? "exact" : "atLeast");
            }
        }
    }
    if (Defined(f[kParFirstIndent]) || Defined(f[kParLeftIndent]) || Defined(f[kParRightIndent])) {
        TXML& ind = pPr.AddWChild("ind");
        if (Defined(f[kParLeftIndent]))
            AddAsciiAttribute(ind, "w:left", std::to_string(f[kParLeftIndent]));
        if (Defined(f[kParRightIndent]))
            AddAsciiAttribute(ind, "w:right", std::to_string(f[kParRightIndent]));
        if (Defined(f[kParFirstIndent])) {
            // WordprocessingML keeps the two directions in separate attributes, so -360 is written
            // as w:hanging 360 and 360 as w:firstLine 360.
            if (f[kParFirstIndent] < 0)
                AddAsciiAttribute(ind, "w:hanging", std::to_string(-f[kParFirstIndent]));
            else
                AddAsciiAttribute(ind, "w:firstLine", std::to_string(f[kParFirstIndent]));
        }
    }
    OnOffChild(pPr, "contextualSpacing", f[kParNoSpaceSameStyle]);
    if (Defined(f[kParAlignment]))
        AddWVal(pPr.AddWChild("jc"), TableName(kAlignments, f[kParAlignment]));
    if (Defined(f[kParOutlineLevel]))
        AddWValNumber(pPr.AddWChild("outlineLvl"), f[kParOutlineLevel]);
    return &pPr;
}

void WriteDocxRunProps(const TCharFormat& f, TXML& parent, DocxWriteState& s) {
    if (IsCharFormatUndefined(f))
        return;
    // A style of -1 names no character style. If it is the only slot set there is nothing to
    // write, and leaving early avoids an empty rPr; together with other slots, rPr is written
    // without rStyle.
    if (Defined(f[kCharStyle]) && f[kCharStyle] == -1) {
        bool other = false;
        for (int slot = 0; slot < kCharSlotCount && !other; ++slot)
            other = slot != kCharStyle && Defined(f[slot]);
        if (!other)
            return;
    }
    TXML& rPr = parent.AddWChild("rPr");
    if (Defined(f[kCharStyle]) && f[kCharStyle] >= 0 && f[kCharStyle] < static_cast<int32_t>(s.StyleIds.size()))
        AddAsciiAttribute(rPr.AddWChild("rStyle"), "w:val", StyleIdOf(s, f[kCharStyle]));
    // The font slot is an index into the font registry, so it is used only when the font manager
    // exists and the index lies inside the registry.
    if (Defined(f[kCharFont]) && FontManagerExists() && f[kCharFont] >= 0 &&
        f[kCharFont] < static_cast<int32_t>(FontManager().Registry().size())) {
        // Every run names its font: each name is widened once.
        std::u16string& name = s.FontNames[f[kCharFont]];
        if (name.empty())
            name = AnsiToWide(FontManager().GetName(FontManager().Entry(f[kCharFont])), 0);
        TXML& fonts = rPr.AddWChild("rFonts");
        fonts.AddAttributeW("w:ascii", name);
        fonts.AddAttributeW("w:hAnsi", name);
        fonts.AddAttributeW("w:eastAsia", name);
    }
    OnOffChild(rPr, "b", f[kCharBold]);
    OnOffChild(rPr, "i", f[kCharItalic]);
    OnOffChild(rPr, "caps", f[kCharAllCaps]);
    OnOffChild(rPr, "smallCaps", f[kCharSmallCaps]);
    OnOffChild(rPr, "strike", f[kCharStrikeout]);
    OnOffChild(rPr, "dstrike", f[kCharDoubleStrikeout]);
    OnOffChild(rPr, "outline", f[kCharOutline]);
    OnOffChild(rPr, "shadow", f[kCharShadow]);
    OnOffChild(rPr, "emboss", f[kCharEmboss]);
    OnOffChild(rPr, "imprint", f[kCharEngrave]);
    // The language slot has two uses: kLangNoProof becomes noProof here, and another defined value
    // becomes lang at the end of the function. One run therefore never gets both.
    if (f[kCharLanguage] == kLangNoProof)
        AddAsciiAttribute(rPr.AddWChild("noProof"), "w:val", "1");
    if (Defined(f[kCharColor]))
        AddAsciiAttribute(rPr.AddWChild("color"), "w:val", DocxColorText(static_cast<uint32_t>(f[kCharColor])));
    if (Defined(f[kCharSpacing]))
        AddWValNumber(rPr.AddWChild("spacing"), f[kCharSpacing]);
    if (Defined(f[kCharScale]))
        AddWValNumber(rPr.AddWChild("w"), f[kCharScale]);
    if (Defined(f[kCharKerning]))
        AddWValNumber(rPr.AddWChild("kerning"), f[kCharKerning]);
    // w:position counts half-points, hence the doubling: an offset of 3 is written as 6. The size
    // below is written as it is stored, and w:sz is in half-points, so 24 there means 12 points.
    if (Defined(f[kCharVerticalOffset]))
        AddWValNumber(rPr.AddWChild("position"), f[kCharVerticalOffset] * 2);
    if (Defined(f[kCharSize]))
        AddWValNumber(rPr.AddWChild("sz"), f[kCharSize]);
    // WordprocessingML highlights are limited to named colours, so the nearest indexed colour
    // gives the name, or "none" if no table entry has that colour. When this loses precision the
    // exact colour follows as a decimal number in a qwp:hilite element.
    if (Defined(f[kCharHighlight])) {
        const uint32_t color = static_cast<uint32_t>(f[kCharHighlight]);
        const int index = NearestColorIndex(color);
        // Index 0 is not looked up in kIndexedColors but gets a fixed value. This value is also
        // what the original colour is compared with below.
        const uint32_t indexed = index == 0 ? 0xFF000000u : kIndexedColors[index];
        const char* name = "none";
        for (const TDocxHiliteColor& h : TDOCX_HiliteColor)
            if (h.Color == indexed)
                name = h.Name.data();
        AddAsciiAttribute(rPr.AddWChild("highlight"), "w:val", name);
        if (color != indexed) {
            TXML& exact = rPr.AddChild("qwp:hilite");
            exact.SetExtensionComment(true);
            const std::string text = std::to_string(color);
            exact.SetText(std::u16string(text.begin(), text.end()));
        }
    }
    // Kind and colour are independent. With only a colour set, u carries w:color and no w:val.
    if (Defined(f[kCharUnderline]) || Defined(f[kCharUnderlineColor])) {
        TXML& u = rPr.AddWChild("u");
        if (Defined(f[kCharUnderline]))
            for (const TDocxUnderlineType& t : TDOCX_UnderlineType)
                if (t.Kind == f[kCharUnderline])
                    AddAsciiAttribute(u, "w:val", t.Name);
        if (Defined(f[kCharUnderlineColor]))
            AddAsciiAttribute(u, "w:color", DocxColorText(static_cast<uint32_t>(f[kCharUnderlineColor])));
    }
    if (Defined(f[kCharScript]))
        AddWVal(rPr.AddWChild("vertAlign"), TableName(kVerticalAlignments, f[kCharScript]));
    if (Defined(f[kCharLanguage]) && f[kCharLanguage] != kLangNoProof)
        AddAsciiAttribute(rPr.AddWChild("lang"), "w:val", LcidToLanguageTag(f[kCharLanguage]));
}

// Writes the properties of a format once and reuses the serialised text for later runs with the
// same Slot. A Slot must therefore stand for the same format for as long as the cache lives, and
// the style ids must be final before the first call.
void WriteDocxRunPropsOnce(const TCharFormat& f, TXML& parent, DocxWriteState& s) {
    auto [entry, added] = s.RunPropsXml.try_emplace(f.Slot);
    if (added) {
        TXMLContext scratch;
        // The text goes unchanged into the real document, so the scratch context has to use the
        // same whitespace and line break settings.
        scratch.XMLWritePreserveSpace = s.Xml.XMLWritePreserveSpace;
        scratch.XMLWriteLineBreaks = s.Xml.XMLWriteLineBreaks;
        TXML holder(scratch, "holder");
        WriteDocxRunProps(f, holder, s);
        // Only the children are serialised; the holder element is just a place for
        // WriteDocxRunProps to write into.
        for (size_t i = 0; i < holder.Count(); ++i)
            holder.Child(i).AppendTo(entry->second);
    }
    // An empty entry records that the format writes nothing, which is remembered like any other
    // result.
    if (!entry->second.empty())
        parent.AddSerialisedChild(entry->second);
}

void WriteDocxNoteProps(const TNoteSettings& n, TXML& parent) {
    AddWVal(parent.AddWChild("pos"), TableName(kNotePositions, n.Position));
    // Codes that are not listed, 0 among them, are written as decimal.
    const char* format = n.NumberFormat == 1   ? "upperRoman"
                         : n.NumberFormat == 2 ? "lowerRoman"
                         : n.NumberFormat == 3 ? "upperLetter"
                         : n.NumberFormat == 4 ? "lowerLetter"
                         : n.NumberFormat == 9 ? "chicago"
                                               : "decimal";
    AddWVal(parent.AddWChild("numFmt"), format);
    AddWValNumber(parent.AddWChild("numStart"), n.StartNumber);
    AddWVal(parent.AddWChild("numRestart"), TableName(kNoteRestarts, n.Restart));
}

// Prepares the document and the state for the writers. The order matters: the note styles are
// added first, because the ids, list links and resolved formats below are all stored by style
// index and must cover them too. This changes the document itself, both its style list and the
// LinkedStyle of its list levels.
void PrepareDocxStyles(DocxWriteState& s) {
    TDoc& doc = s.Doc;
    // Old links are dropped for every list to be written, so that afterwards a level is linked
    // only if a current style really uses it.
    for (const auto& [handle, number] : s.Context.ListIds) {
        (void)number;
        if (TAutoList* list = doc.Lists.Get(handle))
            for (int32_t level = 0; level < list->LevelCount(); ++level)
                list->Levels[static_cast<size_t>(level)].LinkedStyle = kNoLinkedStyle;
    }
    if (!doc.Styles)
        return;
    // Appends a character style that carries the document's note reference format. It is its own
    // next style, so WriteDocxStyles writes no next element for it.
    auto addNoteStyle = [&](int32_t builtIn, const char* name, const TCharFormat& format) {
        auto style = std::make_unique<TStyle>(doc.Styles.get());
        style->BuiltInId = builtIn;
        style->KeyName = name;
        style->DisplayName = name;
        style->IsCharStyle = 1;
        ResetParFormat(style->ParFormat);
        style->CharFormat = format;
        const int32_t index = doc.Styles->Add(std::move(style));
        (*doc.Styles)[index].NextStyle = index;
        return index;
    };
    if (s.RangeHasFootnotes)
        s.FootnoteRefStyle = addNoteStyle(38, "Footnote Reference", doc.FootnoteRefFormat);
    if (s.RangeHasEndnotes)
        s.EndnoteRefStyle = addNoteStyle(42, "Endnote Reference", doc.EndnoteRefFormat);

    const TStyleList& styles = *doc.Styles;
    s.StyleIds.assign(static_cast<size_t>(styles.Count()), std::string());
    std::set<std::string> taken;
    int32_t counter = 0;
    // Goes from the last style to the first, so in a name clash the later style keeps the readable
    // id and the earlier one gets a generated id.
    for (int32_t i = styles.Count() - 1; i >= 0; --i) {
        std::string id;
        // Keeps ASCII letters and digits only, so "Heading 1" becomes "Heading1", and a name
        // written wholly in another script leaves an empty id.
        for (const char c : styles[i].DisplayName)
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                id += c;
        // Ids are compared without regard to case. With "Heading 1" already taken, an earlier
        // style called "heading-1" folds to the same "heading1" and is given an id such as
        // "Style0".
        std::string folded = id;
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        if (id.empty() || taken.contains(folded)) {
            // A generated id may collide with a display name met later.
            do {
                id = "Style" + std::to_string(counter++);
                folded = id;
                std::transform(folded.begin(), folded.end(), folded.begin(),
                               [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
            } while (taken.contains(folded));
        }
        // The folded form goes into the set, while the id itself keeps its capitals.
        taken.insert(folded);
        s.StyleIds[static_cast<size_t>(i)] = id;
    }
    // Links each list level back to the style that uses it, which WriteDocxNumbering writes as
    // pStyle. Only a list and level set in the style itself count, not inherited ones. If two
    // styles name the same level, the one with the higher index wins, since it is visited last.
    for (int32_t i = 0; i < styles.Count(); ++i) {
        const TParFormat& f = styles[i].ParFormat;
        if (!Defined(f[kParList]) || f[kParList] == kNoAutoList || !Defined(f[kParListLevel]))
            continue;
        TAutoList* list = doc.Lists.Get(f[kParList]);
        if (list && f[kParListLevel] >= 0 && f[kParListLevel] < kListLevelCount)
            list->Levels[static_cast<size_t>(f[kParListLevel])].LinkedStyle = i;
    }

    // The formats each style gives its paragraphs, for the writers that
    // leave out what a style already says.
    styles.AllEffectiveFormats(&s.ResolvedChars, &s.ResolvedPars, kEffectiveFromUndefined | kEffectiveKeepLanguage);
    TParFormat defaultPar = DefaultParFormat();
    for (int32_t i = 0; i < styles.Count(); ++i) {
        TCharFormat& c = s.ResolvedChars[static_cast<size_t>(i)];
        TParFormat& p = s.ResolvedPars[static_cast<size_t>(i)];
        // What no style of the chain sets is written where it is used, so
        // that a reader with other defaults reads it the same.
        FillUndefinedCharAttrs(c, s.DefaultChar);
        // What a package leaves out has its off value; the font has no
        // default and is written on every run.
        TCharFormat off = WriterCharDefaults();
        off[kCharFont] = kUndefinedAttr;
        off[kCharStyle] = kUndefinedAttr;
        FillUndefinedCharAttrs(c, off);
        // Paragraph slots have no step in between: whatever the style chain leaves open takes the
        // value from DefaultParFormat.
        FillUndefinedParAttrs(p, defaultPar);
    }
}

// Undoes the additions of PrepareDocxStyles. It must wait until the writers are done, since they
// use these style indexes.
void RemoveDocxNoteStyles(DocxWriteState& s) {
    if (!s.Doc.Styles)
        return;
    // Runs backwards because a delete moves the styles behind it: with the note styles at 10 and
    // 11, deleting 10 first would move the other one to 10, where its stored index no longer finds
    // it.
    for (int32_t i = s.Doc.Styles->Count() - 1; i >= 0; --i)
        if ((*s.Doc.Styles)[i].IsCharStyle && (i == s.FootnoteRefStyle || i == s.EndnoteRefStyle))
            s.Doc.Styles->Delete(i);
    // With both indexes at -1 no style matches, so a second call deletes nothing.
    s.FootnoteRefStyle = -1;
    s.EndnoteRefStyle = -1;
}

// Builds the numbering part in the order the schema asks for: picture bullets, then abstract
// lists, then the num entries that paragraphs refer to. Without numbered lists the part is not
// created at all.
void WriteDocxNumbering(DocxWriteState& s) {
    if (s.Context.ListIds.empty())
        return;
    TDoc& doc = s.Doc;
    AddDocxOverride("/word/numbering.xml",
                    std::string(kDocxContentTypePrefix) + "wordprocessingml.numbering+xml", s);
    AddDocxRelationship(*s.Document, std::string(kDocxRelationshipPrefix) + "numbering", "numbering.xml", false, s);
    TXML& root = NewDocxRoot(s, "w:numbering", "word/numbering.xml");
    AddDocxNamespaces(root);
    s.Numbering = &root;
    // Lists by their numbers, the last first.
    std::vector<std::pair<int32_t, TAutoList*>> lists;
    // A handle whose list no longer exists is skipped, and so gets neither an abstractNum nor a
    // num.
    for (const auto& [handle, number] : s.Context.ListIds)
        if (TAutoList* list = doc.Lists.Get(handle))
            lists.emplace_back(number, list);
    std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    // The numbering root is the current part while the bullet pictures are written, and the
    // previous part is put back afterwards.
    TXML* const savedPart = s.CurrentPart;
    s.CurrentPart = &root;
    int32_t pictureNumber = 0;
    // Picture bullets need a pass of their own before the levels: it assigns their ids and stores
    // them by list number and level, and the loop below looks them up for lvlPicBulletId.
    for (const auto& [number, list] : lists)
        for (int32_t level = 0; level < list->LevelCount(); ++level) {
            TDocObject* picture = doc.Objects.Get(list->Levels[static_cast<size_t>(level)].PictureBullet);
            if (!picture)
                continue;
            s.PictureBullets[{number, level}] = pictureNumber;
            TXML& bullet = root.AddWChild("numPicBullet");
            AddAsciiAttribute(bullet, "w:numPicBulletId", std::to_string(pictureNumber));
            WriteDocxVmlPicture(*picture, bullet, s);
            ++pictureNumber;
        }
    s.CurrentPart = savedPart;

    for (const auto& [number, list] : lists) {
        TXML& abstract = root.AddWChild("abstractNum");
        AddAsciiAttribute(abstract, "w:abstractNumId", std::to_string(number));
        AddAsciiAttribute(abstract.AddWChild("multiLevelType"), "w:val",
                          list->IsSingleLevel() ? "singleLevel" : "multilevel");
        for (int32_t index = 0; index < list->LevelCount(); ++index) {
            const TListLevel& level = list->Levels[static_cast<size_t>(index)];
            TXML& lvl = abstract.AddWChild("lvl");
            AddAsciiAttribute(lvl, "w:ilvl", std::to_string(index));
            AddWValNumber(lvl.AddWChild("start"), level.StartNumber);
            // A code missing from the table matches nothing, and the level then gets no numFmt
            // element.
            for (const TNumberFormatName& n : kNumberFormats)
                if (n.Code == level.NumberFormat)
                    AddWVal(lvl.AddWChild("numFmt"), n.Name);
            // lvlRestart 0 tells the reader to keep counting here even after a higher level has
            // appeared.
            if (level.NoRestart)
                AddAsciiAttribute(lvl.AddWChild("lvlRestart"), "w:val", "0");
            // Pairs with the numPr in the style's own pPr: style and level refer to each other.
            // The link was set by PrepareDocxStyles, and the range test leaves out kNoLinkedStyle.
            if (level.LinkedStyle >= 0 && level.LinkedStyle < static_cast<int32_t>(s.StyleIds.size()))
                AddAsciiAttribute(lvl.AddWChild("pStyle"), "w:val", StyleIdOf(s, level.LinkedStyle));
            if (level.Legal)
                lvl.AddWChild("isLgl");
            AddWVal(lvl.AddWChild("suff"), TableName(kLevelSuffixes, level.Follow));
            std::u16string text;
            for (const char16_t c : level.LevelText) {
                // Characters 0 to 8 in the level text stand for the number of that level and
                // become %1 to %9. A text made of character 0, a dot, character 1 and a dot is
                // thus written as "%1.%2.".
                if (c <= 8) {
                    text += u'%';
                    text += static_cast<char16_t>(u'1' + c);
                } else {
                    text += c;
                }
            }
            lvl.AddWChild("lvlText").AddAttributeW("w:val", text);
            if (const auto it = s.PictureBullets.find({number, index}); it != s.PictureBullets.end())
                AddWValNumber(lvl.AddWChild("lvlPicBulletId"), it->second);
            AddWVal(lvl.AddWChild("lvlJc"), TableName(kLevelAlignments, level.Alignment));
            // Clears the tab owner, so that a style or paragraph handled earlier does not affect
            // the tab stops of this level.
            s.Tabs = {};
            WriteDocxParProps(level.LevelParFormat, lvl, s);
            WriteDocxRunProps(level.MarkerFormat, lvl, s);
        }
    }
    // Each list has exactly one num, and it shares its number with the abstract list: list 3 has
    // abstractNumId 3 and numId 3. The same number from ListIds is what WriteDocxParProps writes
    // in a paragraph.
    for (const auto& [number, list] : lists) {
        (void)list;
        TXML& num = root.AddWChild("num");
        AddAsciiAttribute(num, "w:numId", std::to_string(number));
        AddWValNumber(num.AddWChild("abstractNumId"), number);
    }
    s.Numbering = nullptr;
}

// Writes the styles part: document defaults first, then the styles in index order. StylesFlag is
// set for the whole run, which keeps pStyle out of the pPr elements, and must be cleared at the
// end or later paragraphs would lose their style.
void WriteDocxStyles(DocxWriteState& s) {
    TDoc& doc = s.Doc;
    s.StylesFlag = true;
    AddDocxOverride("/word/styles.xml", std::string(kDocxContentTypePrefix) + "wordprocessingml.styles+xml", s);
    AddDocxRelationship(*s.Document, std::string(kDocxRelationshipPrefix) + "styles", "styles.xml", false, s);
    TXML& root = NewDocxRoot(s, "w:styles", "word/styles.xml");
    AddAsciiAttribute(root, "xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    AddAsciiAttribute(root, "xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");

    TXML& defaults = root.AddWChild("docDefaults");
    WriteDocxRunProps(s.DefaultChar, defaults.AddWChild("rPrDefault"), s);
    // Only the line spacing pair is given as a paragraph default. Both slots are copied because
    // the value cannot be read without the multiple flag.
    TParFormat defaultPar;
    ResetParFormat(defaultPar);
    defaultPar[kParLineSpacing] = DefaultParFormat()[kParLineSpacing];
    defaultPar[kParLineSpacingMultiple] = DefaultParFormat()[kParLineSpacingMultiple];
    s.Tabs = {};
    WriteDocxParProps(defaultPar, defaults.AddWChild("pPrDefault"), s);
    const int32_t language = doc.DefaultCharFormat[kCharLanguage];
    // A language that is undefined or 0 is not recorded; any other is kept as a decimal number in
    // an extension element.
    if (Defined(language) && language != 0) {
        TXML& e = defaults.AddChild("qwp:defLang");
        e.SetExtensionComment(true);
        const std::string text = std::to_string(language);
        e.SetText(std::u16string(text.begin(), text.end()));
    }

    if (doc.Styles) {
        const TStyleList& styles = *doc.Styles;
        for (int32_t i = 0; i < styles.Count(); ++i) {
            const TStyle& style = styles[i];
            TXML& e = root.AddWChild("style");
            AddAsciiAttribute(e, "w:type", style.IsCharStyle ? "character" : "paragraph");
            // Has to agree with WritesStyleSlot, which leaves out a reference to style 0 on the
            // grounds that it is the default.
            if (i == 0)
                AddAsciiAttribute(e, "w:default", "1");
            AddAsciiAttribute(e, "w:styleId", StyleIdOf(s, i));
            e.AddWChild("name").AddAttribute("w:val", style.DisplayName);
            // Works on copies, because slots are removed below for the output only and the
            // document's styles must stay as they are.
            TCharFormat chars = style.CharFormat;
            TParFormat pars = style.ParFormat;
            // A style based on itself counts as having no base, which keeps a loop out of the
            // file.
            const bool hasBase = styles.ValidIndex(style.BasedOn) && style.BasedOn != i;
            if (hasBase) {
                AddAsciiAttribute(e.AddWChild("basedOn"), "w:val", StyleIdOf(s, style.BasedOn));
                // On/off properties toggle in styles: one that repeats its
                // base's would turn it off again.
                const TCharFormat& base = DocxStyleChars(s, style.BasedOn);
                // The base is the resolved format, so bold set two styles up counts as well. Bold
                // on a bold base is dropped here, while an explicit 0 stays and is written as off.
                for (const int slot : {kCharBold, kCharItalic, kCharStrikeout, kCharDoubleStrikeout, kCharSmallCaps,
                                       kCharAllCaps, kCharShadow, kCharOutline, kCharEmboss, kCharEngrave})
                    if (Defined(chars[slot]) && chars[slot] != 0 && Defined(base[slot]) && base[slot] != 0)
                        chars[slot] = kUndefinedAttr;
                // "No list" is written as numId 0, which is needed only to cancel a list from the
                // base. If the base has no list either, or there is no base, the slot is dropped.
                if (pars[kParList] == kNoAutoList && DocxStylePars(s, style.BasedOn)[kParList] == kNoAutoList)
                    pars[kParList] = kUndefinedAttr;
            } else if (pars[kParList] == kNoAutoList) {
                pars[kParList] = kUndefinedAttr;
            }
            // A style that follows itself needs no next element, since that is what its absence
            // means.
            if (styles.ValidIndex(style.NextStyle) && style.NextStyle != i)
                AddAsciiAttribute(e.AddWChild("next"), "w:val", StyleIdOf(s, style.NextStyle));
            // Makes WriteDocxTabs clear the stops of this style's ancestors. The owner is reset
            // straight after the call so that it does not carry over to the next format written.
            s.Tabs = {TDocxTabsOwner::Style, i};
            WriteDocxParProps(pars, e, s);
            s.Tabs = {};
            WriteDocxRunProps(chars, e, s);
            if (style.HotKey != 0) {
                TXML& key = e.AddChild("qwp:hotKey");
                key.SetExtensionComment(true);
                const std::string text = std::to_string(style.HotKey);
                key.SetText(std::u16string(text.begin(), text.end()));
            }
        }
    }
    s.StylesFlag = false;
}

