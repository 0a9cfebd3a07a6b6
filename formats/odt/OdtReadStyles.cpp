// The styles, list styles and note settings of an OpenDocument package.

#include "formats/odt/OdtReadState.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/PackagePicture.h"
#include "formats/odt/OdtNames.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Turns the style information of a package into the document's styles, list levels and note
// settings. ReadStyles drives the work: defaults and named styles first, then their base chains,
// the automatic styles and the outline numbering. ReadProperties writes the attributes an element
// has and leaves the others alone, so CharFormat and ParFormat stay sparse, while the AsRead
// formats are filled up later from base styles and defaults. A relative font size stays a negative
// percentage until the size it refers to is known. Lookups by name go through FindStyle, which
// remembers its answers.
void TOdtReader::ReadFontName(std::u16string_view name, TCharFormat& cf) {
    if (name.empty() || !FontManagerExists())
        return;
    std::u16string family;
    // The content's font faces are asked before those of the styles part, and the first face of
    // that name ends the search even if it gives no family.
    for (const TXML* root : {m_content, m_stylesRoot}) {
        const TXML& face = ChildWith(root->FindChild("office:font-face-decls"), "style:font-face", "style:name", name);
        if (Exists(face)) {
            face.FindAttribute("svg:font-family", family);
            break;
        }
    }
    // The family can be a list: "'Some Font', serif" loses its quotes, is cut at the first comma
    // and trimmed to "Some Font". If nothing is left, the name asked for serves as the font name.
    std::erase(family, u'\'');
    family = family.substr(0, family.find(u','));
    const size_t first = family.find_first_not_of(u' ');
    family = first == std::u16string::npos ? std::u16string() : family.substr(first, family.find_last_not_of(u' ') - first + 1);
    const std::string face = Narrow(family.empty() ? name : std::u16string_view(family));
    cf[kCharFont] = FontManager().FontIndex(face, kDefaultCharset, TFontManager::TShortening::No);
}

// Collects the stops in a scratch table and stores the index of the interned result. An element
// without a usable stop gives -1, which means no tabs and is not the same as undefined, as an
// undefined entry would be filled from a base style.
void TOdtReader::ReadTabStops(const TXML& tabs, TParFormat& pf) {
    m_scratchTabs.Clear();
    for (size_t i = 0; i < tabs.Count(); ++i) {
        const TXML& tab = tabs.Child(i);
        if (OdtNameIndex(tab.Name()) != kOnStyleTabStop)
            continue;
        const int32_t position = Length(Attr(tab, "style:position"));
        if (position <= 0)
            continue;
        const std::u16string type = Attr(tab, "style:type");
        const std::u16string leader = Attr(tab, "style:leader-text");
        const uint8_t kind = type == u"center" ? kTabCenter : type == u"right" ? kTabRight : type == u"char" ? kTabDecimal : kTabLeft;
        const char16_t l = leader.empty() ? 0 : leader[0];
        const uint8_t lead = l == u'.' ? kLeaderDots : l == u'-' ? kLeaderHyphens : l == u'_' ? kLeaderUnderline : kLeaderNone;
        // Of two stops at one position the first one read wins.
        if (!m_scratchTabs.Exists(position))
            m_scratchTabs.Add(PackTabStop(position, kind, lead));
    }
    if (m_scratchTabs.Count() > 0 && TabManager()) {
        m_scratchTabs.Sort();
        pf[kParTabTable] = TabManager()->Intern(m_scratchTabs);
    } else if (m_scratchTabs.Count() == 0) {
        pf[kParTabTable] = -1;
    }
}

// Tab positions that count from the left indent are turned into ones that include it: with an
// indent of 720, a stop at 1440 moves to 2160. The indent is added on every call, so a table must
// pass through here once, and not before its left indent is final.
void TOdtReader::ShiftTabs(TParFormat& pf) {
    const int32_t indent = pf[kParLeftIndent];
    const int32_t index = pf[kParTabTable];
    if (!m_tabsRelative || index == kUndefinedAttr || index < 0 || indent == kUndefinedAttr || indent == 0 || !TabManager())
        return;
    const TTabTable* table = TabManager()->Table(index);
    if (!table || table->Count() == 0)
        return;
    // A new table is built because the interned one may serve other formats as well.
    TTabTable shifted;
    for (int32_t i = 0; i < table->Count(); ++i) {
        const uint32_t stop = table->Stop(i);
        const int32_t position = RtfPositiveLength(TabStopPosition(stop) + indent);
        // Stops that do not end up above zero are dropped, as are those that fall on a position
        // already taken.
        if (position > 0 && !shifted.Exists(position))
            shifted.Add(PackTabStop(position, TabStopType(stop), UnpackTabStop(stop).Leader));
    }
    shifted.Sort();
    pf[kParTabTable] = TabManager()->Intern(shifted);
}

// Paragraph and text properties share this one switch and write to both formats. An absent
// attribute leaves its entry untouched, which is what lets an undefined one be inherited later.
void TOdtReader::ReadProperties(const TXML& e, TParFormat& pf, TCharFormat& cf) {
    // Looked up ahead of the loop because the underline style depends on them and attributes come
    // in any order.
    const std::u16string underlineWidth = Attr(e, "style:text-underline-width");
    const std::u16string underlineType = Attr(e, "style:text-underline-type");
    const bool wordsOnly = Attr(e, "style:text-line-through-mode") == u"skip-white-space" ||
                           Attr(e, "style:text-underline-mode") == u"skip-white-space";
    for (size_t i = 0; i < e.AttributeCount(); ++i) {
        const std::u16string_view v = e.AttributeValue(i);
        const int name = OdtNameIndex(e.AttributeName(i));
        // Keywords used as values are in the same name table as the attribute names, so they can
        // be compared as numbers too. Lengths, colours and other free values are taken from v.
        const int value = OdtNameIndex(Narrow(v));
        switch (name) {
        case kOnFoMarginLeft: pf[kParLeftIndent] = Length(v); break;
        case kOnFoMarginRight: pf[kParRightIndent] = Length(v); break;
        case kOnFoTextIndent: pf[kParFirstIndent] = Length(v); break;
        case kOnFoMarginTop: pf[kParSpaceBefore] = RtfPositiveLength(Length(v)); break;
        case kOnFoMarginBottom: pf[kParSpaceAfter] = RtfPositiveLength(Length(v)); break;
        case kOnFoLineHeight: {
            // The sign and the flag tell the kinds of line height apart. A percentage is taken of
            // 240, a single line, so 150% gives 360 with the multiple flag set. A fixed 14pt gives
            // -280, an exact height, while the at-least case below stores a positive length.
            const TOdtNumber n = ParseOdtNumber(v);
            if (n.Unit == kOdtPercent) {
                pf[kParLineSpacing] = std::clamp(MulDiv(240, static_cast<int32_t>(std::clamp(n.Value, 0.0, 10000.0)), 100), 0, kMaxRtfLength);
                pf[kParLineSpacingMultiple] = 1;
            } else {
                pf[kParLineSpacing] = value == kOnNormal ? 0 : -RtfPositiveLength(Length(v));
                pf[kParLineSpacingMultiple] = 0;
            }
            break;
        }
        case kOnStyleLineHeightAtLeast:
            pf[kParLineSpacing] = RtfPositiveLength(Length(v));
            pf[kParLineSpacingMultiple] = 0;
            break;
        case kOnStyleLineSpacing:
            // Extra space between lines is added to a single line of 240 and stored as a minimum
            // height.
            pf[kParLineSpacing] = RtfPositiveLength(Length(v) + 240);
            pf[kParLineSpacingMultiple] = 0;
            break;
        case kOnFoTextAlign:
            pf[kParAlignment] = value == kOnCenter ? 1 : (value == kOnEnd || value == kOnRight) ? 2 : value == kOnJustify ? 3 : 0;
            break;
        case kOnFoBreakBefore: pf[kParPageBreakBefore] = value == kOnPage ? 1 : 0; break;
        case kOnFoKeepTogether: pf[kParKeepIntact] = value == kOnAlways ? 1 : 0; break;
        case kOnFoKeepWithNext: pf[kParKeepWithNext] = value == kOnAlways ? 1 : 0; break;
        case kOnFoOrphans:
        // Both attributes share one flag, so the later one in the element decides.
        case kOnFoWidows: pf[kParWidowControl] = IntOr(v, 0) != 0 ? 1 : 0; break;
        // The stored flag is the opposite of the attribute.
        case kOnFoHyphenate: pf[kParNoHyphenation] = value == kOnTrue ? 0 : 1; break;
        case kOnStyleTabStopDistance: {
            const int32_t width = Length(v);
            // This sets the tab width of the whole document, not of the style being read. A width
            // of zero or less is ignored.
            if (width > 0)
                m_doc.DefaultTabWidth = std::clamp(width, 15, kMaxRtfLength);
            break;
        }
        case kOnFoColor: cf[kCharColor] = static_cast<int32_t>(OdtColor(v)); break;
        case kOnStyleUseWindowFontColor:
            if (value == kOnTrue)
                cf[kCharColor] = kAutoColor;
            break;
        case kOnFoBackgroundColor: cf[kCharHighlight] = static_cast<int32_t>(OdtColor(v)); break;
        case kOnFoFontSize: {
            // Sizes are kept in half-points, so 12pt gives 24. A percentage is stored negative,
            // 80% as -80, because the size it refers to is not known here; code that uses the
            // value before it is settled has to test the sign.
            const TOdtNumber n = ParseOdtNumber(v);
            if (n.Unit == kOdtPoints)
                cf[kCharSize] = std::clamp(static_cast<int32_t>(std::nearbyint(n.Value * 2)), 2, 3276);
            else if (n.Unit == kOdtPercent)
                cf[kCharSize] = -static_cast<int32_t>(std::clamp(n.Value, 1.0, 10000.0));
            break;
        }
        case kOnStyleFontName: ReadFontName(v, cf); break;
        case kOnFoFontWeight: cf[kCharBold] = value == kOnNormal ? 0 : 1; break;
        case kOnFoFontStyle: cf[kCharItalic] = value == kOnNormal ? 0 : 1; break;
        case kOnFoFontVariant:
            // Small capitals and capitals exclude each other: turning one on clears the other,
            // while turning one off leaves the other alone. Shadow and outline below follow the
            // same rule.
            cf[kCharSmallCaps] = value == kOnSmallCaps ? 1 : 0;
            if (cf[kCharSmallCaps] == 1)
                cf[kCharAllCaps] = 0;
            break;
        case kOnFoTextTransform:
            cf[kCharAllCaps] = value == kOnUppercase ? 1 : 0;
            if (cf[kCharAllCaps] == 1)
                cf[kCharSmallCaps] = 0;
            break;
        case kOnFoTextShadow:
            cf[kCharShadow] = value == kOnNone ? 0 : 1;
            if (cf[kCharShadow] == 1)
                cf[kCharOutline] = 0;
            break;
        case kOnStyleTextOutline:
            cf[kCharOutline] = value == kOnTrue ? 1 : 0;
            if (cf[kCharOutline] == 1)
                cf[kCharShadow] = 0;
            break;
        case kOnStyleFontRelief:
            cf[kCharEmboss] = value == kOnEmbossed ? 1 : 0;
            cf[kCharEngrave] = value == kOnEngraved ? 1 : 0;
            break;
        case kOnStyleTextLineThroughStyle:
            if (value == kOnNone)
                cf[kCharStrikeout] = 0, cf[kCharDoubleStrikeout] = 0;
            else
                cf[kCharStrikeout] = 1;
            break;
        case kOnStyleTextLineThroughType:
            if (value == kOnDouble)
                cf[kCharStrikeout] = 0, cf[kCharDoubleStrikeout] = 1;
            else if (value == kOnNone)
                cf[kCharStrikeout] = 0, cf[kCharDoubleStrikeout] = 0;
            else
                cf[kCharStrikeout] = 1, cf[kCharDoubleStrikeout] = 0;
            break;
        case kOnStyleTextUnderlineStyle: {
            struct TKind {
                int Name;
                int32_t Plain, Bold, Double;
            };
            // The codes for the plain, bold and double form of each line. Double is tested before
            // bold, so a solid line that is both gives 3, not 6. A row that has its plain code
            // again under Double draws a double line as a plain one.
            static constexpr TKind kKinds[] = {
                {kOnSolid, 1, 6, 3},       {kOnDotted, 4, 20, 4},       {kOnDash, 7, 23, 7},
                {kOnDotDash, 9, 25, 9},    {kOnDotDotDash, 10, 26, 10}, {kOnWave, 11, 27, 43},
                {kOnLongDash, 39, 55, 39}, {kOnNone, 0, 0, 0},
            };
            for (const TKind& k : kKinds) {
                if (k.Name != value)
                    continue;
                cf[kCharUnderline] = underlineType == u"double" ? k.Double : underlineWidth == u"bold" ? k.Bold : k.Plain;
                // Underlining of words alone has a single code, so for a solid line it replaces
                // the bold or double one.
                if (value == kOnSolid && wordsOnly)
                    cf[kCharUnderline] = kUnderlineWords;
            }
            break;
        }
        case kOnStyleTextUnderlineColor:
            cf[kCharUnderlineColor] = v == u"font-color" ? kAutoColor : static_cast<int32_t>(OdtColor(v));
            break;
        case kOnStyleTextPosition:
            // The leading keyword decides: "super 58%" gives 1 and the size after it is not used.
            // A position given as a number gives 0.
            cf[kCharScript] = v.starts_with(u"super") ? 1 : v.starts_with(u"sub") ? 2 : 0;
            break;
        case kOnStyleTextScale: {
            const int32_t scale = static_cast<int32_t>(std::nearbyint(std::clamp(ParseOdtNumber(v).Value, 1.0, 600.0)));
            cf[kCharScale] = scale;
            break;
        }
        case kOnFoLetterSpacing: cf[kCharSpacing] = value == kOnNormal ? 0 : Length(v); break;
        case kOnStyleLetterKerning: cf[kCharKerning] = value == kOnTrue ? 20 : 0; break;
        case kOnFoLanguage:
            if (value == kOnZxx) {
                cf[kCharLanguage] = kLangNoProof;
            } else if (HasAttr(e, "fo:country")) {
                // Language and country are separate attributes but are looked up as one tag, such
                // as "en-US". Without a country, or when the tag yields no identifier, the
                // language stays as it was.
                const int32_t id = LanguageTagToLcid(Narrow(v) + "-" + Narrow(Attr(e, "fo:country")));
                if (id > 0)
                    cf[kCharLanguage] = NormalizeLanguageId(std::clamp(id, 0, 0xFFFF));
            }
            break;
        default: break;
        }
    }
    const TXML& tabs = e.FindChild("style:tab-stops");
    if (Exists(tabs))
        ReadTabStops(tabs, pf);
}

// Makes one style and adds it to the list for its family, automatic styles to the reader's own
// lists and the rest to the shared ones. Other families and nameless styles are skipped. Base and
// next style are stored as names, since they may stand later in the file.
void TOdtReader::ReadStyle(const TXML& e, bool automatic, bool fromStyles) {
    const std::u16string name = Attr(e, "style:name");
    const std::u16string family = Attr(e, "style:family");
    if (name.empty() || family.empty())
        return;
    TStyleList* list = nullptr;
    if (family == u"paragraph")
        list = automatic ? m_autoPar.get() : m_doc.Styles.get();
    else if (family == u"text")
        list = automatic ? m_autoText.get() : m_textStyles;
    if (!list)
        return;
    auto style = std::make_unique<TStyle>(list);
    ResetParFormat(style->ParFormat);
    ResetCharFormat(style->CharFormat);
    // The content and the styles part can both have an automatic style "P1". The one of the styles
    // part is stored as "_qwp_P1", the form FindStyle asks for while a header or footer is read.
    std::u16string stored = automatic && fromStyles ? std::u16string(kAutoPrefix) + name : name;
    style->SourceStyleId = Narrow(stored);
    std::u16string display = Attr(e, "style:display-name");
    style->DisplayName = Narrow(display.empty() ? name : display);
    style->KeyName = style->DisplayName;
    style->SourceBasedOnName = Narrow(Attr(e, "style:parent-style-name"));
    style->SourceNextStyleName = Narrow(Attr(e, "style:next-style-name"));
    style->IsCharStyle = family == u"text";
    ReadProperties(e.FindChild("style:paragraph-properties"), style->ParFormat, style->CharFormat);
    // Read second into the same formats, so where both elements have an attribute the text
    // properties win.
    ReadProperties(e.FindChild("style:text-properties"), style->ParFormat, style->CharFormat);
    if (HasAttr(e, "style:default-outline-level")) {
        const int32_t n = IntOr(Attr(e, "style:default-outline-level"), 10);
        // Levels count from 1 in the file and from 0 here, so 1 gives 0. A value that is no number
        // falls back to 10 and gives 9.
        style->ParFormat[kParOutlineLevel] = std::min(9, std::max(0, n - 1));
    }
    style->MasterPageName = Attr(e, "style:master-page-name");
    // The AsRead copies are still sparse here; ReadStyles completes those of the paragraph styles.
    style->CharFormatAsRead = style->CharFormat;
    style->ParFormatAsRead = style->ParFormat;
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TStyle)) + 64);
    list->Add(std::move(style));
}

// Looks a name up through a small cache of earlier answers, misses included. The result is -1
// without a list, without a name or when no style has it. usePrefix asks for the automatic styles
// of the styles part, and takes effect while a header or footer is read.
int32_t TOdtReader::FindStyle(const TStyleList* list, bool usePrefix, std::u16string_view name) const {
    if (!list || name.empty())
        return -1;
    const bool prefixed = usePrefix && m_mode == kModeHeaderFooter;
    // A cheap hash will do, because the slot keeps what its answer depended on and compares it;
    // names that share a slot just replace one another. front() and back() rely on the test for an
    // empty name above.
    const size_t hash = (reinterpret_cast<uintptr_t>(list) >> 4) * 31 + name.size() * 7 + name.front() * 3 +
                        name.back() + (prefixed ? 1 : 0);
    TFoundStyle& found = m_foundStyles[hash % m_foundStyles.size()];
    // A style added since changes the count and so voids even a remembered miss.
    if (found.List == list && found.Prefixed == prefixed && found.Count == list->Count() && found.Name == name &&
        (found.Index < 0 || (*list)[found.Index].SourceStyleId == found.Wanted))
        return found.Index;
    std::string& wanted = m_wantedStyle;
    wanted = prefixed ? Narrow(kAutoPrefix) : std::string();
    wanted += Narrow(name);
    const int32_t i = FindStyleInIndex(list, wanted);
    found = {list, prefixed, list->Count(), i, std::u16string(name), wanted};
    return i;
}

// Gives the last style of a name: later indexes overwrite earlier ones while the map is filled,
// and the backward search at the end keeps to the same rule.
int32_t TOdtReader::FindStyleInIndex(const TStyleList* list, const std::string& wanted) const {
    TStyleIndex& index = m_styleIndex[list];
    if (index.Count != list->Count()) {
        index.Ids.clear();
        for (int32_t i = 0; i < list->Count(); ++i)
            index.Ids[(*list)[i].SourceStyleId] = i;
        index.Count = list->Count();
    }
    // Styles are only added while a document is read, each with its name
    // set before: an index of the list's present length knows every name.
    // One whose entry no longer holds its name sends the lookup to the list.
    const auto found = index.Ids.find(wanted);
    if (found == index.Ids.end())
        return -1;
    if ((*list)[found->second].SourceStyleId == wanted)
        return found->second;
    // A style lost its name: the answers kept may be stale too.
    index.Count = -1;
    // The caller, FindStyle, still holds a reference to one of these slots. Assigning the array in
    // place keeps that reference valid, and the slot is filled again on return.
    m_foundStyles = {};
    for (int32_t i = list->Count() - 1; i >= 0; --i)
        if ((*list)[i].SourceStyleId == wanted)
            return i;
    return -1;
}

// Automatic styles are asked before the named ones, so a name found in both gives the automatic
// style.
const TStyle* TOdtReader::FindTextStyle(std::u16string_view name) const {
    if (const int32_t i = FindStyle(m_autoText.get(), true, name); i >= 0)
        return &(*m_autoText)[i];
    if (const int32_t i = FindStyle(m_textStyles, false, name); i >= 0)
        return &(*m_textStyles)[i];
    return nullptr;
}

// Missing or unknown values leave the settings as they were, so defaults set earlier survive.
void TOdtReader::ReadNoteSettings(const TXML& e, TNoteSettings& settings) {
    const std::u16string format = Attr(e, "style:num-format");
    if (!format.empty()) {
        switch (format[0]) {
        case u'1': settings.NumberFormat = 0; break;
        case u'I': settings.NumberFormat = 1; break;
        case u'i': settings.NumberFormat = 2; break;
        case u'A': settings.NumberFormat = 3; break;
        case u'a': settings.NumberFormat = 4; break;
        default: break;
        }
    }
    const std::u16string position = Attr(e, "text:footnotes-position");
    if (position == u"section") settings.Position = kNotesEndOfSection;
    else if (position == u"page") settings.Position = kNotesBottomOfPage;
    else if (position == u"text") settings.Position = kNotesBeneathText;
    else if (position == u"document") settings.Position = kNotesEndOfDocument;
    const std::u16string restart = Attr(e, "text:start-numbering-at");
    if (restart == u"document") settings.Restart = 0;
    else if (restart == u"chapter") settings.Restart = 1;
    else if (restart == u"page") settings.Restart = 2;
    // The file counts from 0, so a start value of 4 gives 5. A value that is no number gives 1.
    if (HasAttr(e, "text:start-value"))
        settings.StartNumber = std::clamp(IntOr(Attr(e, "text:start-value"), 0) + 1, 1, 16383);
}

// Places the label in one of two ways. In label-alignment mode the margin and indent are taken as
// given and the method returns; otherwise the left indent is added up from separate label
// measures.
void TOdtReader::ReadListLevelProperties(const TXML& e, TAutoList& list, TListLevel& level) {
    TParFormat& pf = level.LevelParFormat;
    if (Attr(e, "text:list-level-position-and-space-mode") == u"label-alignment") {
        const TXML& alignment = e.FindChild("style:list-level-label-alignment");
        const std::u16string follow = Attr(alignment, "text:label-followed-by");
        if (follow == u"space")
            level.Follow = kFollowSpace;
        else if (follow == u"nothing")
            level.Follow = kFollowNothing;
        const std::u16string align = Attr(alignment, "text:label-alignment");
        if (align == u"center")
            level.Alignment = kMarkerCentre;
        else if (align == u"right")
            level.Alignment = kMarkerRight;
        if (HasAttr(alignment, "fo:margin-left"))
            pf[kParLeftIndent] = Length(Attr(alignment, "fo:margin-left"));
        if (HasAttr(alignment, "fo:text-indent"))
            pf[kParFirstIndent] = Length(Attr(alignment, "fo:text-indent"));
        return;
    }
    // Label width and distance count towards the indent just for labels aligned to the end. With
    // 360 before the label, a width of 360 and a distance of 0, the indent is 720 for such a label
    // and 360 for others.
    int32_t a = 0;
    if (Attr(e, "fo:text-align") == u"end")
        a = Length(Attr(e, "text:min-label-width")) + Length(Attr(e, "text:min-label-distance"));
    const int32_t c = Length(Attr(e, "text:space-before"));
    if (a != 0 || c != 0) {
        pf[kParLeftIndent] = RtfLength(a + c);
        // The level's index is worked out from its address, so level must be an element of
        // list.Levels. The mark is keyed by the list's address, which does not change when its
        // owning pointer is moved.
        m_spaceBefore[&list][static_cast<size_t>(&level - list.Levels.data())] = true;
    }
    // Without an indent, a label that is empty or already ends in a space gets nothing after it;
    // otherwise a space keeps it off the text.
    if (pf[kParLeftIndent] == kUndefinedAttr)
        level.Follow = level.LevelText.empty() || level.LevelText.back() == u' ' ? kFollowNothing : kFollowSpace;
    else
        level.Follow = kFollowSpace;
}

// Fills one level, chosen by its number from 1 up; numbers outside the list are ignored. The
// formats are layered: the named text style, then the element's own text properties, then the
// label placement.
void TOdtReader::ReadListLevelStyle(const TXML& e, TAutoList& list) {
    const int32_t n = IntOr(Attr(e, "text:level"), 1);
    if (n < 1 || n > kListLevelCount)
        return;
    TListLevel& level = list.Levels[static_cast<size_t>(n - 1)];
    ResetCharFormat(level.MarkerFormat);
    ResetParFormat(level.LevelParFormat);
    level.LevelText.clear();
    if (const TStyle* style = FindTextStyle(Attr(e, "text:style-name"))) {
        level.MarkerFormat = style->CharFormat;
        level.LevelParFormat = style->ParFormat;
        // A style that sets both keeps its highlight and loses its colour. The element's own text
        // properties, read further down, can still set a colour.
        if (level.MarkerFormat[kCharColor] != kUndefinedAttr && level.MarkerFormat[kCharHighlight] != kUndefinedAttr)
            level.MarkerFormat[kCharColor] = kUndefinedAttr;
    }
    switch (OdtNameIndex(e.Name())) {
    case kOnTextListLevelStyleBullet:
        level.LevelText = Attr(e, "text:bullet-char");
        level.NumberFormat = 23;
        break;
    case kOnTextListLevelStyleImage: {
        level.NumberFormat = 23;
        // This bullet character stays in use when the picture cannot be loaded.
        level.LevelText = u"\uF0B7";
        if (TDocObject* picture = LoadPicture(Attr(e, "xlink:href"))) {
            level.PictureBullet = HandleOf(picture);
            const int32_t height = std::max(1, m_doc.TwipsToPixels(picture->Height));
            // Searches for the smallest whole point size at which 85% of the size is as high as
            // the picture in pixels, and gives up at 2000. Sizes are half-points, hence 2 * i: for
            // i = 20 the height of 34 half-points is tested.
            for (int32_t i = 2; i <= 2000; ++i) {
                if (m_doc.FontSizeToLogHeight(MulDiv(2 * i, 85, 100)) >= height || i == 2000) {
                    level.MarkerFormat[kCharSize] = 2 * i;
                    break;
                }
            }
        }
        break;
    }
    default: {
        const std::u16string format = Attr(e, "style:num-format");
        if (format.empty()) {
            // Without a number format the label is the prefix and suffix alone.
            level.NumberFormat = 255;
        } else {
            static constexpr int32_t kCodes[] = {0, 4, 3, 2, 1};
            // The list level numbers its formats in another order than OdtNumberFormatLetter,
            // whose result must lie between 0 and 4 to pick an entry.
            level.NumberFormat = kCodes[OdtNumberFormatLetter(format)];
            const int32_t shown = std::clamp(IntOr(Attr(e, "text:display-levels"), 1), 1, n);
            // A character whose code is a level's index stands for that level's number. For n = 3
            // with 2 levels shown, k takes the value 1, which adds code 1 and a dot, and code 2
            // follows, so the label can read 4.2. The first level has code 0, so the text can hold
            // null characters and must be handled by its length.
            for (int32_t k = n - shown; k < n - 1; ++k) {
                level.LevelText += static_cast<char16_t>(k);
                level.LevelText += u'.';
            }
            level.LevelText += static_cast<char16_t>(n - 1);
        }
        level.LevelText = Attr(e, "style:num-prefix") + level.LevelText + Attr(e, "style:num-suffix");
        level.StartNumber = std::clamp(IntOr(Attr(e, "text:start-value"), 1), 0, 32767);
        break;
    }
    }
    // Has to come before the label placement, which looks at the left indent and the finished
    // label text to choose what follows the number.
    ReadProperties(e.FindChild("style:text-properties"), level.LevelParFormat, level.MarkerFormat);
    ReadListLevelProperties(e.FindChild("style:list-level-properties"), list, level);
}

// Needs the first section and both automatic style lists to exist. The named styles must be
// complete, with their sizes settled, before the automatic ones take values from them, and the
// outline numbering needs the outline levels that the base chains pass down.
void TOdtReader::ReadStyles() {
    const TXML& common = m_stylesRoot->FindChild("office:styles");
    TSection& first = *m_sections.front();
    for (size_t i = 0; i < common.Count(); ++i) {
        const TXML& e = common.Child(i);
        if (e.Name() == "text:notes-configuration") {
            const std::u16string kind = Attr(e, "text:note-class");
            if (kind == u"footnote")
                ReadNoteSettings(e, first.Footnotes);
            else if (kind == u"endnote")
                ReadNoteSettings(e, first.Endnotes);
        }
    }
    m_defaultChar = DefaultCharFormat();
    m_defaultPar = DefaultParFormat();
    for (size_t i = 0; i < common.Count(); ++i) {
        const TXML& e = common.Child(i);
        const int name = OdtNameIndex(e.Name());
        if (name == kOnStyleDefaultStyle && Attr(e, "style:family") == u"paragraph") {
            ReadProperties(e.FindChild("style:paragraph-properties"), m_defaultPar, m_defaultChar);
            ReadProperties(e.FindChild("style:text-properties"), m_defaultPar, m_defaultChar);
            // The default style has no base to refer to, so a percentage is taken of the built-in
            // size: 80% of 24 would give 19.
            if (m_defaultChar[kCharSize] < 0)
                m_defaultChar[kCharSize] = MulDiv(DefaultCharFormat()[kCharSize], -m_defaultChar[kCharSize], 100);
            ShiftTabs(m_defaultPar);
        } else if (name == kOnStyleStyle) {
            ReadStyle(e, false, true);
        }
    }
    TStyleList& styles = *m_doc.Styles;
    // The last style of a name, as FindStyle finds it.
    LinkStylesBySourceName(styles, TMissingNextStyle::First);
    for (int32_t i = styles.Count() - 1; i >= 0; --i) {
        TStyle& s = styles[i];
        s.ParFormat[kParStyle] = i;
        s.ParFormatAsRead[kParStyle] = i;
    }
    if (styles.Count() > 0) {
        // The fix-up works on the reader's list: the paragraph styles stand
        // in it while it runs.
        FixUpReadParagraphStyles(m_c);
        // Taken from the context again after the fix-up, because that step works on the reader's
        // list.
        m_textStyles = m_c.ReaderStyles.get();
        if (StyleManager())
            StyleManager()->BindBuiltInStyles(*m_doc.Styles);
    }
    TStyleList& list = *m_doc.Styles;
    // What each style's chain gives it, a base before the styles based on
    // it, so that no chain is walked once per style.
    const int32_t count = list.Count();
    // The composed formats are kept apart from the styles, so a style is built from what its bases
    // set and not from defaults filled in by the loop further down.
    std::vector<TCharFormat> chainChars(static_cast<size_t>(count));
    std::vector<TParFormat> chainPars(static_cast<size_t>(count));
    std::vector<uint8_t> composed(static_cast<size_t>(count), 0);
    std::vector<int32_t> walk;
    for (int32_t i = 0; i < count; ++i) {
        // Collects the style and its bases up to one already composed; the loop after it goes
        // through them backwards, from base to derived. The walk counts on BasedOn links that come
        // to an end.
        for (int32_t at = i; at >= 0 && !composed[static_cast<size_t>(at)]; at = list[at].BasedOn)
            walk.push_back(at);
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            const size_t index = static_cast<size_t>(*it);
            TCharFormat& cf = chainChars[index];
            TParFormat& pf = chainPars[index];
            cf = list[*it].CharFormat;
            pf = list[*it].ParFormat;
            if (const int32_t base = list[*it].BasedOn; base >= 0) {
                const TCharFormat& theirs = chainChars[static_cast<size_t>(base)];
                const int32_t size = cf[kCharSize], their = theirs[kCharSize];
                // A percentage refers to the size of the base. 80% on a base of 24 gives 19; on a
                // base that is itself 50% it gives -40, still a percentage, to be settled against
                // the default size. The undefined marker is tested apart because it is no size.
                if (size != kUndefinedAttr && size < 0 && their != kUndefinedAttr)
                    cf[kCharSize] = their < 0 ? MulDiv(size, -their, 100) : MulDiv(-size, their, 100);
                FillUndefinedCharAttrs(cf, theirs);
                FillUndefinedParAttrs(pf, chainPars[static_cast<size_t>(base)]);
            }
            composed[index] = 1;
        }
        walk.clear();
    }
    // Completes the AsRead formats from chain and defaults, while CharFormat and ParFormat go on
    // holding what the style itself sets.
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        TStyle& s = list[i];
        TCharFormat& cf = s.CharFormatAsRead;
        TParFormat& pf = s.ParFormatAsRead;
        cf = chainChars[static_cast<size_t>(i)];
        pf = chainPars[static_cast<size_t>(i)];
        // A size still negative had no fixed size anywhere in its chain, so it is taken of the
        // default size.
        if (cf[kCharSize] != kUndefinedAttr && cf[kCharSize] < 0)
            cf[kCharSize] = MulDiv(-cf[kCharSize], m_defaultChar[kCharSize], 100);
        cf[kCharSize] = std::clamp(cf[kCharSize] == kUndefinedAttr ? m_defaultChar[kCharSize] : cf[kCharSize], 2, 3276);
        FillUndefinedCharAttrs(cf, m_defaultChar);
        FillUndefinedParAttrs(pf, m_defaultPar);
        // The style's own percentage is replaced by the settled size, so that later users of its
        // sparse format find half-points.
        if (s.CharFormat[kCharSize] != kUndefinedAttr && s.CharFormat[kCharSize] < 0)
            s.CharFormat[kCharSize] = cf[kCharSize];
        // The shift needs the left indent, which may be inherited, so it runs on the completed
        // format and the new table is copied back to the style's own.
        if (s.ParFormat[kParTabTable] != kUndefinedAttr) {
            ShiftTabs(pf);
            s.ParFormat[kParTabTable] = pf[kParTabTable];
        }
        pf[kParStyle] = i;
    }
    // A package without styles still needs one, because automatic styles without a known parent
    // fall back to index 0 below.
    if (list.Count() == 0 && StyleManager()) {
        StyleManager()->EnsureNormalStyle(list);
        for (int32_t i = 0; i < list.Count(); ++i) {
            list[i].CharFormatAsRead = DefaultCharFormat();
            list[i].ParFormatAsRead = DefaultParFormat();
            list[i].ParFormatAsRead[kParStyle] = i;
        }
    }
    // Automatic styles: those of the content, then those of the styles part
    // (headers and footers), kept apart by a prefix.
    for (const TXML* root : {m_content, m_stylesRoot}) {
        const TXML& automatic = root->FindChild("office:automatic-styles");
        for (size_t i = 0; i < automatic.Count(); ++i)
            if (OdtNameIndex(automatic.Child(i).Name()) == kOnStyleStyle)
                ReadStyle(automatic.Child(i), true, root == m_stylesRoot);
    }
    // Completes the automatic paragraph styles. Their parent is looked up among the named styles,
    // which are complete by now, so one step replaces a walk along the chain.
    for (int32_t i = m_autoPar->Count() - 1; i >= 0; --i) {
        TStyle& s = (*m_autoPar)[i];
        const int32_t parent = FindStyle(&list, false, Wide(s.SourceBasedOnName));
        TCharFormat& cf = s.CharFormatAsRead;
        TParFormat& pf = s.ParFormatAsRead;
        if (parent >= 0) {
            const TStyle& p = list[parent];
            if (cf[kCharSize] != kUndefinedAttr && cf[kCharSize] < 0)
                cf[kCharSize] = MulDiv(-cf[kCharSize], p.CharFormatAsRead[kCharSize], 100);
            FillUndefinedCharAttrs(cf, p.CharFormatAsRead);
            // Cleared so that the fill brings in the parent's index. The automatic style is not in
            // the document's list, and its own index would point at some other style there.
            pf[kParStyle] = kUndefinedAttr;
            FillUndefinedParAttrs(pf, p.ParFormatAsRead);
        } else {
            if (cf[kCharSize] != kUndefinedAttr && cf[kCharSize] < 0)
                cf[kCharSize] = MulDiv(-cf[kCharSize], m_defaultChar[kCharSize], 100);
            FillUndefinedCharAttrs(cf, m_defaultChar);
            pf[kParStyle] = kUndefinedAttr;
            FillUndefinedParAttrs(pf, m_defaultPar);
            // The defaults may carry no usable style index, in which case the first style is
            // taken.
            if (pf[kParStyle] == kUndefinedAttr || !list.ValidIndex(pf[kParStyle]))
                pf[kParStyle] = 0;
        }
        cf[kCharSize] = std::clamp(cf[kCharSize], 2, 3276);
        if (s.ParFormat[kParTabTable] != kUndefinedAttr)
            ShiftTabs(pf);
    }
    // Outline numbering.
    const TXML& outline = common.FindChild("text:outline-style");
    if (Exists(outline)) {
        auto numbering = std::make_unique<TAutoList>();
        for (size_t i = 0; i < outline.Count(); ++i)
            if (OdtNameIndex(outline.Child(i).Name()) == kOnTextOutlineLevelStyle)
                ReadListLevelStyle(outline.Child(i), *numbering);
        const TAutoList& levels = *numbering;
        // The level formats are copied before the numbering is handed to the document, so the loop
        // below does not depend on the list after that.
        std::array<TListLevel, kListLevelCount> copy;
        for (int32_t k = 0; k < kListLevelCount; ++k) {
            copy[static_cast<size_t>(k)].LevelParFormat = levels.Levels[static_cast<size_t>(k)].LevelParFormat;
        }
        const TAutoListHandle handle = m_doc.Lists.Add(std::move(numbering));
        m_c.HasListTable = true;
        for (int32_t i = 0; i < list.Count(); ++i) {
            TStyle& s = list[i];
            // The level is read from the completed format, so a style that inherits its outline
            // level from a heading joins the numbering too. Levels from kBodyTextLevel up stay out
            // of it.
            const int32_t level = s.ParFormatAsRead[kParOutlineLevel];
            if (level == kUndefinedAttr || level < 0 || level >= kBodyTextLevel)
                continue;
            s.ParFormat[kParList] = s.ParFormatAsRead[kParList] = handle;
            s.ParFormat[kParListLevel] = s.ParFormatAsRead[kParListLevel] = level;
            const TParFormat& lf = copy[static_cast<size_t>(level)].LevelParFormat;
            // The level's indents replace those of the completed format; the style's own ParFormat
            // keeps the indents it was read with.
            if (lf[kParLeftIndent] != kUndefinedAttr)
                s.ParFormatAsRead[kParLeftIndent] = lf[kParLeftIndent];
            if (lf[kParFirstIndent] != kUndefinedAttr)
                s.ParFormatAsRead[kParFirstIndent] = lf[kParFirstIndent];
        }
    }
}

// Searches the content's automatic styles before the common ones, and in each of them list styles
// before outline styles. The result refers into the loaded tree, or to the shared empty element
// when nothing matches, so callers should test it with Exists.
const TXML& TOdtReader::FindListStyle(std::u16string_view name) const {
    const TXML& automatic = m_content->FindChild("office:automatic-styles");
    const TXML& common = m_stylesRoot->FindChild("office:styles");
    for (const TXML* root : {&automatic, &common})
        for (const char* kind : {"text:list-style", "text:outline-style"})
            if (const TXML& style = ChildWith(*root, kind, "style:name", name); Exists(style))
                return style;
    return EmptyXMLElement();
}
