/*
 * Writes the style sheet and the list tables of a Word binary file into the table stream.
 * PrepareWordStyles comes first: it appends three character styles to the document, numbers all
 * styles in s.Istds and caches their effective formats, which StyleEntry subtracts to write only
 * what differs from the base style. RemoveWordStyles later takes the additions off again.
 * PrepareWordPictureBullets has to run before WriteWordLists, which looks the bullets up by list
 * handle and level. The list passes all go through UsedLists, so the records of the separate
 * tables line up by position.
 */
#include "formats/msword/WordWriteState.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "files/OutputWriter.h"
#include "foundation/text/CodePages.h"

#include <algorithm>

namespace {

bool Defined(int32_t value) { return value != kUndefinedAttr; }

constexpr int32_t kBuiltInNormal = 0;
constexpr int32_t kBuiltInFootnoteReference = 38;
constexpr int32_t kBuiltInEndnoteReference = 42;
constexpr int32_t kBuiltInDefaultParagraphFont = 65;
constexpr int32_t kFirstUserIstd = 15;
constexpr uint32_t kNoIstd = 0xFFF;

// Pads with one zero byte when the distance from `from` is odd: 7 bytes become 8, 8 stay 8.
void AlignEven(TWordSprms& b, size_t from) {
    if ((b.size() - from) % 2)
        b.push_back(0);
}

// The used lists in the order of their numbers.
std::vector<std::pair<int32_t, TAutoList*>> UsedLists(WordWriteState& s) {
    std::vector<std::pair<int32_t, TAutoList*>> lists;
    // A handle whose list no longer exists is dropped, so the counts in the file have to come from
    // this vector and not from ListIds.
    for (const auto& [handle, number] : s.Context.ListIds)
        if (TAutoList* list = s.Doc.Lists.Get(handle))
            lists.emplace_back(number, list);
    std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return lists;
}

// The reverse of ListIds, by linear search; kNoAutoList when no handle has the number.
int32_t ListHandleOf(WordWriteState& s, int32_t number) {
    for (const auto& [handle, n] : s.Context.ListIds)
        if (n == number)
            return handle;
    return kNoAutoList;
}

// Builds one style definition: a fixed head, the name, then the property blocks. A paragraph style
// has a paragraph block and a character block, a character style just the latter.
TWordSprms StyleEntry(int32_t index, WordWriteState& s) {
    const TStyleList& styles = *s.Doc.Styles;
    const TStyle& style = styles[index];
    const bool paragraphStyle = !style.IsCharStyle;
    // A style that names itself as its base counts as a root; compared with itself it would lose
    // all its attributes.
    const bool hasBase = styles.ValidIndex(style.BasedOn) && style.BasedOn != index;
    const int32_t next = styles.ValidIndex(style.NextStyle) ? style.NextStyle : index;

    TWordSprms std;
    const int32_t id = style.BuiltInId;
    // Ids 0 to 90 are kept, so 65 becomes 0x4041; anything else is written as 4094.
    AppendWord16(std, id >= 0 && id <= 90 ? static_cast<uint32_t>(id) + 0x4000 : 4094);
    // The kind sits in the low four bits and the base istd above them: a paragraph style based on
    // istd 3 gives 3 * 16 + 1 = 49, one without a base 0xFFF1.
    AppendWord16(std, (paragraphStyle ? 1u : 2u) +
                        (hasBase ? static_cast<uint32_t>(WordIstdOf(s, style.BasedOn)) * 16 : kNoIstd * 16));
    // The low bits count the property blocks appended below, so they must change together with
    // that code.
    AppendWord16(std, static_cast<uint32_t>(WordIstdOf(s, next)) * 16 + (paragraphStyle ? 2u : 1u));
    AppendWord16(std, 0); // bchUpe, set below
    AppendWord16(std, 0);
    const std::string& name8 = style.DisplayName.empty() ? style.KeyName : style.DisplayName;
    const std::u16string name = AnsiToWide(name8, 0);
    // The length counts UTF-16 units and leaves out the closing zero that is written after the
    // name.
    AppendWord16(std, static_cast<uint32_t>(name.size()));
    for (const char16_t c : name)
        AppendWord16(std, c);
    AppendWord16(std, 0);

    if (paragraphStyle) {
        AlignEven(std, 0);
        TParFormat f = WordStylePars(s, index);
        // A root style has no parent to inherit from, so it is compared with the writer's
        // defaults.
        ClearEqualParAttrs(f, hasBase ? WordStylePars(s, style.BasedOn) : WordWriterParDefaults());
        // Both halves are restored if either differs. WriteWordParSprms looks at the spacing slot
        // alone, so a change of just the multiple would otherwise be lost.
        if (Defined(f[kParLineSpacing]) || Defined(f[kParLineSpacingMultiple])) {
            f[kParLineSpacing] = WordStylePars(s, index)[kParLineSpacing];
            f[kParLineSpacingMultiple] = WordStylePars(s, index)[kParLineSpacingMultiple];
        }
        f[kParStyle] = index;
        // The list comes from the style's own format and not from the difference: a list set here
        // is written even if the base has the same one.
        f[kParList] = style.ParFormat[kParList];
        // A list without a number in ListIds cannot be referred to in the file, and a level means
        // nothing without its list, so both go.
        if (!Defined(f[kParList]) || f[kParList] == kNoAutoList || !s.Context.ListIds.contains(f[kParList])) {
            f[kParList] = kUndefinedAttr;
            f[kParListLevel] = kUndefinedAttr;
        }
        TWordSprms upx;
        WriteWordParSprms(f, upx, true, index, s);
        // The stated size leaves out the padding byte that AlignEven may add after an odd block.
        AppendWord16(std, static_cast<uint32_t>(upx.size()));
        std.insert(std.end(), upx.begin(), upx.end());
    }
    AlignEven(std, 0);
    TCharFormat c;
    if (paragraphStyle) {
        // Paragraph styles write the effective format less that of the base; character styles
        // write just what they set themselves.
        c = WordStyleChars(s, index);
        ClearEqualCharAttrs(c, hasBase ? WordStyleChars(s, style.BasedOn) : WriterCharDefaults());
    } else {
        c = style.CharFormat;
    }
    c[kCharStyle] = kUndefinedAttr;
    TWordSprms upx;
    WriteWordCharSprms(c, upx, s);
    AppendWord16(std, static_cast<uint32_t>(upx.size()));
    std.insert(std.end(), upx.begin(), upx.end());
    AlignEven(std, 0);
    // Word 6 takes the whole size, padding included, which is known only now.
    PutWord16(std, 6, static_cast<uint32_t>(std.size()));
    return std;
}

// Builds the operand for a list level's tab stops: length, no deletions, count, positions,
// descriptors. Two stops give a length of 2 + 3 * 2 = 8. The limit of 50 keeps the length at 152
// or less, so it fits its byte.
TWordSprms TabsOperand(const std::vector<uint32_t>& stops) {
    TWordSprms g;
    const size_t count = std::min<size_t>(stops.size(), 50);
    g.push_back(static_cast<uint8_t>(2 + 3 * count));
    g.push_back(0);
    g.push_back(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        AppendWord16(g, static_cast<uint32_t>(TabStopPosition(stops[i])));
    for (size_t i = 0; i < count; ++i) {
        const TTabStop stop = UnpackTabStop(stops[i]);
        g.push_back(static_cast<uint8_t>((stop.Type & 7) + (stop.Leader & 7) * 8));
    }
    return g;
}

} // namespace

void PrepareWordStyles(WordWriteState& s) {
    TDoc& doc = s.Doc;
    TStyleList& styles = *doc.Styles;
    // Taken before the first addition, since RemoveWordStyles deletes from this index up.
    s.AddedStylesFrom = styles.Count();
    auto add = [&](int32_t builtIn, const char* name, int32_t basedOn, const TCharFormat& format) {
        auto style = std::make_unique<TStyle>(&styles);
        style->BuiltInId = builtIn;
        style->KeyName = name;
        style->DisplayName = name;
        style->IsCharStyle = 1;
        ResetParFormat(style->ParFormat);
        style->CharFormat = format;
        style->BasedOn = basedOn;
        const int32_t index = styles.Add(std::move(style));
        // The index exists only after Add, so the style can be made its own successor only here.
        styles[index].NextStyle = index;
        return index;
    };
    TCharFormat none;
    ResetCharFormat(none);
    // Has to be added first, because the two note styles need its index as their base.
    const int32_t base = add(kBuiltInDefaultParagraphFont, "Default Paragraph Font", -1, none);
    add(kBuiltInFootnoteReference, "Footnote Reference", base, doc.FootnoteRefFormat);
    add(kBuiltInEndnoteReference, "Endnote Reference", base, doc.EndnoteRefFormat);

    s.Istds.assign(static_cast<size_t>(styles.Count()), 0);
    int32_t nextIstd = kFirstUserIstd;
    // Headings and the normal style keep istd 0 to 9, the three added kinds take 10 to 12, and the
    // rest count up from 15, leaving 13 and 14 empty. Two styles with the same fixed id share one
    // istd.
    for (int32_t i = 0; i < styles.Count(); ++i) {
        const int32_t id = styles[i].BuiltInId;
        int32_t istd;
        if (id == kBuiltInNormal || (id >= 1 && id <= 9))
            istd = id;
        else if (id == kBuiltInDefaultParagraphFont)
            istd = 10;
        else if (id == kBuiltInFootnoteReference)
            istd = 11;
        else if (id == kBuiltInEndnoteReference)
            istd = 12;
        else
            istd = nextIstd++;
        s.Istds[static_cast<size_t>(i)] = istd;
    }
    // Runs after the additions, so that the cached formats cover the new indexes too.
    styles.AllEffectiveFormats(&s.StyleChars, &s.StylePars, kEffectiveKeepLanguage);
}

void RemoveWordStyles(WordWriteState& s) {
    // A negative start means nothing is left to remove, so a second call does nothing.
    if (s.AddedStylesFrom < 0 || !s.Doc.Styles)
        return;
    // Goes from the last style down, so the indexes still to be deleted do not shift.
    for (int32_t i = s.Doc.Styles->Count() - 1; i >= s.AddedStylesFrom; --i)
        s.Doc.Styles->Delete(i);
    s.AddedStylesFrom = -1;
}

// Searches from the end: where two styles share an istd, the later one wins, such as an added note
// style over one the document already had. Returns -1 for an empty slot.
int32_t WordStyleByIstd(const WordWriteState& s, int32_t istd) {
    for (int32_t i = static_cast<int32_t>(s.Istds.size()) - 1; i >= 0; --i)
        if (s.Istds[static_cast<size_t>(i)] == istd)
            return i;
    return -1;
}

void PrepareWordPictureBullets(WordWriteState& s) {
    for (const auto& [number, list] : UsedLists(s)) {
        const int32_t handle = ListHandleOf(s, number);
        for (int32_t level = 0; level < list->LevelCount(); ++level) {
            TDocObject* picture = s.Doc.Objects.Get(list->Levels[static_cast<size_t>(level)].PictureBullet);
            if (!picture)
                continue;
            // The index is the picture's place in s.PictureBullets, so it is taken before the
            // push. A picture used on two levels gets two entries.
            s.BulletIndexes[{handle, level}] = static_cast<int32_t>(s.PictureBullets.size());
            s.PictureBullets.push_back(picture);
        }
    }
}

void WriteWordStyleSheet(WordWriteState& s) {
    s.Table.SeekEndAligned(512);
    const uint32_t fc = s.Table.Position();
    // One more than the highest istd, and at least 15 so that the fixed slots exist: a highest
    // istd of 17 gives 18.
    int32_t cstd = kFirstUserIstd;
    for (const int32_t istd : s.Istds)
        cstd = std::max(cstd, istd + 1);
    TWordSprms stsh;
    // The size of the header after this word: ten words, 20 bytes.
    AppendWord16(stsh, 20);
    AppendWord16(stsh, static_cast<uint32_t>(cstd));
    AppendWord16(stsh, 10);
    AppendWord16(stsh, 1);
    AppendWord16(stsh, 105);
    AppendWord16(stsh, 15);
    AppendWord16(stsh, 3);
    for (int i = 0; i < 4; ++i)
        AppendWord16(stsh, 0);
    // A style's istd is its position here, so an unused number still needs an entry, with length
    // zero.
    for (int32_t istd = 0; istd < cstd; ++istd) {
        const int32_t index = WordStyleByIstd(s, istd);
        if (index < 0) {
            if (stsh.size() % 2)
                stsh.push_back(0);
            AppendWord16(stsh, 0);
            continue;
        }
        const TWordSprms entry = StyleEntry(index, s);
        AppendWord16(stsh, static_cast<uint32_t>(entry.size()));
        stsh.insert(stsh.end(), entry.begin(), entry.end());
    }
    s.Table.Write(stsh);
    s.SetFibPair(kWordFib97.FcStshf, fc, static_cast<uint32_t>(stsh.size()));
}

// Appends three tables in turn: list heads with their levels, list overrides and list names.
// Without used lists nothing is written and the FIB pairs are not set.
void WriteWordLists(WordWriteState& s) {
    const auto lists = UsedLists(s);
    if (lists.empty())
        return;
    const uint32_t fcLst = s.Table.Size();
    s.Table.Seek(fcLst);
    s.Table.WriteU16(static_cast<uint32_t>(lists.size()));
    for (const auto& [number, list] : lists) {
        std::vector<uint8_t> lstf(28, 0);
        // The list's id; the override table below repeats the same sum to refer to this list.
        // Number 1 gives 0x10000.
        PutWord32(lstf, 0, static_cast<uint32_t>(number) + 0xFFFF);
        for (int i = 0; i < 9; ++i)
            PutWord16(lstf, 8 + 2 * i, 0x0FFF);
        lstf[26] = list->IsSingleLevel() ? 1 : 0;
        s.Table.Write(lstf.data(), lstf.size());
    }
    // The levels follow after all the heads and carry no list id, so both loops must keep the same
    // order.
    for (const auto& [number, list] : lists) {
        const int32_t handle = ListHandleOf(s, number);
        for (int32_t index = 0; index < list->LevelCount(); ++index) {
            const TListLevel& level = list->Levels[static_cast<size_t>(index)];
            int32_t bullet = 0;
            bool hasBullet = false;
            if (const auto it = s.BulletIndexes.find({handle, index}); it != s.BulletIndexes.end()) {
                bullet = it->second;
                hasBullet = true;
            }
            TWordSprms chpx;
            TCharFormat marker = level.MarkerFormat;
            marker[kCharStyle] = kUndefinedAttr;
            WriteWordCharSprms(marker, chpx, s);
            // Written for levels without a picture as well, with index 0 and flag 0.
            AppendWord16(chpx, 0x6887);
            AppendWord32(chpx, static_cast<uint32_t>(bullet));
            AppendWord16(chpx, 0x4888);
            AppendWord16(chpx, hasBullet ? 1 : 0);

            TParFormat pf = level.LevelParFormat;
            // The stops are set aside and written below by TabsOperand. With style -1,
            // WriteWordParSprms would compare them with those of the first style.
            const int32_t tabTable = pf[kParTabTable];
            for (const int slot : {kParTabTable, kParStyle, kParList, kParListLevel})
                pf[slot] = kUndefinedAttr;
            TWordSprms papx;
            WriteWordParSprms(pf, papx, false, -1, s);
            if (Defined(tabTable) && tabTable >= 0 && TabManager()) {
                if (const TTabTable* table = TabManager()->Table(tabTable); table && table->Count() > 0) {
                    AppendWord16(papx, 0xC615);
                    const TWordSprms operand = TabsOperand(table->Stops());
                    papx.insert(papx.end(), operand.begin(), operand.end());
                }
            }

            std::vector<uint8_t> lvlf(28, 0);
            PutWord32(lvlf, 0, static_cast<uint32_t>(level.StartNumber));
            lvlf[4] = static_cast<uint8_t>(level.NumberFormat);
            // Alignment takes two bits and the flags the next two: alignment 2 with Legal set
            // gives 6.
            lvlf[5] = static_cast<uint8_t>((level.Alignment & 3) + (level.Legal ? 4 : 0) + (level.NoRestart ? 8 : 0));
            const std::string numbers = BuildLevelNumbers(level.LevelText);
            for (size_t i = 0; i < numbers.size() && i < 9; ++i)
                lvlf[6 + i] = static_cast<uint8_t>(numbers[i]);
            lvlf[15] = level.Follow;
            // Each size has a single byte, so a longer block is cut to 255 and then resized to
            // match; otherwise the next level would be read from the wrong place.
            lvlf[24] = static_cast<uint8_t>(std::min<size_t>(chpx.size(), 255));
            lvlf[25] = static_cast<uint8_t>(std::min<size_t>(papx.size(), 255));
            chpx.resize(lvlf[24]);
            papx.resize(lvlf[25]);
            // The paragraph block goes before the character block, although their sizes stand the
            // other way round in the head.
            s.Table.Write(lvlf.data(), lvlf.size());
            s.Table.Write(papx);
            s.Table.Write(chpx);
            const size_t count = std::min<size_t>(level.LevelText.size(), 0xFFFF);
            s.Table.WriteU16(static_cast<uint32_t>(count));
            for (size_t i = 0; i < count; ++i)
                s.Table.WriteU16(level.LevelText[i]);
        }
    }
    s.SetFibPair(kWordFib97.FcPlcfLst, fcLst, s.Table.Size() - fcLst);

    const uint32_t fcLfo = s.Table.Size();
    s.Table.WriteU32(static_cast<uint32_t>(lists.size()));
    for (const auto& [number, list] : lists) {
        (void)list;
        std::vector<uint8_t> lfo(16, 0);
        PutWord32(lfo, 0, static_cast<uint32_t>(number) + 0xFFFF);
        s.Table.Write(lfo.data(), lfo.size());
    }
    // Every override has an entry after the array, even though none changes a level.
    for (size_t i = 0; i < lists.size(); ++i)
        s.Table.WriteU32(0xFFFFFFFFu);
    s.SetFibPair(kWordFib97.FcPlfLfo, fcLfo, s.Table.Size() - fcLfo);

    const uint32_t fcNames = s.Table.Size();
    // An extended string table: the 0xFFFF mark, the count, no extra data, then an empty name for
    // each list.
    s.Table.WriteU16(0xFFFF);
    s.Table.WriteU16(static_cast<uint32_t>(lists.size()));
    s.Table.WriteU16(0);
    for (size_t i = 0; i < lists.size(); ++i)
        s.Table.WriteU16(0);
    s.SetFibPair(kFibOffsetFcSttbListNames, fcNames, s.Table.Size() - fcNames);
}
