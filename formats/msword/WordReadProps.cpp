// The property engine: paragraph, character, section and picture sprms,
// and the formats of a run composed from its style, piece and disk page.

#include "formats/msword/WordReadState.h"

#include "document/Fields.h"
#include "document/ParStream.h"
#include "files/ReaderServices.h"
#include "formats/msword/WordReadPictures.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The two ranges cover the slots whose values need not be plain 0 or 1: 128 and 129 refer to the
// layer beneath and are settled in ComposeChar. A new on/off attribute must fall inside these
// ranges or be added here.
bool IsToggleSlot(int slot) {
    return (slot >= kCharBold && slot <= kCharDoubleStrikeout) || (slot >= kCharSmallCaps && slot <= kCharEngrave);
}

// A second inversion (129) cancels the first, so the slot returns to undefined and the layer
// beneath shows through. Any other value replaces what was there.
void SetToggle(TCharFormat& f, int slot, int32_t value) {
    if (value == 129 && f[slot] == 129)
        f[slot] = kU;
    else
        f[slot] = value;
}

bool IsKnownUnderline(int32_t v) {
    switch (v) {
    case 0: case 1: case 2: case 3: case 4: case 6: case 7: case 9: case 10: case 11:
    case 20: case 23: case 25: case 26: case 27: case 39: case 43: case 55: return true;
    default: return false;
    }
}

} // namespace

// --- Property engine ----------------------------------------------------------------------------

int32_t TWordReader::FontOf(int32_t index) const {
    // An index outside the font table, negative ones included, falls back to the document's
    // default font, and to the built-in default when the document sets none.
    if (index >= 0 && static_cast<size_t>(index) < m_fonts.size())
        return m_fonts[static_cast<size_t>(index)];
    return m_doc.DefaultCharFormat[kCharFont] != kU ? m_doc.DefaultCharFormat[kCharFont]
                                                    : DefaultCharFormat()[kCharFont];
}

// Writes into whichever record m_parRecord points at. ApplyPapx and ResetRunProps set that pointer
// around ApplyGrpprl; while it is null the property is ignored.
void TWordReader::ApplyParSprm(uint16_t op, const TWordBytes& s) {
    if (!m_parRecord)
        return;
    TParFormat& f = m_parRecord->F;
    switch (op) {
    case 0x4600: {
        const int32_t istd = m_w97 ? s.U16(0) : s.U16(0);
        // While a style is being defined, the slot keeps the style number from the source and no
        // formats are pulled in. Otherwise it holds an index into the document's styles.
        if (m_styleDefinition) {
            f[kParStyle] = istd;
            break;
        }
        // The style's formats go straight into the record, so properties later in the same list
        // land on top of them. The index is stored after that call because the call writes to the
        // same format.
        const int32_t index = StyleIndexBySourceNumber(*m_doc.Styles, istd);
        if (m_doc.Styles->ValidIndex(index)) {
            (*m_doc.Styles)[index].EffectiveFormats(nullptr, &f, kEffectiveFromUndefined);
            f[kParStyle] = index;
        }
        break;
    }
    case 0x2403:
    // From Word 97 on, a value of 4 or more falls back to 0, so 5 gives 0; older files keep the
    // byte as it is.
    case 0x2461: f[kParAlignment] = m_w97 && s.U8(0) >= 4 ? 0 : s.U8(0); break;
    case 0x2405: f[kParKeepIntact] = s.U8(0); break;
    case 0x2406: f[kParKeepWithNext] = s.U8(0); break;
    case 0x2407: f[kParPageBreakBefore] = s.U8(0); break;
    case 0xC60D:
    case 0xC615: ApplyTabs(op, s); break;
    case 0x840E:
    case 0x845D: f[kParRightIndent] = s.S16(0); break;
    case 0x840F:
    case 0x845E: f[kParLeftIndent] = s.S16(0); break;
    case 0x8411:
    case 0x8460: f[kParFirstIndent] = s.S16(0); break;
    case 0x6412:
        f[kParLineSpacing] = s.S16(0);
        f[kParLineSpacingMultiple] = s.U16(2);
        break;
    case 0xA413: f[kParSpaceBefore] = s.U16(0); break;
    case 0xA414: f[kParSpaceAfter] = s.U16(0); break;
    case 0x2417: m_parRecord->TableEnd = s.U8(0); break;
    case 0x242A: f[kParNoHyphenation] = s.U8(0); break;
    case 0x2431: f[kParWidowControl] = s.U8(0); break;
    case 0x245B:
    case 0x245C: {
        // 1 stores the automatic marker. Any other value clears only that marker: a space of 240
        // set earlier survives a 0 here, while a marker becomes 0.
        const int slot = op == 0x245B ? kParSpaceBefore : kParSpaceAfter;
        if (s.U8(0) == 1)
            f[slot] = kAutoParSpace;
        else if (f[slot] == kAutoParSpace)
            f[slot] = 0;
        break;
    }
    case 0x246D: f[kParNoSpaceSameStyle] = s.U8(0); break;
    // Levels run from 0 to 8 and a larger one becomes 0. ApplyList reads this slot, so a level
    // that comes after the list property no longer affects which level's formats were copied.
    case 0x260A: f[kParListLevel] = s.U8(0) > 8 ? 0 : s.U8(0); break;
    case 0x460B: ApplyList(s.U16(0)); break;
    case 0x2640: f[kParOutlineLevel] = s.U8(0); break;
    case 0x6645:
    case 0x6646: {
        // The properties are too long for a page and stand in the data stream.
        const TWordBytes data = DataStream();
        // The operand is an offset into the data stream, where a 16-bit length precedes the
        // property list. The list is applied to the same record, at this point in the order. The
        // offset is widened before 2 is added, so that a 64-bit size_t cannot wrap.
        const uint32_t at = s.U32(0);
        const uint16_t cb = data.U16(at);
        ApplyGrpprl(data.Slice(size_t(at) + 2, cb), TGrpprl::Paragraph);
        break;
    }
    default: break;
    }
}

// Tab properties are changes to an existing set of stops, not a full set. m_tabs is the working
// copy: it is loaded with the inherited stops, edited, sorted and interned, and the slot receives
// only the table's index. The tables themselves are not edited, since other formats may share
// them.
void TWordReader::ApplyTabs(uint16_t op, const TWordBytes& s) {
    TParFormat& f = m_parRecord->F;
    const TTabManager* tabs = TabManager();
    if (!tabs)
        return;
    auto tableOf = [&](int32_t index) -> const TTabTable* { return index >= 0 ? tabs->Table(index) : nullptr; };
    if (m_styleDefinition) {
        m_tabs.Clear();
        if (m_baseStyle)
            if (const TTabTable* t = tableOf(m_baseStyle->ParFormat[kParTabTable]))
                m_tabs.Assign(*t);
    } else if (op == 0xC60D) {
        m_tabs.Clear();
        const int32_t style = f[kParStyle];
        // The stops named by the paragraph style itself come first. Only if it names none are
        // those already in the record taken.
        const TTabTable* own = m_doc.Styles->ValidIndex(style) ? tableOf((*m_doc.Styles)[style].ParFormat[kParTabTable])
                                                              : nullptr;
        if (!own)
            own = tableOf(f[kParTabTable]);
        if (own)
            m_tabs.Assign(*own);
    }
    // Both operands start with their size byte.
    size_t at = 1;
    const size_t deleted = s.U8(at);
    const size_t firstPos = at + 1;
    // This form gives each deleted position a tolerance. With 2 deletions the positions lie at
    // bytes 2 to 5, the tolerances at 6 to 9, and the count of added stops at 10. In the other
    // form that count would be at byte 6.
    if (op == 0xC615) {
        for (size_t k = 0; k < deleted; ++k) {
            const int32_t pos = s.S16(firstPos + 2 * k);
            const int32_t tolerance = s.S16(firstPos + 2 * deleted + 2 * k);
            // Runs from the last stop down, so a removal does not shift the stops still to be
            // tested. One entry can remove several stops: position 720 with tolerance 25 clears
            // 695 to 745, both ends included.
            for (int32_t t = m_tabs.Count() - 1; t >= 0; --t) {
                const int32_t p = TabStopPosition(m_tabs.Stop(t));
                if (p >= pos - tolerance && p <= pos + tolerance)
                    m_tabs.Remove(p);
            }
        }
        at = firstPos + 4 * deleted;
    } else {
        for (size_t k = 0; k < deleted; ++k)
            m_tabs.Remove(s.S16(firstPos + 2 * k));
        at = firstPos + 2 * deleted;
    }
    const size_t added = s.U8(at);
    for (size_t k = 0; k < added; ++k) {
        const int32_t pos = s.S16(at + 1 + 2 * k);
        // The descriptor bytes follow all the added positions, one for each stop. The low three
        // bits hold the alignment and the next three the leader: 0x0A gives alignment 2 and leader
        // 1.
        const uint8_t desc = s.U8(at + 1 + 2 * added + k);
        uint8_t align = desc & 7;
        // Such a stop is passed over before the removal below, so an inherited stop at the same
        // position stays.
        if (align == 6)
            continue;
        if (align == 5 || align == 7)
            align = 0;
        uint8_t leader = (desc >> 3) & 7;
        if (leader > 3)
            leader = 3;
        // The old stop at this position goes first, so that the new one replaces it instead of
        // standing beside it.
        m_tabs.Remove(pos);
        m_tabs.Add(PackTabStop(pos, align, leader));
    }
    m_tabs.Sort();
    f[kParTabTable] = TabManager()->Intern(m_tabs);
}

// Links the paragraph to the list that came from source entry ilfo, counted from 1: ilfo 3 looks
// for 2 in SourceListIndexes. Zero, a negative number or an entry no list carries leaves the
// paragraph unchanged.
void TWordReader::ApplyList(int32_t ilfo) {
    TParFormat& f = m_parRecord->F;
    if (ilfo <= 0)
        return;
    // Searched from the newest handle down to 1, so if two lists carry the same source index the
    // one added last is used.
    for (TAutoListHandle h = m_doc.Lists.End() - 1; h >= 1; --h) {
        TAutoList* list = m_doc.Lists.Get(h);
        if (!list || std::find(list->SourceListIndexes.begin(), list->SourceListIndexes.end(), ilfo - 1) ==
                         list->SourceListIndexes.end())
            continue;
        const int32_t level = f[kParListLevel] == kU ? 0 : std::clamp(f[kParListLevel], 0, 8);
        // Each slot the level defines overwrites the paragraph's value, even one set earlier in
        // the same property list; indents that come after the list property win over the level's.
        // Level, group and tab table are held back, and tabs are merged below.
        const TParFormat& lf = list->Levels[static_cast<size_t>(level)].LevelParFormat;
        for (int slot = 0; slot < kParSlotCount; ++slot)
            if (slot != kParListLevel && slot != kParGroup && slot != kParTabTable && lf[slot] != kU)
                f[slot] = lf[slot];
        // The level's stops join the paragraph's own.
        if (lf[kParTabTable] != kU && lf[kParTabTable] >= 0 && TabManager()) {
            TTabTable merged;
            if (f[kParTabTable] != kU && f[kParTabTable] >= 0)
                if (const TTabTable* own = TabManager()->Table(f[kParTabTable]))
                    merged.Assign(*own);
            if (const TTabTable* level = TabManager()->Table(lf[kParTabTable]))
                for (uint32_t stop : level->Stops())
                    merged.Add(stop);
            merged.Sort();
            f[kParTabTable] = TabManager()->Intern(merged);
        }
        f[kParList] = h;
        return;
    }
}

// Builds a new list from a numbering descriptor stored with the paragraph: 20 bytes of fixed
// fields, then the text before and after the number. Only the paragraph's current level is filled
// in. m_parRecord must be set, and the level and indents should already be in it, since they are
// read here.
void TWordReader::ApplyAnld(const TWordBytes& a) {
    TParFormat& f = m_parRecord->F;
    const int32_t levelIndex = f[kParListLevel] == kU ? 0 : std::clamp(f[kParListLevel], 0, 8);
    auto list = std::make_unique<TAutoList>();
    TListLevel& level = list->Levels[static_cast<size_t>(levelIndex)];
    level.NumberFormat = a.U8(0);
    const uint8_t b3 = a.U8(3), b4 = a.U8(4), b5 = a.U8(5);
    level.Alignment = static_cast<uint8_t>(std::min(b3 & 3, 2));
    level.Legal = (b3 >> 2) & 1;
    ResetCharFormat(level.MarkerFormat);
    TCharFormat& m = level.MarkerFormat;
    // The upper four bits of b3 say which attributes the descriptor sets, and b4 holds their
    // values. b3 = 0x10 with b4 = 0x08 means bold on; b3 = 0x10 with b4 = 0 means bold explicitly
    // off. A clear bit in b3 leaves the slot as ResetCharFormat left it.
    if (b3 & 0x10)
        m[kCharBold] = (b4 >> 3) & 1;
    if (b3 & 0x20)
        m[kCharItalic] = (b4 >> 4) & 1;
    if (b3 & 0x40)
        m[kCharSmallCaps] = (b4 >> 5) & 1;
    if (b3 & 0x80)
        m[kCharAllCaps] = (b4 >> 6) & 1;
    if (b4 & 0x01)
        m[kCharStrikeout] = (b4 >> 7) & 1;
    if (b4 & 0x02)
        m[kCharUnderline] = b5 & 7;
    // b5 carries two fields: 0x32 is underline 2 in the low three bits and colour index 6 in the
    // upper five. Indexes above 16 lie beyond what is looked up in kColorIndex and leave the
    // colour alone.
    if ((b5 >> 3) <= 16)
        m[kCharColor] = static_cast<int32_t>(kColorIndex[b5 >> 3]);
    const uint16_t ftc = a.U16(6);
    if (ftc < m_fonts.size())
        m[kCharFont] = m_fonts[ftc];
    if (a.U16(8) != 0)
        m[kCharSize] = a.U16(8);
    level.StartNumber = a.U16(10);
    const size_t before = a.U8(1), after = a.U8(2);
    const TWordBytes chars = a.Clip(20, before + after);
    const std::string_view text(reinterpret_cast<const char*>(chars.Data()), chars.Size());
    // Fewer bytes than announced may be at hand, and substr throws on a start past the end. With
    // before = 3 and only 2 bytes read, both go to TextBefore and TextAfter is empty.
    const size_t split = std::min(before, text.size());
    level.TextBefore = AnsiToWide(text.substr(0, split), UserCodePage);
    level.TextAfter = AnsiToWide(text.substr(split), UserCodePage);
    // A following text of one zero character is shown as a full stop.
    if (level.TextAfter == std::u16string(1, u'\0'))
        level.TextAfter.assign(1, u'.');
    ResetParFormat(level.LevelParFormat);
    level.LevelParFormat[kParFirstIndent] = f[kParFirstIndent];
    level.LevelParFormat[kParLeftIndent] = f[kParLeftIndent];
    list->SingleLevel = levelIndex == 0;
    // The charge comes while the unique_ptr still owns the list, so if it throws the list is freed
    // and the document holds nothing half added.
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TAutoList)));
    f[kParList] = m_doc.Lists.Add(std::move(list));
}

// Copies a character style into the current record as if its attributes had been set directly.
// m_charRecord must be set, which ApplyCharSprm checks before calling.
void TWordReader::ApplyCharStyle(int32_t istd) {
    if (!m_charStyles || m_charStyles->Count() == 0)
        return;
    const int32_t index = StyleIndexBySourceNumber(*m_charStyles, istd);
    const TStyle& style = (*m_charStyles)[index];
    // Inside an open table of contents field, a style with this built-in id is ignored altogether
    // and the entry keeps its other formatting.
    if (style.BuiltInId == 85)
        for (TObjectHandle h : m_fieldStack)
            if (const TField* field = h != kNoObject ? m_doc.Fields.Get(h) : nullptr)
                if (field->Type == kFieldTypeTOC)
                    return;
    // The character style lies over the paragraph style: its own slots win,
    // the paragraph style's fill the rest.
    TCharFormat composed = style.CharFormat;
    // Outside a paragraph record the style comes from the paragraph run read last, so PropsAt must
    // have read the paragraph properties for a position before its character properties.
    const int32_t parStyle = m_parRecord ? m_parRecord->F[kParStyle] : m_runPar.F[kParStyle];
    if (parStyle != kU && m_doc.Styles->ValidIndex(parStyle)) {
        TCharFormat paragraph;
        (*m_doc.Styles)[parStyle].EffectiveFormats(&paragraph, nullptr, kEffectiveFromUndefined);
        FillUndefinedCharAttrs(composed, paragraph);
    }
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (composed[slot] != kU) {
            if (IsToggleSlot(slot))
                SetToggle(m_charRecord->F, slot, composed[slot]);
            else
                m_charRecord->F[slot] = composed[slot];
        }
    // Set after the loop, which would otherwise overwrite it with a kCharStyle value held by the
    // style itself.
    m_charRecord->F[kCharStyle] = index;
}

void TWordReader::ApplyCharSprm(uint16_t op, const TWordBytes& s) {
    if (!m_charRecord)
        return;
    TCharFormat& f = m_charRecord->F;
    TCharExtras& x = m_charRecord->X;
    switch (op) {
    case 0x0800: x.Deleted = s.U8(0); break;
    // A picture location also marks the character as special, as a symbol does below; a later
    // 0x0855 property can still change that mark.
    case 0x6A03:
        x.PicLocation = s.S32(0);
        x.Spec = 1;
        break;
    case 0x0806: x.Data = s.U8(0); break;
    case 0x6A09: {
        const int32_t font = s.U16(0);
        // Font index in the low half, character in the high half: font 3 with character 0x0041
        // gives 0x00410003. The index is kept raw here, while the font slot changes only if the
        // index is in the font table.
        x.Symbol = font | int32_t(s.U16(2)) << 16;
        if (static_cast<size_t>(font) < m_fonts.size())
            f[kCharFont] = m_fonts[static_cast<size_t>(font)];
        x.Spec = 1;
        break;
    }
    case 0x080A: x.Ole2 = s.U8(0); break;
    case 0x4A30: ApplyCharStyle(s.U16(0)); break;
    case 0x0835: SetToggle(f, kCharBold, s.U8(0)); break;
    case 0x0836: SetToggle(f, kCharItalic, s.U8(0)); break;
    case 0x0837: SetToggle(f, kCharStrikeout, s.U8(0)); break;
    case 0x0838: SetToggle(f, kCharOutline, s.U8(0)); break;
    case 0x0839: SetToggle(f, kCharShadow, s.U8(0)); break;
    case 0x083A: SetToggle(f, kCharSmallCaps, s.U8(0)); break;
    case 0x083B: SetToggle(f, kCharAllCaps, s.U8(0)); break;
    case 0x0854: SetToggle(f, kCharEngrave, s.U8(0)); break;
    case 0x0858: SetToggle(f, kCharEmboss, s.U8(0)); break;
    case 0x2A53: SetToggle(f, kCharDoubleStrikeout, s.U8(0)); break;
    case 0x4A4F: f[kCharFont] = FontOf(s.U16(0)); break;
    case 0x4A50: x.SecondFont = FontOf(s.U16(0)); break;
    // An underline kind not on the known list still underlines, as a single line.
    case 0x2A3E: f[kCharUnderline] = IsKnownUnderline(s.U8(0)) ? int32_t{s.U8(0)} : int32_t{kUnderlineSingle}; break;
    case 0x8840: f[kCharSpacing] = s.S16(0); break;
    case 0x486D: f[kCharLanguage] = NormalizeLanguageId(s.U16(0)); break;
    case 0x2A42: f[kCharColor] = static_cast<int32_t>(s.U8(0) <= 16 ? kColorIndex[s.U8(0)] : kAutoColor); break;
    case 0x6870: f[kCharColor] = s.S32(0); break;
    case 0x6877: f[kCharUnderlineColor] = s.S32(0); break;
    case 0x2A0C: {
        const uint8_t v = s.U8(0) & 31;
        f[kCharHighlight] = static_cast<int32_t>(v <= 16 ? kColorIndex[v] : kAutoColor);
        break;
    }
    case 0x4A43: f[kCharSize] = s.U16(0); break;
    // Halved with truncation toward zero, so both -6 and -7 give -3.
    case 0x4845: f[kCharVerticalOffset] = s.S16(0) / 2; break;
    case 0x2A48: f[kCharScript] = s.U8(0); break;
    case 0x484B: f[kCharKerning] = s.U16(0); break;
    case 0x4852:
        // A scale outside 1 to 600 is dropped, and the one set earlier stays.
        if (s.U16(0) >= 1 && s.U16(0) <= 600)
            f[kCharScale] = s.U16(0);
        break;
    case 0x0855: x.Spec = s.U8(0); break;
    case 0x0856: x.Obj = s.U8(0); break;
    case 0x680E: x.ObjLocation = s.S32(0); break;
    case 0x286F: x.ScriptHint = s.U8(0); break;
    // The picture bullet values go to the reader, not to the record, so resetting a character
    // record does not clear them.
    case 0x4888: m_pictureBullet = s.U16(0) & 1; break;
    case 0x6887: m_pictureBulletIndex = s.S32(0); break;
    default: break;
    }
}

void TWordReader::ApplySepSprm(uint16_t op, const TWordBytes& s) {
    if (!m_sepRecord)
        return;
    TWordSepDefaults& d = m_sepRecord->S;
    switch (op) {
    case 0xF203:
    case 0xF204: {
        // The operand is a column number followed by a 16-bit width or spacing. Columns from
        // kMaxColumns on are dropped, which keeps the write inside the Columns array.
        const uint8_t n = s.U8(0);
        if (n < kMaxColumns)
            (op == 0xF203 ? m_sepRecord->Columns[n].Width : m_sepRecord->Columns[n].Spacing) = s.U16(1);
        break;
    }
    case 0x3005: d.EvenlySpaced = s.U8(0); break;
    case 0x3009: d.BreakKind = s.U8(0); break;
    case 0x300A: d.TitlePage = s.U8(0); break;
    // The file stores one less than the number of columns: 0 means one column, 2 means three.
    case 0x500B: d.ColumnCount = s.U16(0) + 1; break;
    case 0x900C: d.ColumnSpacing = s.U16(0); break;
    case 0x300E: d.PageNumberFormat = s.U8(0); break;
    case 0x3011: d.PageNumberRestart = s.U8(0); break;
    case 0x3012: d.EndnotesPerSection = s.U8(0); break;
    case 0xB017: d.HeaderDistance = s.U16(0); break;
    case 0xB018: d.FooterDistance = s.U16(0); break;
    case 0x3019: d.LineBetween = s.U8(0); break;
    case 0x501C: d.PageNumberStart = s.U16(0); break;
    case 0x301D: d.Orientation = s.U8(0); break;
    case 0xB01F: d.PageWidth = s.U16(0); break;
    case 0xB020: d.PageHeight = s.U16(0); break;
    case 0xB021: d.LeftMargin = s.U16(0); break;
    case 0xB022: d.RightMargin = s.U16(0); break;
    case 0x9023: d.TopMargin = s.U16(0); break;
    case 0x9024: d.BottomMargin = s.U16(0); break;
    case 0x303B: d.FootnotePosition = s.U8(0); break;
    case 0x5040: d.FootnoteFormat = s.U16(0); break;
    case 0x503F: d.FootnoteStart = s.U16(0); break;
    case 0x303C: d.FootnoteRestart = s.U8(0); break;
    case 0x5042: d.EndnoteFormat = s.U16(0); break;
    case 0x5041: d.EndnoteStart = s.U16(0); break;
    case 0x303E: d.EndnoteRestart = s.U8(0); break;
    default: break;
    }
}

// Fills a paragraph record from its stored form, a style number in two bytes and then a property
// list. The style's formats go in first and the list is applied over them. The pointer and mode
// are saved and put back, so a call made while another record is being filled does not disturb it.
void TWordReader::ApplyPapx(const TWordBytes& b, TParRecord& record, bool styleDefinition) {
    record.Reset();
    TParRecord* savedPar = m_parRecord;
    const bool savedMode = m_styleDefinition;
    m_parRecord = &record;
    m_styleDefinition = styleDefinition;
    if (styleDefinition) {
        // A style based on another begins with that style's tab table; one without a base begins
        // with widow control on.
        if (m_baseStyle)
            record.F[kParTabTable] = m_baseStyle->ParFormat[kParTabTable];
        else
            record.F[kParWidowControl] = 1;
    } else if (b.Size() >= 2) {
        // Before Word 97 only the first of the two bytes is the style number, yet the property
        // list still begins at byte 2.
        const int32_t istd = m_w97 ? b.U16(0) : b.U8(0);
        const int32_t index = StyleIndexBySourceNumber(*m_doc.Styles, istd);
        if (m_doc.Styles->ValidIndex(index)) {
            (*m_doc.Styles)[index].EffectiveFormats(nullptr, &record.F, kEffectiveFromUndefined);
            record.F[kParStyle] = index;
        }
    }
    if (b.Size() > 2)
        ApplyGrpprl(b.Slice(2, b.Size() - 2), TGrpprl::Paragraph);
    // A first-line indent without a left indent is measured from a left indent of 0. In a style
    // definition the left indent stays undefined.
    if (!styleDefinition && record.F[kParFirstIndent] != kU && record.F[kParLeftIndent] == kU)
        record.F[kParLeftIndent] = 0;
    m_parRecord = savedPar;
    m_styleDefinition = savedMode;
}

void TWordReader::ReadCharGrpprl(const TWordBytes& b, TCharRecord& record) {
    record.Reset();
    TCharRecord* saved = m_charRecord;
    m_charRecord = &record;
    ApplyGrpprl(b, TGrpprl::Character);
    m_charRecord = saved;
}

// Brings m_runPar or m_runChar up to date for file position fc. Returns true only when a new run
// was loaded; false means the earlier properties still stand, either because fc is in the run
// already held or because no run covers it.
bool TWordReader::PropsAt(bool paragraphs, uint32_t fc) {
    TBin& bin = m_bins[paragraphs ? 0 : 1];
    if (fc >= bin.RunStart && fc < bin.RunEnd)
        return false;
    // One page is kept for each of the two kinds. If a page cannot be loaded, the cached page and
    // its runs remain, and the fallback below relies on them. The 64-bit product keeps a large
    // page number from overflowing.
    auto loadPage = [&](int32_t page) -> bool {
        if (page == bin.CachedPage)
            return true;
        if (page < 0 || !MainHas(uint64_t(page) * kWordFkpSize, kWordFkpSize))
            return false;
        bin.Runs = ReadWordFkp(MainRange(uint64_t(page) * kWordFkpSize, kWordFkpSize, m_mainScratch), paragraphs, m_w97);
        bin.CachedPage = page;
        return true;
    };
    auto findRun = [&]() -> const TWordFkpRun* {
        for (const TWordFkpRun& run : bin.Runs)
            if (run.FcStart <= fc && fc < run.FcEnd)
                return &run;
        return nullptr;
    };
    const TWordFkpRun* run = nullptr;
    if (!bin.Sequential) {
        const int32_t i = bin.Table.Find(static_cast<int32_t>(fc));
        // The interval found is checked against its upper bound too, since a position past the end
        // of the table belongs to no page.
        if (i >= 0 && static_cast<size_t>(i) < bin.Table.Count() && fc < static_cast<uint32_t>(bin.Table.Cp(i + 1))) {
            const TWordBytes e = bin.Table.Element(static_cast<size_t>(i));
            const int32_t page = m_w97 ? static_cast<int32_t>(e.U32(0) & 0x3FFFFF) : e.U16(0);
            if (loadPage(page))
                run = findRun();
        }
    }
    // When the page table gives no run, the pages are taken to follow one another: with page 12
    // cached, its runs are tried, then page 13. The switch stays on for this kind from then on. It
    // needs a page already loaded, and is not used for complex files.
    if (!run && !m_complex) {
        bin.Sequential = true;
        if (bin.CachedPage >= 0)
            run = findRun();
        if (!run && bin.CachedPage >= 0 && loadPage(bin.CachedPage + 1))
            run = findRun();
    }
    if (!run) {
        // Nothing covers it: keep the properties, and look again further on.
        bin.RunStart = fc;
        bin.RunEnd = fc + 1;
        return false;
    }
    bin.RunStart = run->FcStart;
    bin.RunEnd = run->FcEnd;
    const TWordBytes props(run->Props);
    if (paragraphs) {
        if (props.Size() == 0)
            ApplyPapx(TWordBytes(), m_runPar, false);
        else
            ApplyPapx(props, m_runPar, false);
        // The paragraph style's character formats are kept apart from the run's because
        // ComposeChar needs them alone: they are the base layer, and also what a toggle of 128
        // refers to.
        m_styleChar = TCharFormat{};
        ResetCharFormat(m_styleChar);
        const int32_t style = m_runPar.F[kParStyle];
        if (style != kU && m_doc.Styles->ValidIndex(style))
            (*m_doc.Styles)[style].EffectiveFormats(&m_styleChar, nullptr,
                                                    kEffectiveFromUndefined | kEffectiveKeepLanguage);
        // The script value of the paragraph style is not passed on; text starts from 0 and only
        // run or piece properties change it.
        m_styleChar[kCharScript] = 0;
    } else {
        ReadCharGrpprl(props, m_runChar);
    }
    return true;
}

// Builds m_curChar in layers, each over the last: defaults, paragraph style, run, then piece. The
// order matters because an inverted toggle depends on what lies beneath it.
void TWordReader::ComposeChar() {
    TCharFormat c = DefaultCharFormat();
    c[kCharSize] = 20;
    c[kCharLanguage] = NormalizeLanguageId(m_fib.U16(0x06));
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (m_styleChar[slot] != kU)
            c[slot] = IsToggleSlot(slot) ? (m_styleChar[slot] & 1) : m_styleChar[slot];
    auto layOver = [&](const TCharFormat& f) {
        for (int slot = 0; slot < kCharSlotCount; ++slot) {
            int32_t v = f[slot];
            if (v == kU)
                continue;
            if (IsToggleSlot(slot)) {
                // 128 takes the paragraph style's value, and 129 inverts the result so far. With a
                // bold style, 129 in the run gives 0, and 129 in the piece then gives 1 again; 128
                // in the piece would also give 1, whatever the run said.
                if (v == 128)
                    v = m_styleChar[slot] != kU ? (m_styleChar[slot] & 1) : 0;
                else if (v == 129)
                    v = (c[slot] & 1) ^ 1;
                else
                    v &= 1;
            }
            c[slot] = v;
        }
    };
    layOver(m_runChar.F);
    m_curX = TCharExtras::Defaults();
    m_curX.LayOver(m_runChar.X);
    if (!m_piecePrm.empty()) {
        TCharRecord piece;
        m_pieceProps = true;
        ReadCharGrpprl(TWordBytes(m_piecePrm), piece);
        m_pieceProps = false;
        layOver(piece.F);
        m_curX.LayOver(piece.X);
    }
    // With this hint the second font wins if there is one. Otherwise the current font stays if its
    // charset is one of the three, or else the first such font in the file's table replaces it. If
    // there is none, the font is unchanged.
    if (m_curX.ScriptHint == 1 && FontManagerExists()) {
        if (m_curX.SecondFont >= 0) {
            c[kCharFont] = m_curX.SecondFont;
        } else {
            auto farEast = [&](int32_t font) {
                if (font < 0 || font >= static_cast<int32_t>(FontManager().Registry().size()))
                    return false;
                const int32_t cs = FontManager().Entry(font).Charset;
                return cs == 128 || cs == 134 || cs == 136;
            };
            if (!farEast(c[kCharFont]))
                for (int32_t font : m_fonts)
                    if (farEast(font)) {
                        c[kCharFont] = font;
                        break;
                    }
        }
    }
    m_curChar = c;
}

// Recomputes the current paragraph, character and picture properties. The piece's property list is
// applied three times, each pass taking one kind.
void TWordReader::ResetRunProps() {
    TParFormat p = DefaultParFormat();
    for (int slot = 0; slot < kParSlotCount; ++slot)
        if (m_runPar.F[slot] != kU)
            p[slot] = m_runPar.F[slot];
    if (!m_piecePrm.empty()) {
        // The piece works on a copy that starts from the run's properties, so its list and tab
        // changes see the right level and stops. m_runPar must stay untouched, as PropsAt keeps it
        // for the whole run while pieces change.
        TParRecord piece = m_runPar;
        TParRecord* saved = m_parRecord;
        m_parRecord = &piece;
        m_pieceProps = true;
        ApplyGrpprl(TWordBytes(m_piecePrm), TGrpprl::Paragraph);
        m_pieceProps = false;
        m_parRecord = saved;
        for (int slot = 0; slot < kParSlotCount; ++slot)
            if (piece.F[slot] != kU)
                p[slot] = piece.F[slot];
    }
    if (p[kParList] == kU)
        p[kParList] = kNoAutoList;
    m_curPar = p;
    ComposeChar();
    m_curPic = TPicScale{};
    if (!m_piecePrm.empty()) {
        // The target is set only for this pass and cleared afterwards, so it does not go on
        // pointing at m_curPic.
        m_picRecord = &m_curPic;
        ApplyGrpprl(TWordBytes(m_piecePrm), TGrpprl::Picture);
        m_picRecord = nullptr;
    }
}
