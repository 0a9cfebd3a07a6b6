// The style sheet and the list tables.

#include "formats/msword/WordReadState.h"

#include "document/Fields.h"
#include "document/ParStream.h"
#include "files/ReaderServices.h"
#include "formats/msword/WordReadPictures.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// --- Styles -------------------------------------------------------------------------------------

void TWordReader::ReadStyleSheet() {
    // The sheet is a length word, a header of that many bytes, then one length-prefixed record per
    // style number. Fewer than two bytes mean no sheet, and only the common steps at the end run.
    const TWordBytes stsh = TableAt(m_fo->FcStshf);
    if (stsh.Size() >= 2) {
        const uint16_t cbStshi = stsh.U16(0);
        const TWordBytes stshi = stsh.Clip(2, cbStshi);
        const uint16_t cstd = stshi.Has(0, 2) ? stshi.U16(0) : 0;
        // A header too short to give the size of a record's fixed part falls back to 10 bytes for
        // m_w97 and 4 otherwise; the style name is looked for right behind that part.
        const uint16_t cbBase = stshi.Has(2, 2) ? stshi.U16(2) : (m_w97 ? 10 : 4);
        // Each STD with its bytes; empty for an empty slot.
        std::vector<TWordBytes> stds;
        size_t at = 2 + size_t(cbStshi);
        for (uint16_t i = 0; i < cstd && stsh.Has(at, 2); ++i) {
            const uint16_t cb = stsh.U16(at);
            // Empty records are kept too, so that an index in stds stays equal to the style number
            // by which other records refer to it.
            stds.push_back(stsh.Clip(at + 2, cb));
            at += 2 + size_t(cb);
        }
        // The low four bits of the second word give the kind: 1 for paragraph, 2 for character
        // styles. A record too short to tell gives 0, which neither round picks up.
        auto sgcOf = [](const TWordBytes& s) { return s.Size() >= 4 ? s.U16(2) & 15 : 0; };
        TStyleList& paragraphs = *m_doc.Styles;
        while (paragraphs.Count() > 0)
            paragraphs.Delete(paragraphs.Count() - 1);
        for (int sgc : {1, 2}) {
            TStyleList& list = sgc == 1 ? paragraphs : *m_charStyles;
            std::vector<std::pair<int32_t, size_t>> made;
            // Every style of a kind is added before any is filled, because a record may name a
            // base with a higher number than its own and the lookup by source number must find it.
            for (size_t istd = 0; istd < stds.size(); ++istd) {
                const TWordBytes& s = stds[istd];
                // The words at 0, 2 and 4 are read without further checks below, hence the six
                // bytes.
                if (s.Size() < 6 || sgcOf(s) != sgc)
                    continue;
                auto style = std::make_unique<TStyle>(&list);
                ResetCharFormat(style->CharFormat);
                ResetParFormat(style->ParFormat);
                style->SourceNumber = static_cast<int32_t>(istd);
                const int32_t sti = s.U16(0) & 0xFFF;
                // Numbers from 91 up, 4094 among them, become kUserStyle and so take their name
                // from the record.
                style->BuiltInId = sti != 4094 && sti < 91 ? sti : kUserStyle;
                style->IsCharStyle = sgc == 2;
                made.emplace_back(list.Add(std::move(style)), istd);
            }
            // A base may stand later in the list, so in the first pass m_baseStyle can point at a
            // paragraph style not yet filled. The second pass reads each record again with the
            // bases the first one filled.
            for (int pass = 0; pass < (sgc == 1 ? 2 : 1); ++pass) {
                for (const auto& [index, istd] : made) {
                    const TWordBytes& s = stds[istd];
                    TStyle& style = list[index];
                    // The upper twelve bits hold the base's number and 4095 means none: the word
                    // 0x0012 is a character style (2) based on style 1.
                    const int32_t base = s.U16(2) >> 4;
                    style.BasedOn = base == 4095 ? -1 : StyleIndexBySourceNumber(list, base);
                    // A style naming itself as its base would make an endless chain, so it counts
                    // as having none.
                    if (style.BasedOn == index)
                        style.BasedOn = -1;
                    m_baseStyle = style.BasedOn >= 0 ? &list[style.BasedOn] : nullptr;
                    // For a paragraph style this holds the source number of the next style only
                    // for a while; the loop over the paragraph styles below turns it into
                    // NextStyle and sets it back to -1.
                    style.CharStyleNumber = s.U16(4) >> 4;
                    size_t p = cbBase;
                    std::string name;
                    if (m_w97) {
                        const size_t length = s.Has(p, 2) ? s.U16(p) : 0;
                        std::u16string wide;
                        for (size_t k = 0; k < length && s.Has(p + 2 + 2 * k, 2); ++k)
                            wide.push_back(static_cast<char16_t>(s.U16(p + 2 + 2 * k)));
                        WideToAnsi(wide, 0, name);
                        // Steps over the count, the units and a closing zero unit: from p = 10
                        // with six characters to 10 + 2 + 12 + 2 = 26. The older form has a count
                        // byte, single bytes and one zero byte.
                        p += 2 + 2 * length + 2;
                    } else {
                        const size_t length = s.Has(p, 1) ? s.U8(p) : 0;
                        const TWordBytes bytes = s.Clip(p + 1, length);
                        name.assign(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
                        p += 1 + length + 1;
                    }
                    // A user style's name ends at its first comma; without a comma, find gives
                    // npos and substr keeps the whole name.
                    if (style.BuiltInId == kUserStyle)
                        style.DisplayName = name.substr(0, name.find(','));
                    else
                        style.DisplayName = BuiltInStyleDisplayName(style.BuiltInId);
                    style.KeyName = style.DisplayName;
                    // Each property block starts on an even offset within the record: 13 becomes
                    // 14, 12 stays.
                    p = (p + 1) & ~size_t(1);
                    // A paragraph style holds its paragraph properties before its character
                    // properties; a character style has just the latter, so its first block must
                    // not be read as paragraph properties.
                    if (sgc == 1 && s.Has(p, 2)) {
                        const uint16_t cb = s.U16(p);
                        TParRecord record;
                        ApplyPapx(s.Clip(p + 2, cb), record, true);
                        style.ParFormat = record.F;
                        p = (p + 2 + cb + 1) & ~size_t(1);
                    }
                    if (s.Has(p, 2)) {
                        const uint16_t cb = s.U16(p);
                        TCharRecord record;
                        ReadCharGrpprl(s.Clip(p + 2, cb), record);
                        style.CharFormat = record.F;
                    }
                    // A paragraph style with no base has nowhere to inherit a size from, so an
                    // undefined one becomes 20. A style with a base keeps it undefined.
                    if (sgc == 1 && style.BasedOn < 0 && style.CharFormat[kCharSize] == kU)
                        style.CharFormat[kCharSize] = 20;
                }
            }
            // The pointer leads into a list that the steps below go on changing, so it must not
            // outlive the loop.
            m_baseStyle = nullptr;
        }
        for (int32_t i = 0; i < m_charStyles->Count(); ++i) {
            TStyle& s = (*m_charStyles)[i];
            if (s.BasedOn >= 0)
                s.EffectiveFormats(&s.CharFormat, nullptr, kEffectiveFromUndefined);
        }
        for (int32_t i = 0; i < paragraphs.Count(); ++i) {
            TStyle& s = paragraphs[i];
            // Source numbers can become list indexes here because all paragraph styles are in the
            // list by now.
            const int32_t next = StyleIndexBySourceNumber(paragraphs, s.CharStyleNumber);
            s.NextStyle = next;
            s.CharStyleNumber = -1;
            s.ParFormat[kParStyle] = i;
        }
        if (paragraphs.Count() > 0) {
            FixUpReadParagraphStyles(m_c);
            // Taken again after the fix-up, so that the pointer names the list that m_c owns from
            // then on.
            m_charStyles = m_c.ReaderStyles.get();
        }
    }
    if (m_doc.Styles->Count() == 0 && StyleManager())
        StyleManager()->EnsureNormalStyle(*m_doc.Styles);
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(*m_doc.Styles);
    for (int32_t i = 0; i < m_doc.Styles->Count(); ++i) {
        TStyle& s = (*m_doc.Styles)[i];
        // Set a second time because the fix-up and the style manager have had the list since. The
        // as-read copies come last so that they hold the formats these steps leave behind.
        s.ParFormat[kParStyle] = i;
        s.CharFormatAsRead = s.CharFormat;
        s.ParFormatAsRead = s.ParFormat;
    }
}

// --- Lists ----------------------------------------------------------------------------------------

namespace {
constexpr size_t kLstfSize = 28;
constexpr size_t kLvlfSize = 28;
constexpr size_t kLfoSize = 16;
} // namespace

void TWordReader::ReadLists() {
    const uint32_t from = Fc(m_fo->FcPlcfLst);
    // The list table's extent is the distance to the override table, not its own stored length,
    // since the level records lie behind the definitions. If the override table does not follow it
    // or is empty, no lists are read.
    const uint32_t to = Fc(m_fo->FcPlfLfo);
    const uint32_t lcbLfo = Lcb(m_fo->FcPlfLfo);
    if (to <= from || lcbLfo == 0)
        return;
    // The lists keep their own levels: the fix-up for files without a list
    // table would make every one single-level.
    m_c.HasListTable = true;
    const TWordBytes table(m_table);
    const TWordBytes lst = table.Slice(from, to - from);
    const TWordBytes lfo = table.Slice(to, lcbLfo);
    const size_t count = lst.U16(0);
    // The levels of all lists follow the whole array of definitions: with three lists they start
    // at 2 + 3 * 28 = 86. Nothing stores where a list's levels begin, so `at` must run through
    // every level in order.
    size_t at = 2 + count * kLstfSize;
    for (size_t i = 0; i < count; ++i) {
        const TWordBytes lstf = lst.Slice(2 + i * kLstfSize, kLstfSize);
        auto list = std::make_unique<TAutoList>();
        list->Identifier = lstf.S32(0);
        list->SingleLevel = lstf.U8(26) & 1;
        // The number of levels read here decides where the next list's levels are looked for.
        const int levels = list->SingleLevel ? 1 : 9;
        for (int l = 0; l < levels; ++l)
            at = ReadLevel(lst, at, list->Levels[static_cast<size_t>(l)], 7);
        m_listDefs.push_back(std::move(list));
    }
    const uint32_t n = std::min<uint32_t>(lfo.U32(0), 0x7FFF);
    // The overrides of all entries lie one after another behind the fixed records, so `data` is
    // carried across entries: with n = 2 it starts at 4 + 32 = 36.
    size_t data = 4 + size_t(n) * kLfoSize;
    for (uint32_t j = 0; j < n; ++j) {
        const TWordBytes rec = lfo.Slice(4 + size_t(j) * kLfoSize, kLfoSize);
        const int32_t lsid = rec.S32(0);
        const size_t overrides = rec.U8(12);
        struct TOverride {
            int32_t StartAt;
            uint8_t Flags;
            TListLevel Level;
            uint8_t What;
        };
        std::vector<TOverride> read;
        // An entry's overrides are read before its definition is looked up, so that `data` has
        // passed them even when the entry is then dropped.
        for (size_t k = 0; k < overrides; ++k) {
            // Words of all ones may stand before an override as filler.
            while (lfo.Has(data, 4) && lfo.U32(data) == 0xFFFFFFFF)
                data += 4;
            // Eight bytes: the start number, then flags whose low four bits give the level, 0x10 a
            // new start number and 0x20 a whole level record behind this head.
            TOverride o{lfo.S32(data), lfo.U8(data + 4), TListLevel(), 0};
            data += 8;
            if (o.Flags & 0x20)
                data = ReadLevel(lfo, data, o.Level, 0, &o.What);
            read.push_back(std::move(o));
        }
        const TAutoList* def = nullptr;
        // Searched from the end, so the later of two definitions with the same identifier wins.
        for (size_t d = m_listDefs.size(); d-- > 0;)
            if (m_listDefs[d]->Identifier == lsid) {
                def = m_listDefs[d].get();
                break;
            }
        if (!def)
            continue;
        const bool restarts = std::any_of(read.begin(), read.end(), [](const TOverride& o) { return o.Flags & 0x10; });
        // Entries that restart nothing share the list already made for their identifier: if
        // entries 0 and 3 do so, one list ends up with SourceListIndexes {0, 3}. An entry with a
        // new start number gets a list of its own so that it counts separately.
        if (!restarts) {
            bool shared = false;
            for (TAutoListHandle h = 1; h < m_doc.Lists.End() && !shared; ++h)
                if (TAutoList* list = m_doc.Lists.Get(h); list && list->Identifier == lsid) {
                    list->SourceListIndexes.push_back(static_cast<int32_t>(j));
                    shared = true;
                }
            if (shared)
                continue;
        }
        auto list = std::make_unique<TAutoList>();
        list->AssignLevels(*def);
        list->Identifier = lsid;
        list->SingleLevel = def->SingleLevel;
        list->SourceListIndexes = {static_cast<int32_t>(j)};
        for (const TOverride& o : read) {
            // Four bits can say up to 15, but there are nine levels, so anything above 8 goes to
            // the last.
            TListLevel& level = list->Levels[static_cast<size_t>(std::min(o.Flags & 15, 8))];
            if ((o.Flags & 0x10) && !(o.Flags & 0x20))
                level.StartNumber = o.StartAt;
            if (o.Flags & 0x20) {
                // With a whole level record its own start number counts, and StartAt is not used.
                level.StartNumber = o.Level.StartNumber;
                level.NumberFormat = o.Level.NumberFormat;
                level.Alignment = o.Level.Alignment;
                level.Legal = o.Level.Legal;
                level.Follow = o.Level.Follow;
                // Parts the override's level record did not hold keep the values of the
                // definition.
                if (o.What & 1) {
                    level.MarkerFormat = o.Level.MarkerFormat;
                    level.PendingPicture = o.Level.PendingPicture;
                }
                if (o.What & 2)
                    level.LevelParFormat = o.Level.LevelParFormat;
                if (o.What & 4)
                    level.LevelText = o.Level.LevelText;
            }
        }
        m_doc.Lists.Add(std::move(list));
    }
}

// Reads one LVL at `at` and returns where it ends; `what` tells which of
// its character format (1), paragraph format (2) and number text (4) it
// holds.
size_t TWordReader::ReadLevel(const TWordBytes& b, size_t at, TListLevel& level, uint8_t, uint8_t* what) {
    const TWordBytes lvlf = b.Slice(at, kLvlfSize);
    level.StartNumber = lvlf.S32(0);
    level.NumberFormat = lvlf.U8(4);
    // Two bits can hold 3, which is taken as 2; Follow is capped at 2 in the same way.
    level.Alignment = static_cast<uint8_t>(std::min(lvlf.U8(5) & 3, 2));
    level.Legal = (lvlf.U8(5) >> 2) & 1;
    level.NoRestart = (lvlf.U8(5) >> 3) & 1;
    level.Follow = std::min<uint8_t>(lvlf.U8(15), 2);
    const size_t cbChpx = lvlf.U8(24);
    const size_t cbPapx = lvlf.U8(25);
    at += kLvlfSize;
    uint8_t has = 0;
    TParRecord par;
    par.Reset();
    {
        // ApplyGrpprl takes no target argument, so m_parRecord is pointed at a local record for
        // the call and then put back. m_tabs is cleared so that tabs gathered earlier do not get
        // into this level.
        TParRecord* saved = m_parRecord;
        m_parRecord = &par;
        m_tabs.Clear();
        ApplyGrpprl(b.Slice(at, cbPapx), TGrpprl::Paragraph);
        m_parRecord = saved;
    }
    if (par.F[kParTabTable] == -1)
        par.F[kParTabTable] = kU;
    level.LevelParFormat = par.F;
    if (cbPapx)
        has |= 2;
    at += cbPapx;
    TCharRecord chars;
    // Cleared before the character properties are read, because the flag is tested right after and
    // one left from an earlier level would give this level a picture.
    m_pictureBullet = false;
    m_pictureBulletIndex = 0;
    ReadCharGrpprl(b.Slice(at, cbChpx), chars);
    level.MarkerFormat = chars.F;
    if (m_pictureBullet)
        level.PendingPicture = m_pictureBulletIndex;
    if (cbChpx)
        has |= 1;
    at += cbChpx;
    const size_t length = b.U16(at);
    std::u16string text;
    for (size_t k = 0; k < length; ++k) {
        char16_t c = static_cast<char16_t>(b.U16(at + 2 + 2 * k));
        // Symbol characters stored at F000 to F0FF are folded to their byte: 0xF0B7 becomes 0xB7.
        if (c >= 0xF000 && c <= 0xF0FF)
            c = static_cast<char16_t>(c & 0xFF);
        // The text kept stops at 255 characters, but the full length still counts towards the
        // returned position.
        if (text.size() < 255)
            text.push_back(c);
    }
    level.LevelText = text;
    if (length)
        has |= 4;
    if (what)
        *what = has;
    // The paragraph properties lie before the character properties, though their sizes are stored
    // the other way round. With 6 and 4 bytes of these and three characters the next record starts
    // at 28 + 6 + 4 + 2 + 6 = 46 bytes from this one.
    return at + 2 + 2 * length;
}
