// Paragraph and run properties, numbering and styles of a WordprocessingML package.

#include "formats/docx/DocxReadState.h"

#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/TabManager.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/PackagePicture.h"
#include "formats/docx/DocxVocabulary.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A stop that hides an inherited stop at its position; never kept in a
// paragraph's table.
constexpr uint8_t kTabClear = 5;

} // namespace

// Builds a tab table from the stops and stores its interned index. Clear stops go in as kTabClear,
// because MergeParFormat needs them to hide inherited stops; RemoveClearTabs takes them out
// afterwards.
void TDocxReader::ReadTabs(TParFormat& f, const TXML& tabs) {
    TTabTable table;
    for (size_t i = 0; i < tabs.Count(); ++i) {
        const TXML& tab = tabs.Child(i);
        std::string pos, val, leader;
        if (DocxElementIndex(tab.Name()) != kDxTab || !tab.FindWAttribute("pos", pos))
            continue;
        tab.FindWAttribute("val", val);
        tab.FindWAttribute("leader", leader);
        uint8_t type;
        switch (DocxValueIndex(val)) {
        case kDvLeft: type = kTabLeft; break;
        case kDvCenter: type = kTabCenter; break;
        case kDvRight: type = kTabRight; break;
        case kDvDecimal: type = kTabDecimal; break;
        case kDvBar: type = kTabBar; break;
        case kDvClear: type = kTabClear; break;
        // A stop of an unlisted kind is skipped whole, not turned into a left tab.
        default: continue;
        }
        const TDocxValue l = DocxValueIndex(leader);
        const uint8_t lead = (l == kDvDot || l == kDvMiddleDot) ? kLeaderDots : l == kDvHyphen ? kLeaderHyphens
                           : (l == kDvUnderscore || l == kDvHeavy) ? kLeaderUnderline : kLeaderNone;
        table.Add(PackTabStop(RtfPositiveLength(NumberOr(pos, 0)), type, lead));
    }
    if (table.Count() > 0 && TabManager()) {
        table.Sort();
        f[kParTabTable] = TabManager()->Intern(table);
    } else {
        // With no usable stop the attribute stays undefined, so a base style's table can still be
        // inherited.
        f[kParTabTable] = kUndefinedAttr;
    }
}

// Copies the properties that are present into f and leaves the others as they were, so that
// undefined ones can later be filled from a base. It serves document defaults, styles and list
// levels alike.
void TDocxReader::ReadParProps(TParFormat& f, const TXML& pPr) {
    for (size_t i = 0; i < pPr.Count(); ++i) {
        const TXML& e = pPr.Child(i);
        std::string a;
        switch (DocxElementIndex(e.Name())) {
        case kDxContextualSpacing: f[kParNoSpaceSameStyle] = OnOff(e); break;
        case kDxInd:
            // The left name is tried first; start is looked at only when left is absent. Right and
            // end work the same way.
            if (e.FindWAttribute("left", a) || e.FindWAttribute("start", a))
                f[kParLeftIndent] = Length(NumberOr(a, 0));
            if (e.FindWAttribute("right", a) || e.FindWAttribute("end", a))
                f[kParRightIndent] = Length(NumberOr(a, 0));
            if (e.FindWAttribute("firstLine", a))
                f[kParFirstIndent] = Length(NumberOr(a, 0));
            // Read after firstLine, so hanging wins when both are given. It is stored as a
            // negative first-line indent.
            if (e.FindWAttribute("hanging", a))
                f[kParFirstIndent] = -Length(NumberOr(a, 0));
            break;
        case kDxJc:
            switch (DocxValueIndex(WVal(e))) {
            case kDvLeft: f[kParAlignment] = 0; break;
            case kDvCenter: f[kParAlignment] = 1; break;
            case kDvRight: f[kParAlignment] = 2; break;
            case kDvBoth: f[kParAlignment] = 3; break;
            default: break;
            }
            break;
        case kDxKeepLines: f[kParKeepIntact] = OnOff(e); break;
        case kDxKeepNext: f[kParKeepWithNext] = OnOff(e); break;
        case kDxNumPr: {
            const TXML& numId = e.FindChild("w:numId");
            // A missing child comes back as the one shared empty element, so absence is tested by
            // address. Without a numId the paragraph is explicitly marked as having no list, which
            // differs from leaving the attribute undefined.
            f[kParList] = &numId == &EmptyXMLElement() ? kNoAutoList : ListByNumId(NumberOr(WVal(numId), -1));
            std::string level = WVal(e.FindChild("w:ilvl"));
            f[kParListLevel] = std::clamp(NumberOr(level, 0), 0, 8);
            break;
        }
        case kDxOutlineLvl: f[kParOutlineLevel] = std::clamp(NumberOr(WVal(e), 0), 0, kBodyTextLevel); break;
        // An unknown style id gives a negative index, which becomes style 0.
        case kDxPStyle: f[kParStyle] = std::max(0, StyleIndexById(m_doc.Styles.get(), WVal(e))); break;
        case kDxPageBreakBefore: f[kParPageBreakBefore] = OnOff(e); break;
        case kDxSpacing: {
            bool automatic = false;
            OnOffAttr(e, "beforeAutospacing", automatic);
            if (automatic)
                f[kParSpaceBefore] = kAutoParSpace;
            else if (e.FindWAttribute("before", a))
                f[kParSpaceBefore] = RtfPositiveLength(NumberOr(a, 0));
            // Reset so that the answer for the space before does not carry over when
            // afterAutospacing is absent. Automatic spacing takes precedence over a given distance
            // on both sides.
            automatic = false;
            OnOffAttr(e, "afterAutospacing", automatic);
            if (automatic)
                f[kParSpaceAfter] = kAutoParSpace;
            else if (e.FindWAttribute("after", a))
                f[kParSpaceAfter] = RtfPositiveLength(NumberOr(a, 0));
            if (e.FindWAttribute("line", a)) {
                int32_t line = Length(NumberOr(a, 0));
                // Zero is replaced before the rule is applied, so a zero line with the exact rule
                // ends up as -240.
                if (line == 0)
                    line = 240;
                f[kParLineSpacing] = line;
                std::string rule;
                // The sign and the multiple flag together hold the rule. Auto or no rule sets the
                // flag to 1; exact clears it and negates the value; any other rule clears it and
                // keeps the value positive.
                if (e.FindWAttribute("lineRule", rule) && rule != "auto") {
                    f[kParLineSpacingMultiple] = 0;
                    if (rule == "exact")
                        f[kParLineSpacing] = -line;
                } else {
                    f[kParLineSpacingMultiple] = 1;
                }
            }
            break;
        }
        case kDxSuppressAutoHyphens: f[kParNoHyphenation] = OnOff(e); break;
        case kDxTabs: ReadTabs(f, e); break;
        case kDxWidowControl: f[kParWidowControl] = OnOff(e); break;
        default: break;
        }
    }
}

// Applies run properties in document order, so when two elements write the same attribute the
// later one stands, as with lang and noProof. Values that fail a range test leave the attribute
// untouched.
void TDocxReader::ReadRunProps(TCharFormat& f, const TXML& rPr) {
    for (size_t i = 0; i < rPr.Count(); ++i) {
        const TXML& e = rPr.Child(i);
        std::string a;
        switch (DocxElementIndex(e.Name())) {
        case kDxB: f[kCharBold] = OnOffValue(e); break;
        case kDxCaps: f[kCharAllCaps] = OnOffValue(e); break;
        case kDxColor: f[kCharColor] = static_cast<int32_t>(ColorToRgb(WVal(e))); break;
        case kDxDstrike: f[kCharDoubleStrikeout] = OnOffValue(e); break;
        case kDxEmboss: f[kCharEmboss] = OnOffValue(e); break;
        case kDxHighlight: f[kCharHighlight] = static_cast<int32_t>(HighlightToRgb(WVal(e))); break;
        case kDxI: f[kCharItalic] = OnOffValue(e); break;
        case kDxImprint: f[kCharEngrave] = OnOffValue(e); break;
        case kDxKerning: f[kCharKerning] = std::clamp(NumberOr(WVal(e), 0), 0, kMaxRtfKerning); break;
        case kDxLang: {
            const int32_t id = LanguageTagToLcid(WVal(e));
            if (id > 1024)
                f[kCharLanguage] = NormalizeLanguageId(std::clamp(id, 0, 0xFFFF));
            break;
        }
        case kDxNoProof:
            if (OnOffValue(e) == 1)
                f[kCharLanguage] = kLangNoProof;
            break;
        case kDxOutline: f[kCharOutline] = OnOffValue(e); break;
        // The file gives half-points. Integer division drops the odd half towards zero, so 7
        // becomes 3 and -7 becomes -3, and the result is then clamped.
        case kDxPosition: f[kCharVerticalOffset] = std::clamp(NumberOr(WVal(e), 0) / 2, -kMaxRtfVerticalOffset, kMaxRtfVerticalOffset); break;
        case kDxRFonts: {
            if (!FontManagerExists())
                break;
            // The three sources are tried in rising priority: the ascii name, then a theme font,
            // then the East Asian font if the hint asks for it. Each later hit overwrites
            // kCharFont.
            if (e.FindWAttribute("ascii", a) && !a.empty())
                f[kCharFont] = FontManager().FontIndex(a, kDefaultCharset, TFontManager::TShortening::No);
            // Only the first East Asian name met is kept, for all later runs. It is stored before
            // the hint below is tested, so an element can name the font and use it at once.
            if (e.FindWAttribute("eastAsia", a) && !a.empty() && m_eastAsiaFont.empty())
                m_eastAsiaFont = a;
            if (e.FindWAttribute("asciiTheme", a)) {
                const std::string& theme = a == "minorHAnsi" ? m_minorFont : a == "majorHAnsi" ? m_majorFont : m_eastAsiaFont;
                // Other theme names are ignored, and a theme font with no known name leaves the
                // ascii choice in place.
                if ((a == "minorHAnsi" || a == "majorHAnsi") && !theme.empty())
                    f[kCharFont] = FontManager().FontIndex(theme, kDefaultCharset, TFontManager::TShortening::No);
            }
            if (e.FindWAttribute("hint", a) && a == "eastAsia" && !m_eastAsiaFont.empty())
                f[kCharFont] = FontManager().FontIndex(m_eastAsiaFont, kDefaultCharset, TFontManager::TShortening::No);
            break;
        }
        case kDxRStyle: f[kCharStyle] = StyleIndexById(m_charStyles, WVal(e)); break;
        case kDxShadow: f[kCharShadow] = OnOffValue(e); break;
        case kDxSmallCaps: f[kCharSmallCaps] = OnOffValue(e); break;
        case kDxSpacing: f[kCharSpacing] = Length(NumberOr(WVal(e), 0)); break;
        case kDxStrike: f[kCharStrikeout] = OnOffValue(e); break;
        case kDxSz: {
            const int32_t size = NumberOr(WVal(e), 0);
            // Sizes stay in half-points, so 24 means 12 points. Anything outside 2 to 2000 is
            // ignored, not clamped.
            if (size >= 2 && size <= 2000)
                f[kCharSize] = size;
            break;
        }
        case kDxU: {
            const std::string v = WVal(e);
            // A name that is not in the table leaves the underline as it was; the colour below is
            // read either way.
            for (const TDocxUnderlineType& u : TDOCX_UnderlineType)
                if (u.Name == v)
                    f[kCharUnderline] = u.Kind;
            if (e.FindWAttribute("color", a))
                f[kCharUnderlineColor] = static_cast<int32_t>(ColorToRgb(a));
            break;
        }
        case kDxVertAlign: {
            const TDocxValue v = DocxValueIndex(WVal(e));
            // Anything but superscript or subscript, baseline included, gives 0, which is a
            // definite value and so overrides an inherited script.
            f[kCharScript] = v == kDvSuperscript ? 1 : v == kDvSubscript ? 2 : 0;
            break;
        }
        case kDxW: {
            const int32_t scale = NumberOr(WVal(e), 100);
            if (scale >= 1 && scale <= 600)
                f[kCharScale] = scale;
            break;
        }
        default:
            if (e.Name() == "qwp:hilite") {
                int64_t v = 0;
                // The number is narrowed through uint32_t to keep its 32 bits: 4278190080 is
                // stored as -16777216. Text that is not a number gives the automatic colour.
                f[kCharHighlight] = ParseNumber(Narrow(e.Text()), v) ? static_cast<int32_t>(static_cast<uint32_t>(v))
                                                                      : static_cast<int32_t>(kAutoColor);
            }
            break;
        }
    }
}

// Fills one level of a list, for abstract lists and for overrides in a w:num. Only what the
// element states is written, so an override keeps the rest of the levels it was assigned. A
// missing ilvl means level 0, and larger numbers are clamped to the last level.
void TDocxReader::ReadListLevel(TAutoList& list, const TXML& lvl) {
    std::string a;
    lvl.FindWAttribute("ilvl", a);
    const int32_t index = std::clamp(NumberOr(a, 0), 0, kListLevelCount - 1);
    TListLevel& level = list.Levels[static_cast<size_t>(index)];
    for (size_t i = 0; i < lvl.Count(); ++i) {
        const TXML& e = lvl.Child(i);
        const std::string v = WVal(e);
        switch (DocxElementIndex(e.Name())) {
        case kDxIsLgl: level.Legal = OnOff(e); break;
        case kDxLvlJc: {
            const TDocxValue j = DocxValueIndex(v);
            level.Alignment = j == kDvCenter ? kMarkerCentre : j == kDvRight ? kMarkerRight : kMarkerLeft;
            break;
        }
        case kDxLvlPicBulletId: {
            const TXML* bullet = &EmptyXMLElement();
            // Searched from the end, so the last picture bullet with this id is taken. If none
            // matches, bullet stays the shared empty element.
            for (size_t k = m_numbering->Count(); k-- > 0 && bullet == &EmptyXMLElement();) {
                const TXML& candidate = m_numbering->Child(k);
                std::string id;
                if (candidate.Name() == "w:numPicBullet" && candidate.FindWAttribute("numPicBulletId", id) && id == v)
                    bullet = &candidate;
            }
            // The bullet's picture is named in the numbering part's relationships.
            const TXML* const savedPart = m_part;
            // Must be undone straight after the picture is read, or later relationship lookups
            // would use the numbering part.
            m_part = m_numbering;
            TDocObject* picture = ReadVmlPicture(bullet->FindChild("w:pict"));
            m_part = savedPart;
            if (picture)
                level.PictureBullet = HandleOf(picture);
            break;
        }
        case kDxLvlRestart: level.NoRestart = v == "0"; break;
        case kDxLvlText: {
            std::u16string text;
            e.FindAttribute("w:val", text);
            std::u16string out;
            for (size_t k = 0; k < text.size(); ++k) {
                // A placeholder from %1 to %9 becomes a single character whose code is the
                // zero-based level. It is capped at this level's own index: on level index 1,
                // "%1.%2" gives codes 0 and 1 around the dot, and "%3" also gives 1. A percent
                // sign without such a digit stays as text.
                if (text[k] == u'%' && k + 1 < text.size() && text[k + 1] >= u'1' && text[k + 1] <= u'9') {
                    out += static_cast<char16_t>(std::min<int32_t>(index, text[k + 1] - u'1'));
                    ++k;
                } else {
                    out += text[k];
                }
            }
            // The text may contain characters of code 0, so it has to be handled by length and not
            // as a terminated string.
            level.LevelText = out;
            break;
        }
        case kDxNumFmt:
            switch (DocxValueIndex(v)) {
            case kDvDecimal: level.NumberFormat = 0; break;
            case kDvUpperRoman: level.NumberFormat = 1; break;
            case kDvLowerRoman: level.NumberFormat = 2; break;
            case kDvUpperLetter: level.NumberFormat = 3; break;
            case kDvLowerLetter: level.NumberFormat = 4; break;
            case kDvOrdinal: level.NumberFormat = 5; break;
            case kDvCardinalText: level.NumberFormat = 6; break;
            case kDvOrdinalText: level.NumberFormat = 7; break;
            case kDvDecimalZero: level.NumberFormat = 22; break;
            case kDvBullet: level.NumberFormat = 23; break;
            case kDvNoneValue: level.NumberFormat = 255; break;
            default: break;
            }
            break;
        case kDxPPr: ReadParProps(level.LevelParFormat, e); break;
        case kDxRPr: ReadRunProps(level.MarkerFormat, e); break;
        case kDxStart: level.StartNumber = std::clamp(NumberOr(v, 0), 0, 32767); break;
        case kDxSuff: {
            const TDocxValue s = DocxValueIndex(v);
            // A suffix other than space or nothing is taken as a tab.
            level.Follow = s == kDvSpace ? kFollowSpace : s == kDvNothing ? kFollowNothing : kFollowTab;
            break;
        }
        default: break;
        }
    }
}

// Reads the lists in two passes, abstract definitions first, since each w:num copies its levels
// from one of them. It has to run before ReadStyles, which follows the style links gathered here.
void TDocxReader::ReadNumbering() {
    m_numbering = &LoadPartByContentType(nullptr, "wordprocessingml.numbering+xml");
    const TXML& root = *m_numbering;
    // Runs parallel to m_abstractLists: both get one entry per abstract list, and the second pass
    // uses one index for both. This holds only if m_abstractLists is empty on entry.
    std::vector<std::string> styleLinks;
    for (size_t i = 0; i < root.Count(); ++i) {
        const TXML& e = root.Child(i);
        if (e.Name() != "w:abstractNum")
            continue;
        auto list = std::make_unique<TAutoList>();
        std::string a;
        e.FindWAttribute("abstractNumId", a);
        list->Identifier = NumberOr(a, 0);
        list->SingleLevel = WVal(e.FindChild("w:multiLevelType")) == "singleLevel";
        for (size_t k = 0; k < e.Count(); ++k)
            if (DocxElementIndex(e.Child(k).Name()) == kDxLvl)
                ReadListLevel(*list, e.Child(k));
        m_abstractLists.push_back(std::move(list));
        styleLinks.push_back(WVal(e.FindChild("w:numStyleLink")));
    }
    for (size_t i = 0; i < root.Count(); ++i) {
        const TXML& e = root.Child(i);
        if (e.Name() != "w:num")
            continue;
        auto list = std::make_unique<TAutoList>();
        const int32_t abstractId = NumberOr(WVal(e.FindChild("w:abstractNumId")), -1);
        std::string link;
        // Going backwards makes the last definition of a repeated id count. If none matches, the
        // list is still added, with the levels it was constructed with.
        for (size_t k = m_abstractLists.size(); k-- > 0;) {
            if (m_abstractLists[k]->Identifier == abstractId) {
                list->AssignLevels(*m_abstractLists[k]);
                list->SingleLevel = m_abstractLists[k]->SingleLevel;
                link = styleLinks[k];
                break;
            }
        }
        std::string a;
        e.FindWAttribute("numId", a);
        list->Identifier = NumberOr(a, 0);
        for (size_t k = 0; k < e.Count(); ++k) {
            // An override changes only this list's levels, after they were assigned from the
            // abstract list.
            const TXML& over = e.Child(k);
            if (over.Name() == "w:lvlOverride") {
                const TXML& lvl = over.FindChild("w:lvl");
                if (&lvl != &EmptyXMLElement())
                    ReadListLevel(*list, lvl);
                // A list that shares its levels with others starts its own
                // count where it says.
                const TXML& start = over.FindChild("w:startOverride");
                std::string level;
                if (&start != &EmptyXMLElement() && over.FindWAttribute("ilvl", level)) {
                    // Set after any w:lvl of the same override, so this start wins: a level that
                    // starts at 1 with a startOverride of 5 begins at 5. An index out of range is
                    // skipped here, not clamped as in ReadListLevel.
                    const int32_t index = NumberOr(level, -1);
                    if (index >= 0 && index < kListLevelCount)
                        list->Levels[static_cast<size_t>(index)].StartNumber =
                            std::clamp(NumberOr(WVal(start), 0), 0, 32767);
                }
            }
        }
        const TAutoListHandle handle = m_doc.Lists.Add(std::move(list));
        // The linked numbering style has not been read yet, so the handle and the name are kept
        // until the end of ReadStyles.
        if (!link.empty())
            m_styleLinks.emplace_back(handle, link);
    }
    if (m_doc.Lists.End() > 1)
        m_c.HasListTable = true;
}

// Reads defaults and styles, links them, and then works out for each paragraph style the formats
// its whole chain gives. The steps depend on each other: basedOn may name a style further down the
// file, so nothing is linked or merged until all styles are in.
void TDocxReader::ReadStyles() {
    const TXML& root = LoadPartByContentType(nullptr, "wordprocessingml.styles+xml");
    ResetParFormat(m_defaultPar);
    ResetCharFormat(m_defaultChar);
    auto styles = std::make_unique<TStyleList>(&m_doc);
    m_numberingStyles = std::make_unique<TStyleList>(&m_doc);
    std::vector<std::pair<std::string, std::string>> links;
    // Paragraph styles are found by id while later styles are read.
    TStyleList* const documentStyles = m_doc.Styles.release();
    m_doc.Styles = std::move(styles);
    for (size_t i = 0; i < root.Count(); ++i) {
        const TXML& e = root.Child(i);
        if (DocxElementIndex(e.Name()) == kDxDocDefaults) {
            ReadParProps(m_defaultPar, e.FindChild("w:pPrDefault").FindChild("w:pPr"));
            ReadRunProps(m_defaultChar, e.FindChild("w:rPrDefault").FindChild("w:rPr"));
            const TXML& language = e.FindChild("qwp:defLang");
            if (&language != &EmptyXMLElement())
                m_doc.DefaultCharFormat[kCharLanguage] =
                    NormalizeLanguageId(std::clamp(NumberOr(Narrow(language.Text()), 0), 0, 0xFFFF));
            continue;
        }
        if (DocxElementIndex(e.Name()) != kDxStyle)
            continue;
        std::string type;
        e.FindWAttribute("type", type);
        // A style without a type counts as a paragraph style. Other types, such as table styles,
        // have no list and are skipped.
        TStyleList* list = type == "character" ? m_charStyles : type == "numbering" ? m_numberingStyles.get()
                         : (type.empty() || type == "paragraph") ? m_doc.Styles.get() : nullptr;
        if (!list)
            continue;
        auto style = std::make_unique<TStyle>(list);
        ResetParFormat(style->ParFormat);
        ResetCharFormat(style->CharFormat);
        e.FindWAttribute("styleId", style->SourceStyleId);
        style->DisplayName = WVal(e.FindChild("w:name"));
        if (style->DisplayName.empty())
            style->DisplayName = style->SourceStyleId;
        style->KeyName = style->DisplayName;
        // These are ids as the file gives them, not indexes; they are resolved later.
        style->SourceBasedOnName = WVal(e.FindChild("w:basedOn"));
        style->SourceNextStyleName = WVal(e.FindChild("w:next"));
        style->IsCharStyle = list == m_charStyles;
        ReadParProps(style->ParFormat, e.FindChild("w:pPr"));
        // Raised only for the run properties of a style, and lowered again before anything else is
        // read.
        m_styleFlag = true;
        ReadRunProps(style->CharFormat, e.FindChild("w:rPr"));
        m_styleFlag = false;
        const TXML& hotKey = e.FindChild("qwp:hotKey");
        style->HotKey = NumberOr(Narrow(hotKey.Text()), 0);
        list->Add(std::move(style));
    }
    TStyleList& paragraphStyles = *m_doc.Styles;
    // The last style of an id, as StyleIndexById finds it.
    LinkStylesBySourceName(paragraphStyles, TMissingNextStyle::Self);
    if (paragraphStyles.Count() == 0) {
        // This destroys the new list, so paragraphStyles must not be used after it.
        m_doc.Styles.reset(documentStyles);
        return;
    }
    delete documentStyles;
    // The fix-up works on the reader's list: the paragraph styles stand in
    // it while it runs.
    FixUpReadParagraphStyles(m_c);
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(*m_doc.Styles);
    // The as-read formats take what each style's chain gives; a base is
    // composed before the styles based on it, so no chain is walked per
    // style. The merges are in chain order, nearest first, as one by one.
    TStyleList& chained = *m_doc.Styles;
    std::vector<uint8_t> composed(static_cast<size_t>(chained.Count()), 0);
    std::vector<int32_t> walk;
    for (int32_t i = 0; i < chained.Count(); ++i) {
        // Collects the chain from the style up to the first base that is already composed. The
        // walk ends only there or at a negative BasedOn, so chains must not loop.
        for (int32_t at = i; at >= 0 && !composed[static_cast<size_t>(at)]; at = chained[at].BasedOn)
            walk.push_back(at);
        // Backwards, so bases come first. If style 0 is based on style 2, the walk holds 0, 2 and
        // style 2 is composed before style 0; when i reaches 2, nothing is left to do.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            TStyle& s = chained[*it];
            s.CharFormatAsRead = s.CharFormat;
            s.ParFormatAsRead = s.ParFormat;
            if (s.BasedOn >= 0) {
                const TStyle& base = chained[s.BasedOn];
                // The base is already complete, so one merge brings in everything from further up
                // the chain.
                FillUndefinedCharAttrs(s.CharFormatAsRead, base.CharFormatAsRead);
                MergeParFormat(s.ParFormatAsRead, base.ParFormatAsRead);
            }
            composed[static_cast<size_t>(*it)] = 1;
        }
        walk.clear();
    }
    for (int32_t i = 0; i < paragraphStyles.Count(); ++i) {
        TStyle& s = chained[i];
        s.ParFormat[kParStyle] = i;
        // Each style names itself here, replacing an index that the merge may have brought in from
        // its base.
        s.ParFormatAsRead[kParStyle] = i;
    }
    for (const auto& [handle, link] : m_styleLinks) {
        const int32_t index = StyleIndexById(m_numberingStyles.get(), link);
        if (index < 0)
            continue;
        // The link leads from the list to a numbering style and on to the list that style names.
        // If list 4 links to a style whose format names list 2, list 4 takes over the levels of
        // list 2. Unknown styles, styles without a list and links back to the same list are passed
        // over.
        const int32_t named = (*m_numberingStyles)[index].ParFormat[kParList];
        TAutoList* target = m_doc.Lists.Get(handle);
        const TAutoList* source = named != kUndefinedAttr && named != kNoAutoList ? m_doc.Lists.Get(named) : nullptr;
        if (target && source && target != source)
            target->AssignLevels(*source);
    }
}

// Fills undefined attributes of f from base, but joins the tab tables stop by stop instead of
// choosing one. Where both have a stop at a position, the one in f wins.
void TDocxReader::MergeParFormat(TParFormat& f, const TParFormat& base) {
    // Read before the fill, which would otherwise put the base's index here and hide whether f had
    // a table of its own.
    const int32_t own = f[kParTabTable];
    FillUndefinedParAttrs(f, base);
    const int32_t inherited = base[kParTabTable];
    if (own == kUndefinedAttr || inherited == kUndefinedAttr || inherited == -1 || own == inherited || !TabManager())
        return;
    const TTabTable* mine = TabManager()->Table(own);
    const TTabTable* theirs = TabManager()->Table(inherited);
    if (!mine || !theirs)
        return;
    // The work is done on a copy, because other formats may refer to the interned table by the
    // same index.
    TTabTable merged = *mine;
    for (int32_t i = 0; i < theirs->Count(); ++i) {
        const uint32_t stop = theirs->Stop(i);
        bool taken = false;
        // Only positions are compared, so a clear stop blocks the inherited one. With a clear at
        // 720 and a left stop at 1440 over a base with stops at 720 and 2880, the result is clear
        // 720, left 1440 and the base's 2880.
        for (int32_t k = 0; k < mine->Count() && !taken; ++k)
            taken = TabStopPosition(mine->Stop(k)) == TabStopPosition(stop);
        if (!taken)
            merged.Add(stop);
    }
    merged.Sort();
    f[kParTabTable] = TabManager()->Intern(merged);
}

// Meant for a format whose merges are finished: once the clear stops are gone, a further merge
// would bring the hidden stops back.
void TDocxReader::RemoveClearTabs(TParFormat& f) {
    const int32_t index = f[kParTabTable];
    if (index == kUndefinedAttr || index < 0 || !TabManager())
        return;
    const TTabTable* table = TabManager()->Table(index);
    if (!table)
        return;
    TTabTable kept;
    bool cleared = false;
    for (int32_t i = 0; i < table->Count(); ++i) {
        if (TabStopType(table->Stop(i)) == kTabClear)
            cleared = true;
        else
            kept.Add(table->Stop(i));
    }
    // A table without clear stops keeps its index. One that held nothing else becomes an interned
    // empty table, not an undefined attribute, so it still counts as set.
    if (cleared)
        f[kParTabTable] = TabManager()->Intern(kept);
}

// Finds the list level a paragraph format refers to, or null if it has no list, no level, or a
// handle without a list. The pointer leads into the document's own list, so the caller does not
// own it.
const TListLevel* TDocxReader::ListLevel(const TParFormat& f) const {
    if (f[kParList] == kUndefinedAttr || f[kParList] == kNoAutoList || f[kParListLevel] == kUndefinedAttr)
        return nullptr;
    const TAutoList* list = m_doc.Lists.Get(f[kParList]);
    return list ? &list->Levels[static_cast<size_t>(std::clamp(f[kParListLevel], 0, kListLevelCount - 1))] : nullptr;
}
