/*
 * Repairs a document right after a reader has filled it. RunPostLoadFixUps calls the steps in a
 * fixed order, and they pass their results along through the document in the read context: picture
 * bullets, stored caret, styles, lists, linked pictures and note references. The order matters,
 * because list merging works on level records that already have their bullets, and paragraphs
 * inherit list settings from styles that are already corrected. Text is edited directly in the
 * paragraph streams, mostly without the undo list, so each step that changes a stream has to
 * report the paragraph as changed and the marks index as stale. A broken link or a damaged picture
 * leaves its field in place and does not stop the load.
 */
#include "files/PostLoad.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Styles.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "editing/PictureCommands.h"
#include "files/FileServices.h"
#include "files/OpenDriver.h"
#include "files/PictureDownloads.h"
#include "files/RtfReader.h"
#include "foundation/base/Memory.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Png.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// kFlagNoSpellRestart keeps the background spell check from restarting while the
// document is changed as one state.
class TFlagScope {
public:
    // Push and pop are paired by lifetime, so an early return or an exception restores the flags
    // too. Copying is deleted because a copy would pop a second time.
    TFlagScope(TDoc& doc, int flag) : m_doc(doc) { m_doc.PushFlags(flag); }
    ~TFlagScope() { m_doc.PopFlags(); }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    TDoc& m_doc;
};

// As the value of a character style item this ends the run before it. MarkReferenceRuns relies on
// it differing from the reference style's number.
constexpr int32_t kCharStyleEnd = -1;
constexpr uint8_t kSymbolCharset = 2;
// Added once per filled level: a left indent of 360 on one level gives 1080 on the next and 1800
// on the one after.
constexpr int32_t kFilledLevelIndentStep = 720;

bool Defined(int32_t value) { return value != kUndefinedAttr; }

// The result is a snapshot. Its offsets hold only until the stream is edited, so callers either
// edit from the back or read the elements again.
std::vector<TStreamElement> Elements(const TMemory& stream) {
    std::vector<TStreamElement> elements;
    TStreamWalker walker(stream);
    TStreamElement element;
    while (walker.Next(element))
        elements.push_back(element);
    return elements;
}

bool IsItem(const TStreamElement& e, uint8_t kind) { return e.IsItem && e.Kind == kind; }
bool IsItem(const TStreamElement& e, uint8_t kind, uint32_t value) { return IsItem(e, kind) && e.Value == value; }

// Byte offset of the first item of that kind and value; -1 when none.
int32_t FindItem(const TMemory& stream, uint8_t kind, uint32_t value) {
    TStreamWalker walker(stream);
    TStreamElement e;
    while (walker.Next(e))
        if (IsItem(e, kind, value))
            return e.Offset;
    return -1;
}

const TField* FieldOf(const TDoc& doc, uint32_t handle) { return doc.Fields.Get(static_cast<TObjectHandle>(handle)); }

// The -1 for a handle without a field lets callers compare the value of a stream item with a field
// kind without looking the field up first.
int FieldKindOf(const TDoc& doc, uint32_t handle) {
    const TField* f = FieldOf(doc, handle);
    return f ? f->Kind : -1;
}

// Takes both items of a mark out of the paragraphs its range names, then
// frees it. Nothing goes through the undo list: the document is still being
// loaded.
void RemoveMarkDirectly(TDoc& doc, TObjectHandle mark) {
    TFragment range;
    // When the range cannot be found, the items are left alone but the field is still freed below.
    if (MarkRange(doc, mark, range)) {
        // A mark inside one paragraph visits that paragraph twice; the second visit finds no items
        // and deletes nothing.
        for (int32_t p : {range.End.Par, range.Start.Par}) {
            if (p < 0 || p >= doc.ParCount())
                continue;
            TPar& par = doc.Par(p);
            for (uint8_t kind : {kItemRangeEnd, kItemRangeStart}) {
                // Searched again for each kind, because deleting the first item shifts the offsets
                // behind it.
                const int32_t at = FindItem(par.Stream, kind, mark);
                if (at >= 0)
                    par.Stream.Delete(at, kItemSize);
            }
            par.StreamChanged();
            doc.MarkParagraphDirty(p);
        }
    }
    // Comes after the items are gone, since MarkRange above needs the field to tell where they
    // are.
    doc.Fields.Remove(mark);
    MarkMarksIndexDirty(doc);
}

// Folds only the letters A to Z and ignores the locale; other bytes must match exactly. Comparing
// the sizes first keeps std::equal within b.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}


// A decimal number as the bookmark name stores it; 0 when it is none, the
// nearest int32 when it is too large.
int32_t NumberPart(const std::string& text) {
    // Parsed as 64 bits so that "3000000000" is still read as a number and then clamped to
    // INT32_MAX, not taken for an error.
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Reached when even 64 bits are too few. The text cannot be empty here, so its first character
    // can be read for the sign.
    if (ec == std::errc::result_out_of_range)
        return text[0] == '-' ? INT32_MIN : INT32_MAX;
    // The whole text must be the number: "12a" stops before the end and gives 0, and an empty text
    // is an invalid argument and gives 0 as well.
    if (ec != std::errc() || ptr != end)
        return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Empty parts are kept, and there is at least one part even for an empty text. "_CursorPos_12_5"
// split at "_" gives "", "CursorPos", "12" and "5".
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

} // namespace

// --- Picture bullets and the stored caret -------------------------------------

void RestorePictureBullets(TDocReadContext& context) {
    TDoc& doc = *context.Doc;
    RebuildMarksIndex(doc);
    const TObjectHandle mark = doc.Fields.FindBookmark("_PictureBullets");
    if (mark == kNoObject)
        return;
    TFragment range;
    if (!MarkRange(doc, mark, range))
        return;
    std::vector<TObjectHandle> pictures;
    if (range.Start.Par >= 0 && range.Start.Par < doc.ParCount()) {
        const TPar& par = doc.Par(range.Start.Par);
        // When the bookmark reaches into later paragraphs, only its first paragraph is searched,
        // up to that paragraph's end.
        const int32_t last = range.End.Par == range.Start.Par ? range.End.Offset : par.CharCount();
        int32_t offset = 0;
        // Offsets count characters, as the bookmark's range does: text adds its length, a
        // character-like item adds one and other items add nothing. With "ab" before two pictures,
        // the pictures sit at 2 and 3, and a range from 2 to 4 takes both.
        for (const TStreamElement& e : Elements(par.Stream)) {
            if (!e.IsItem) {
                offset += e.Length;
                continue;
            }
            if (!IsCharacterKind(e.Kind))
                continue;
            if (offset >= range.Start.Offset && offset < last && e.Kind == kItemPicture)
                pictures.push_back(static_cast<TObjectHandle>(e.Value));
            ++offset;
        }
    }
    // Levels that name a picture by its number in the bookmark take it.
    int32_t assigned = 0;
    // Handles start at 1, and a freed one gives null, so gaps are skipped.
    for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h) {
        TAutoList* list = doc.Lists.Get(h);
        if (!list)
            continue;
        const int32_t levels = list->IsSingleLevel() ? 1 : kListLevelCount;
        for (int32_t l = 0; l < levels; ++l) {
            TListLevel& level = list->Levels[static_cast<size_t>(l)];
            // The number counts from 0 in the order the pictures stand in the text. With three
            // pictures 0 to 2 are valid, and a level asking for 3 gets no picture bullet.
            if (level.PendingPicture >= 0 && level.PendingPicture < static_cast<int32_t>(pictures.size())) {
                level.PictureBullet = pictures[static_cast<size_t>(level.PendingPicture)];
                ++assigned;
            }
            // Cleared whether or not a picture was found, so that no level keeps a number that
            // means nothing once the bookmark is gone.
            level.PendingPicture = -1;
        }
    }
    TFlagScope scope(doc, kFlagNoSpellRestart);
    const bool empty = range.Start == range.End;
    // If no level took a picture, the bookmarked text stays in the document and only the bookmark
    // is removed.
    if (empty || assigned == 0 || pictures.empty()) {
        RemoveMarkDirectly(doc, mark);
        return;
    }
    {
        // The pictures leave the text but live on as the levels' bullets.
        TFlagScope keep(doc, kFlagKeepStepObjects);
        DocEditingServices().DeleteText(doc, range);
    }
    // Deleting the text may already have taken the bookmark with it, so it is looked up again
    // before it is removed.
    if (doc.Fields.Get(mark))
        RemoveMarkDirectly(doc, mark);
}

// Reads the caret from the bookmark's name and not from its place in the text: "_CursorPos_12_5"
// means paragraph 12, offset 5. The bookmark is then removed, so it does not stay in the document
// as an ordinary one.
void RestoreCursorPosFromBookmark(TDocReadContext& context) {
    TDoc& doc = *context.Doc;
    RebuildMarksIndex(doc);
    static const std::string kPrefix = "_CursorPos_";
    // Goes from the newest handle down and stops at the first well-formed name, so the last such
    // bookmark decides.
    for (TObjectHandle h = doc.Fields.End() - 1; h >= 1; --h) {
        const TField* f = doc.Fields.Get(h);
        if (!f || f->Kind != kFieldBookmark || f->Instruction.compare(0, kPrefix.size(), kPrefix) != 0)
            continue;
        const std::vector<std::string> parts = SplitAt(f->Instruction, '_');
        // The leading "_" yields an empty first part, so a valid name has exactly four.
        // "_CursorPos_1_2_3" has five and is passed over.
        if (parts.size() != 4)
            continue;
        context.CaretPar = parts[2].empty() ? 0 : NumberPart(parts[2]);
        context.CaretOffset = parts[3].empty() ? 0 : NumberPart(parts[3]);
        TFlagScope scope(doc, kFlagNoSpellRestart);
        RemoveMarkDirectly(doc, h);
        return;
    }
}

// --- Styles ------------------------------------------------------------------

void ReduceStylesToDifferences(TDocReadContext& context) {
    TDoc& doc = *context.Doc;
    if (!doc.Styles)
        return;
    TStyleList& styles = *doc.Styles;
    const int32_t count = styles.Count();
    // Every effective format first: reducing one style must not change what
    // its children compare with.
    std::vector<TCharFormat> chars;
    std::vector<TParFormat> pars;
    styles.AllEffectiveFormats(&chars, &pars, kEffectiveFromUndefined);
    for (int32_t i = 0; i < count; ++i) {
        TStyle& style = styles[i];
        const int32_t based = style.BasedOn;
        // A style with no valid base, or one that names itself, is compared with the document's
        // defaults instead.
        const bool hasBase = styles.ValidIndex(based) && based != i;
        TCharFormat baseChars = hasBase ? chars[static_cast<size_t>(based)] : doc.DefaultCharFormat;
        TParFormat basePar = hasBase ? pars[static_cast<size_t>(based)] : DefaultParFormat();
        // A style's own index and its list are never inherited.
        basePar[kParStyle] = kUndefinedAttr;
        // With both slots undefined in the base, a style's own values there do not count as equal
        // to it and survive the clearing below.
        basePar[kParList] = kUndefinedAttr;
        // What remains is what the style changes: an attribute with the base's value becomes
        // undefined and is inherited again, a different value stays.
        ClearEqualCharAttrs(style.CharFormat, baseChars);
        ClearEqualParAttrs(style.ParFormat, basePar);
    }
}

// Settles the list numbers of all styles first and hands them to the paragraphs afterwards; the
// second loop relies on each style's list being either a live handle or kNoAutoList.
void FixUpStyleLists(TDocReadContext& context) {
    TDoc& doc = *context.Doc;
    if (!doc.Styles)
        return;
    TStyleList& styles = *doc.Styles;
    // Only with a list table do these formats' style numbers need translating through
    // SourceListIndexes; otherwise the number is taken as a list handle.
    const bool aliases = (doc.DocFormat == kFormatRtf || doc.DocFormat == kFormatEncrypted) && context.HasListTable;
    for (int32_t i = styles.Count() - 1; i >= 0; --i) {
        TStyle& style = styles[i];
        style.CharFormat[kCharLanguage] = kUndefinedAttr;
        // Outline levels count from 0, so the heading with built-in id 1 gets level 0.
        if (style.IsHeading())
            style.ParFormat[kParOutlineLevel] = style.BuiltInId - 1;
        int32_t& list = style.ParFormat[kParList];
        if (!Defined(list)) {
            list = kNoAutoList;
        } else if (aliases) {
            // The file names a list override; the document's list that
            // stands for that override takes its place.
            const int32_t alias = list;
            // Stays this way when no list of the document stands for the override.
            list = kNoAutoList;
            // Searched from the end, so if several lists stand for the same override the one with
            // the highest handle wins.
            for (TAutoListHandle h = doc.Lists.End() - 1; h >= 1; --h) {
                const TAutoList* candidate = doc.Lists.Get(h);
                if (candidate && std::find(candidate->SourceListIndexes.begin(), candidate->SourceListIndexes.end(),
                                           alias) != candidate->SourceListIndexes.end()) {
                    list = h;
                    break;
                }
            }
        }
        // A number that names no list of the document (a list override of
        // a file without a list table) would leave the style pointing at
        // nothing, and a save would drop its numbering anyway.
        if (list != kNoAutoList && !doc.Lists.Get(list))
            list = kNoAutoList;
        // Checked only for a style that has a list, since the level is later used to pick one of
        // the list's levels. Without a list the value is left as it was.
        int32_t& level = style.ParFormat[kParListLevel];
        if (list != kNoAutoList && (level < 0 || level > kListLevelCount - 1))
            level = 0;
    }
    for (auto& par : doc.Paragraphs) {
        const int32_t index = par->Format[kParStyle];
        if (!styles.ValidIndex(index))
            continue;
        const TStyle& style = styles[index];
        // A paragraph that names a list of its own keeps it: its level is
        // often deeper than the style's.
        const int32_t own = par->Format[kParList];
        if (style.ParFormat[kParList] != kNoAutoList && (!Defined(own) || own == kNoAutoList)) {
            // List and level are copied as a pair, because the paragraph's old level belonged to
            // no list.
            par->Format[kParList] = style.ParFormat[kParList];
            par->Format[kParListLevel] = style.ParFormat[kParListLevel];
        }
        // Unlike the list, the outline level is overwritten even when the paragraph had one of its
        // own, so it follows its heading style.
        if (style.IsHeading())
            par->Format[kParOutlineLevel] = style.ParFormat[kParOutlineLevel];
    }
}

// --- Lists -------------------------------------------------------------------

namespace {

// The result can be used as an index into Levels: an undefined level counts as 0, and one outside
// the range moves to the nearest end.
int32_t LevelOf(const TParFormat& format) {
    const int32_t level = format[kParListLevel];
    return Defined(level) ? std::clamp(level, 0, kListLevelCount - 1) : 0;
}

// Levels are built in ascending order because a level that includes the previous one starts with
// that level's finished text.
void BuildNumberedLevelTexts(TAutoList& list, const std::array<bool, kListLevelCount>& includesPrevious) {
    for (int32_t l = 0; l < list.LevelCount(); ++l) {
        if (!list.IsNumberedLevel(l))
            continue;
        TListLevel& level = list.Levels[static_cast<size_t>(l)];
        const std::u16string& before = level.TextBefore;
        std::u16string after = level.TextAfter;
        // A number with nothing around it gets a full stop, so a plain level 0 shows as "1." and
        // not as a bare "1".
        if (before.empty() && after.empty() && level.NumberFormat != kFormatNone)
            after.push_back(u'.');
        std::u16string text;
        if (l > 0 && includesPrevious[static_cast<size_t>(l)])
            text = list.Levels[static_cast<size_t>(l - 1)].LevelText;
        text += before;
        // The number's place is held by a character whose code is the level index. Level 0 becomes
        // {0}"." and a level 1 that includes it becomes {0}"."{1}".", which shows as "1.1.".
        text += static_cast<char16_t>(l);
        text += after;
        level.LevelText = text;
    }
}

} // namespace

// For files without a list table, where one visible list may be spread over several list records.
// The first pass walks the paragraphs and joins neighbouring lists, the second completes the level
// texts and folds equal single-level lists together, and then paragraphs and styles are pointed at
// the lists that remain.
void FixUpImportedLists(TDocReadContext& context) {
    TDoc& doc = *context.Doc;
    const TAutoListHandle end = doc.Lists.End();
    if (end <= 1)
        return;
    std::map<TAutoListHandle, TAutoListHandle> mergedInto;
    std::map<TAutoListHandle, bool> multiLevel;
    // Provisional: lists found to use a deeper level are set back to multi-level in the second
    // pass.
    for (TAutoListHandle h = 1; h < end; ++h)
        if (TAutoList* list = doc.Lists.Get(h))
            list->SingleLevel = 1;

    for (int story = 0; story < kStoryCount; ++story) {
        // The open list starts anew for each story, so a list in a footnote does not join one in
        // the body.
        TAutoListHandle current = kNoAutoList;
        const int32_t first = doc.StoryFirstParagraph(story);
        const int32_t last = doc.StoryLastParagraph(story);
        for (int32_t p = first; p <= last && p < doc.ParCount(); ++p) {
            const TParFormat& format = doc.Par(p).Format;
            const TAutoListHandle handle = Defined(format[kParList]) ? format[kParList] : kNoAutoList;
            TAutoList* own = handle != kNoAutoList ? doc.Lists.Get(handle) : nullptr;
            if (!own) {
                // A paragraph without a list closes the open one; the next numbered paragraph
                // starts a new group.
                current = kNoAutoList;
                continue;
            }
            const int32_t level = LevelOf(format);
            const TListLevel& record = own->Levels[static_cast<size_t>(level)];
            const bool numbered = record.NumberFormat < kFormatBullet;
            // A bullet on level 0 neither joins the open list nor closes it, so numbering can go
            // on across it. Lists that are open or already merged need nothing more.
            if (!(level > 0 || numbered) || handle == current || mergedInto.count(handle))
                continue;
            if (current != kNoAutoList) {
                // The joined list contributes only the level it is used at. If paragraphs name
                // list 3 on level 0, list 4 on level 1 and list 3 again, then level 1 of list 4 is
                // copied into list 3 and list 4 is merged into it.
                doc.Lists.Get(current)->Levels[static_cast<size_t>(level)] = record;
                mergedInto[handle] = current;
            } else {
                current = handle;
            }
            if (level > 0)
                multiLevel[current] = true;
        }
    }

    for (TAutoListHandle h = 1; h < end; ++h) {
        TAutoList* list = doc.Lists.Get(h);
        if (!list || mergedInto.count(h))
            continue;
        // Noted before the filling below, which replaces whole level records and with them their
        // IncludesPrevious.
        std::array<bool, kListLevelCount> includesPrevious{};
        for (int32_t l = 0; l < kListLevelCount; ++l)
            includesPrevious[static_cast<size_t>(l)] = list->Levels[static_cast<size_t>(l)].IncludesPrevious != 0;
        if (multiLevel[h]) {
            list->SingleLevel = 0;
            for (int32_t l = 1; l < kListLevelCount; ++l) {
                TListLevel& level = list->Levels[static_cast<size_t>(l)];
                if (!level.LevelText.empty())
                    continue;
                // Going upwards, each empty level copies the one before it, which may itself just
                // have been filled, so a row of empty levels ends up evenly indented.
                level = list->Levels[static_cast<size_t>(l - 1)];
                // An undefined indent must stay undefined; adding the step would turn the marker
                // value into what looks like a real indent.
                if (Defined(level.LevelParFormat[kParLeftIndent]))
                    level.LevelParFormat[kParLeftIndent] += kFilledLevelIndentStep;
                includesPrevious[static_cast<size_t>(l)] = true;
            }
        }
        BuildNumberedLevelTexts(*list, includesPrevious);
        if (list->IsSingleLevel() && list->Levels[0].NumberFormat > kFormatLeadingZero) {
            // Only lists with lower handles are compared: their level texts are already built, so
            // both sides are complete.
            for (TAutoListHandle e = 1; e < h; ++e) {
                const TAutoList* earlier = doc.Lists.Get(e);
                if (earlier && !mergedInto.count(e) &&
                    AutoListsEqual(*earlier, *list, TStartNumbers::Compare, &doc)) {
                    mergedInto[h] = e;
                    break;
                }
            }
        }
    }
    if (mergedInto.empty())
        return;

    // Merges point at lists that stay, so one look-up ends each chain.
    auto target = [&](int32_t handle) {
        const auto it = mergedInto.find(handle);
        return it == mergedInto.end() ? handle : it->second;
    };
    // Undefined list slots are left out, so that an inherited setting is not replaced by a number.
    for (auto& par : doc.Paragraphs)
        if (Defined(par->Format[kParList]))
            par->Format[kParList] = target(par->Format[kParList]);
    // Styles too, so that none keeps the handle of a list that is gone.
    if (doc.Styles)
        for (int32_t i = 0; i < doc.Styles->Count(); ++i) {
            int32_t& list = (*doc.Styles)[i].ParFormat[kParList];
            if (Defined(list))
                list = target(list);
        }
    // The lists go last, after paragraphs and styles have been pointed elsewhere.
    for (const auto& [merged, into] : mergedInto)
        doc.Lists.Remove(merged);
}

// Runs after FixUpImportedLists, which has to tell an undefined indent from a real 0; from here on
// the first-line and left indents are defined on each level.
void FixUpListLevels(TDocReadContext& context) {
    TDoc& doc = *context.Doc;
    for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h) {
        TAutoList* list = doc.Lists.Get(h);
        if (!list)
            continue;
        for (int32_t l = 0; l < kListLevelCount; ++l) {
            TListLevel& level = list->Levels[static_cast<size_t>(l)];
            for (int slot : {kParFirstIndent, kParLeftIndent})
                if (!Defined(level.LevelParFormat[slot]))
                    level.LevelParFormat[slot] = 0;
            // Only codes up to 0xFF are moved. A bullet already in the upper range is left alone,
            // so running this twice changes nothing more.
            if (!list->IsBulletLevel(l) || level.LevelText.empty() || level.LevelText[0] > 0xFF)
                continue;
            const int32_t font = level.MarkerFormat[kCharFont];
            // Without a font manager, or with a font number outside its registry, the character
            // set is unknown and the bullet keeps its code.
            if (!FontManagerExists() || font < 0 || font >= static_cast<int32_t>(FontManager().Registry().size()))
                continue;
            // Symbol fonts have their glyphs in the private range from 0xF000: a bullet stored as
            // 0xB7 becomes 0xF0B7.
            if (FontManager().Entry(font).Charset == kSymbolCharset)
                level.LevelText[0] = static_cast<char16_t>(0xF000 + level.LevelText[0]);
        }
    }
}

// --- Linked pictures ---------------------------------------------------------

namespace {

// Goes by the leading bytes and not by a file name or a declared type. Data too short for a
// signature has no kind.
std::optional<uint8_t> PictureKindOf(const std::vector<uint8_t>& bytes) {
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin()))
        return kImagePng;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return kImageJpeg;
    return std::nullopt;
}

// What the document's memory budget leaves for its pictures; no bound for a
// document that was not read from a file or memory block.
int64_t PictureRoom(const TDoc& doc) {
    if (doc.MemoryBudget <= 0)
        return std::numeric_limits<int64_t>::max();
    // Can be negative when more is in use than the budget allows, so callers clamp it before using
    // it as a size.
    return doc.MemoryBudget - doc.ReadingMemory - PictureMemory().DocumentTotal(doc);
}

// The picture readers refuse pictures of more pixels while it lives.
class TPixelLimitScope {
public:
    explicit TPixelLimitScope(int64_t pixels) : m_saved(MaxPicturePixels()) {
        // The limit is shared by all picture readers. Taking the smaller value means a nested
        // scope can tighten it but not loosen it.
        SetMaxPicturePixels(std::min(m_saved, pixels));
    }
    ~TPixelLimitScope() { SetMaxPicturePixels(m_saved); }
    TPixelLimitScope(const TPixelLimitScope&) = delete;
    TPixelLimitScope& operator=(const TPixelLimitScope&) = delete;

private:
    int64_t m_saved;
};

// Bytes of another bitmap format (GIF, TIFF, BMP ...) as the PNG data the
// picture readers make of them; none for what they refuse or keep as a metafile.
std::optional<std::vector<uint8_t>> ConvertedToPng(TDoc& doc, const std::vector<uint8_t>& bytes) {
    // Such a picture is decoded whole to become PNG data: its pixels, a copy
    // and their PNG coding, about twelve bytes a pixel, must fit in what the
    // document's budget leaves, however small the file that packs them.
    constexpr int64_t kBytesPerPixel = 12;
    // With 120,000,000 bytes left, pictures of up to 10,000,000 pixels are read. The lower bound
    // of 1 keeps the limit positive when nothing is left.
    const TPixelLimitScope limit(std::max<int64_t>(1, PictureRoom(doc) / kBytesPerPixel));
    // Used only for decoding and not added to the document's objects. It has to live until its
    // data file has been read back below.
    TDocPicture scratch(doc);
    if (!DecodePictureBytes(doc, scratch, bytes, std::string(), kPictureDetect, kLoadSilent | kLoadKeepReleased) ||
        !scratch.Picture || scratch.Picture->Kind != kImagePng || scratch.Picture->DataFileName().empty())
        return std::nullopt;
    TMemory data;
    data.LoadFromFile(scratch.Picture->DataFileName());
    return std::vector<uint8_t>(data.Data(), data.Data() + data.Size());
}

// The picture data as the object's new image, through the picture readers;
// null when they refuse it.
std::unique_ptr<TDocObjectImage> DecodePicture(TDocObject& object, const std::vector<uint8_t>& bytes, int32_t& width,
                                               int32_t& height) {
    // Anything but PNG or JPEG is converted first and then passed through this function again.
    // That happens at most once, because the call is made only with bytes whose kind is
    // recognised.
    if (!PictureKindOf(bytes)) {
        std::optional<std::vector<uint8_t>> png;
        // An exception during conversion counts as a refusal: png stays empty and null is
        // returned.
        try {
            png = ConvertedToPng(object.Document, bytes);
        } catch (const std::exception&) {
        }
        return png && PictureKindOf(*png) ? DecodePicture(object, *png, width, height) : nullptr;
    }
    const std::optional<uint8_t> kind = PictureKindOf(bytes);
    try {
        auto image = std::make_unique<TDocObjectImage>(object);
        image->Kind = *kind;
        image->StoreData(bytes.data(), bytes.size());
        // A large picture is taken at its header's word and decoded when
        // drawn, at the size it is shown; a small one is decoded to check it.
        int32_t w = 0, h = 0;
        if (!image->NaturalPixelSize(w, h) || w <= 0 || h <= 0)
            return nullptr;
        // The size handed back is the natural one in twips, and it is set only once both pixel
        // dimensions are known to be positive.
        width = object.Document.PixelsToTwips(w);
        height = object.Document.PixelsToTwips(h);
        image->SetReleased(true);
        return image;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Element index of the field's first character, and its paragraph; false
// when the field's start item is not found.
struct TFieldStart {
    // Remains -1 when the start item was not found, which callers check before using the rest.
    int32_t Par = -1;
    int32_t StartItemOffset = -1;
    std::optional<TStreamElement> FirstChar; // before the field's end
};

// The offsets describe the stream as it is now, so the result must be used before anything edits
// that paragraph.
TFieldStart FindFieldStart(TDoc& doc, TObjectHandle field) {
    TFieldStart result;
    TFragment range;
    if (!MarkRange(doc, field, range) || range.Start.Par < 0 || range.Start.Par >= doc.ParCount())
        return result;
    const TPar& par = doc.Par(range.Start.Par);
    const std::vector<TStreamElement> elements = Elements(par.Stream);
    for (size_t i = 0; i < elements.size(); ++i) {
        if (!IsItem(elements[i], kItemRangeStart, field))
            continue;
        result.Par = range.Start.Par;
        result.StartItemOffset = elements[i].Offset;
        for (size_t j = i + 1; j < elements.size(); ++j) {
            const TStreamElement& e = elements[j];
            if (IsItem(e, kItemRangeEnd, field))
                break;
            // Items without width, such as style changes, are passed over; the first thing that
            // takes up a character is what a picture would replace.
            if (!e.IsItem || IsCharacterKind(e.Kind)) {
                result.FirstChar = e;
                break;
            }
        }
        break;
    }
    return result;
}

// Puts a new picture where the field's result starts: in place of its first
// character, or behind the start item when the result is empty.
void PlacePicture(TDoc& doc, const TFieldStart& start, TObjectHandle picture) {
    TPar& par = doc.Par(start.Par);
    // For an empty result the picture goes directly behind the start item and thus inside the
    // field.
    int32_t at = start.StartItemOffset + kItemSize;
    if (start.FirstChar) {
        at = start.FirstChar->Offset;
        // A text element can hold a whole run, but only its first character is removed: "abc"
        // becomes the picture followed by "bc".
        par.Stream.Delete(at, start.FirstChar->IsItem ? kItemSize : 1);
    }
    InsertObjectRecord(par.Stream, at, kItemPicture, static_cast<uint32_t>(picture));
    par.StreamChanged();
    doc.MarkParagraphDirty(start.Par);
    MarkMarksIndexDirty(doc);
}

// Compares whole path components, so "/docs/ab/x.png" is not inside "/docs/a" as a plain prefix
// test would say. Both paths must be canonical already, since ".." and links are not resolved
// here.
bool IsInsideFolder(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty() && std::next(d) == folder.end())
            break; // the trailing separator
        if (f == file.end() || *f != *d)
            return false;
    }
    return true;
}

// Decodes in a single pass, so "%2520" becomes "%20" and not a space. A "%" without two hex digits
// behind it is copied as it stands.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The scheme of an address in lower case: "" for a path, one letter for a
// drive letter, else whatever stands before the first ":" when it has the
// form of a scheme (so that "javascript:" is one, known or not).
std::string SchemeOf(const std::string& address) {
    // "C:\pics\a.png" gives "c", while "pics/a:b.png" gives "" because a "/" cannot be part of a
    // scheme.
    const size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(address[0]))
        return {};
    for (size_t i = 1; i < colon; ++i) {
        const char c = address[i];
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return {};
    }
    return LowerAscii(address.substr(0, colon));
}

// One loader serves all the picture fields of a document, so the user's answer, the downloads and
// the growth of the budget carry over from field to field.
class TLinkedPictureLoader {
public:
    explicit TLinkedPictureLoader(TDocReadContext& context) : m_doc(context.Doc), m_sourceSize(context.SourceSize) {
        if (context.Options && context.Options->Source == kSourceFile && !context.Options->FileName.empty()) {
            std::error_code ec;
            // Made canonical here because ReadLocal compares it with canonical picture paths.
            const fs::path file = fs::weakly_canonical(fs::absolute(context.Options->FileName, ec), ec);
            if (!ec)
                m_folder = file.parent_path();
        }
    }

    // The picture's bytes; nothing when the address may not or cannot be
    // read.
    std::optional<std::vector<uint8_t>> Fetch(const std::string& address) {
        // Only addresses without a scheme, "file", "http" and "https" lead to a read. "c:/a.png"
        // has the scheme "c" and yields nothing.
        const std::string scheme = SchemeOf(address);
        if (scheme.empty() || scheme == "file")
            return ReadLocal(address, scheme == "file");
        if (scheme == "http" || scheme == "https")
            return Download(address);
        // Drive letters name nothing here; every other scheme is never
        // fetched.
        return std::nullopt;
    }

    // A picture the document links to is part of what was opened: its
    // document's budget grows as if the picture's bytes were in the file.
    void Adopt(size_t bytes) {
        // The budget is worked out anew from the source size plus the sum so far, not added to. A
        // document without a budget stays without one.
        m_adopted += static_cast<int64_t>(bytes);
        if (m_doc->MemoryBudget > 0)
            m_doc->MemoryBudget = DocumentMemoryBudget(m_sourceSize + m_adopted);
    }

private:
    std::optional<std::vector<uint8_t>> ReadLocal(const std::string& address, bool fileUrl) {
        std::string path;
        if (fileUrl) {
            TURLComponents parts;
            SplitUrl(address, parts);
            // A file address that names another machine is refused; only an empty host or
            // "localhost" means this one.
            if (!parts.Host.empty() && !EqualNoCase(parts.Host, "localhost"))
                return std::nullopt;
            path = "/" + PercentDecoded(parts.Path);
        } else {
            // Plain paths may use backslashes, which are turned into "/". They are not
            // percent-decoded, since a "%" can be part of a file name.
            path = address;
            std::replace(path.begin(), path.end(), '\\', '/');
        }
        fs::path file(path);
        if (file.is_relative()) {
            // A relative address needs the document's own folder.
            if (m_folder.empty())
                return std::nullopt;
            file = m_folder / file;
        }
        std::error_code ec;
        // Resolves ".." and symbolic links, so the folder test below judges where the file really
        // is and not how its address is written.
        file = fs::weakly_canonical(file, ec);
        if (ec || !fs::is_regular_file(file, ec))
            return std::nullopt;
        // The bytes are held while the picture is checked.
        const uintmax_t size = fs::file_size(file, ec);
        // Checked before anything is read. The clamp to 0 matters: a negative room cast to an
        // unsigned type would become a huge limit.
        if (ec || (m_doc && size > static_cast<uintmax_t>(std::max<int64_t>(0, PictureRoom(*m_doc)))))
            return std::nullopt;
        // A document without a known folder has no inside, so there each local picture counts as
        // outside.
        if (m_folder.empty() || !IsInsideFolder(file, m_folder)) {
            // Asked at most once per loader, and only for a file that exists and fits, so missing
            // pictures do not raise the question. The answer holds for all later ones.
            if (!m_askedOutside) {
                m_askedOutside = true;
                m_outsideAllowed =
                    ShowMessageBox("This document links to pictures outside its folder. Load them?", kMsgConfirm,
                                   kButtonsYesNo) == kResultYes;
            }
            if (!m_outsideAllowed)
                return std::nullopt;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::optional<std::vector<uint8_t>> Download(const std::string& address) {
        // Comes before the cache, so with the option off nothing is fetched and nothing is
        // remembered.
        if (!Options().LoadSave.DnldImgsFromWeb)
            return std::nullopt;
        // One address is fetched once per document, failed or not.
        const auto known = m_downloads.find(address);
        // A remembered failure is returned as well, so a dead address used by many fields costs
        // one attempt.
        if (known != m_downloads.end())
            return known->second;
        TURLComponents parts;
        SplitUrl(address, parts);
        std::optional<std::vector<uint8_t>> bytes;
        if (!parts.Host.empty())
            bytes = DownloadPicture(address, parts.Host, parts.Path);
        m_downloads.emplace(address, bytes);
        return bytes;
    }

    TDoc* m_doc;
    int64_t m_sourceSize;
    // Total bytes of the linked pictures fetched so far, including those that were then refused by
    // the decoder.
    int64_t m_adopted = 0;
    // Canonical folder of the document; empty when it did not come from a named file, and relative
    // addresses are then refused.
    fs::path m_folder;
    bool m_askedOutside = false;
    bool m_outsideAllowed = false;
    // Keyed by the full address; an empty value stands for a download that failed.
    std::map<std::string, std::optional<std::vector<uint8_t>>> m_downloads;
};

// Ends in one of two states: the picture is in the text and the field's marks are gone, or the
// field stays with its address for a later attempt.
void RetrieveIncludedPicture(TDoc& doc, TObjectHandle handle, TLinkedPictureLoader& loader, const std::string& base) {
    TField& field = *doc.Fields.Get(handle);
    const std::vector<std::string> arguments = SplitFieldArguments(field.Instruction);
    // Taken before the fetch; fetching and decoding do not edit the paragraph, so its offsets
    // still hold when the picture is placed.
    const TFieldStart start = FindFieldStart(doc, handle);
    if (start.Par < 0)
        return;
    TDocObject* object = nullptr;
    if (start.FirstChar && IsItem(*start.FirstChar, kItemPicture))
        object = doc.Objects.Get(static_cast<TObjectHandle>(start.FirstChar->Value));
    // The file already holds a real picture as the field's result, so nothing is fetched and only
    // the marks around it go.
    if (object && !IsBlankPicture(*object)) {
        RemovePictureFieldMarks(doc, handle);
        return;
    }
    // The address is the first argument that is neither empty nor a switch starting with a
    // backslash.
    const auto argument = std::find_if(arguments.begin(), arguments.end(),
                                       [](const std::string& a) { return !a.empty() && a[0] != '\\'; });
    if (argument == arguments.end())
        return;
    TURLComponents parts;
    std::string address;
    ResolveRelativeUrl(base, *argument, parts, address);
    // Written before the fetch, so a field that has to stay already holds the resolved address and
    // no longer depends on the base.
    field.Instruction = "INCLUDEPICTURE \"" + EscapeFieldArgument(address) + "\"";

    const std::optional<std::vector<uint8_t>> bytes = loader.Fetch(address);
    if (!bytes)
        return; // the field stays, so the link survives a save
    // Must come before decoding, because the room a conversion may use is worked out from the
    // budget this enlarges.
    loader.Adopt(bytes->size());
    if (object) {
        int32_t width = 0, height = 0;
        std::unique_ptr<TDocObjectImage> image = DecodePicture(*object, *bytes, width, height);
        if (!image)
            return;
        // The blank image is replaced only after decoding succeeded; on failure the object stays
        // as it was.
        object->Picture = std::move(image);
        object->Width = width;
        object->Height = height;
        // Width and height are now the natural size, so a scale left from the blank picture would
        // distort it.
        object->HorizontalScale = object->VerticalScale = 100;
    } else {
        // Added to the document's objects only once its image is decoded, so a refused picture
        // leaves no unused object behind.
        auto picture = std::make_unique<TDocPicture>(doc);
        int32_t width = 0, height = 0;
        std::unique_ptr<TDocObjectImage> image = DecodePicture(*picture, *bytes, width, height);
        if (!image)
            return;
        picture->Picture = std::move(image);
        picture->Width = width;
        picture->Height = height;
        PlacePicture(doc, start, doc.Objects.Add(std::move(picture)));
    }
    // The marks go last: PlacePicture works with offsets taken while they were still in the
    // stream.
    RemovePictureFieldMarks(doc, handle);
}

} // namespace

bool IsBlankPicture(TDocObject& picture) {
    if (!picture.Picture)
        return true;
    TDocObjectImage& image = *picture.Picture;
    // A picture this large is no stand-in for a missing one, and decoding it
    // whole to look would spend what opening must not.
    int32_t width = 0, height = 0;
    // Multiplied as 64 bits, since 65536 by 65536 would overflow 32.
    if (image.ReadPixelSize(width, height) && int64_t(width) * height > kMaxScaledBitmapPixels)
        return false;
    bool blank = true;
    try {
        image.SetReleased(false);
        const TBitmap* bitmap = image.LoadedBitmap();
        // Declared outside the branch because bitmap may point to it until the pixels have been
        // tested.
        TPNGImage rendering;
        if (!bitmap && image.Metafile()) {
            image.BuildPngData();
            if (!image.PngRendering().empty()) {
                TByteReader reader(image.PngRendering());
                rendering.LoadFromStream(reader);
                bitmap = &rendering;
            }
        }
        if (bitmap) {
            const int32_t h = bitmap->Height();
            for (int32_t y = 0; y < h && blank; ++y) {
                // The middle third is not looked at. With 90 rows, rows 30 to 60 are skipped, and
                // 0 to 29 and 61 to 89 must be white.
                if (y >= h / 3 && y <= 2 * h / 3)
                    continue;
                // One pixel that is not pure white settles it. The mask drops the highest byte, so
                // only the three colour bytes count.
                for (int32_t x = 0; x < bitmap->Width(); ++x)
                    if ((bitmap->PixelColor(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                        blank = false;
                        break;
                    }
            }
        }
    } catch (const std::exception&) {
        blank = true; // EAbort too: a damaged picture
    }
    // Looking at the pixels loaded the image; it is let go again only when the pictures together
    // exceed their memory limit.
    if (PictureMemory().OverLimit())
        image.SetReleased(true);
    return blank;
}

// Turns a field into plain content: its marks and record go, its result stays in the text.
void RemovePictureFieldMarks(TDoc& doc, TObjectHandle field) { RemoveMarkDirectly(doc, field); }

void RetrieveLinkedPictures(TDocReadContext& context) {
    TDoc& doc = *context.Doc;
    // The steps before this one may have removed marks, and FindFieldStart needs their current
    // ranges.
    RebuildMarksIndex(doc);
    TFlagScope scope(doc, kFlagNoSpellRestart);
    // The callback may be unset; an empty base then means that hyperlinks are left untouched.
    const std::string base = PostLoadServices().PasteSourceAddress ? PostLoadServices().PasteSourceAddress() : "";
    TLinkedPictureLoader loader(context);
    // Walks down from the end, so freeing the field at h does not disturb the handles still to
    // come.
    for (TObjectHandle h = doc.Fields.End() - 1; h >= 1; --h) {
        TField* field = doc.Fields.Get(h);
        if (!field || field->Kind != kFieldOrdinary)
            continue;
        if (field->Type == kFieldTypeIncludePicture) {
            RetrieveIncludedPicture(doc, h, loader, base);
        } else if (field->Type == kFieldTypeHyperlink && !base.empty()) {
            // Hyperlinks are not fetched. Their address is only resolved against the source of a
            // paste, so that a relative link still leads to the same place; location and tip are
            // kept.
            std::string address, location, tip, resolved;
            ParseHyperlinkField(field->Instruction, address, location, tip);
            TURLComponents parts;
            ResolveRelativeUrl(base, address, parts, resolved);
            field->Instruction = BuildHyperlinkField(resolved, location, tip);
        }
    }
}

// --- Note references ---------------------------------------------------------

namespace {

struct TNoteStyle {
    bool Found = false;
    // The number that character style items in the streams use for this style; meaningful only
    // when Found is set.
    int32_t Id = 0;
};

TNoteStyle FindNoteStyle(TDocReadContext& context, const std::string& name, TCharFormat& format) {
    TNoteStyle result;
    // Without the reader's styles the number used in the streams cannot be matched to a name.
    if (!context.ReaderStyles)
        return result;
    const TStyleList& styles = *context.ReaderStyles;
    const int32_t fmt = context.Doc->DocFormat;
    const bool keepsNumbers = fmt == kFormatRtf || fmt == kFormatWordDoc || fmt == kFormatEncrypted;
    for (int32_t i = 0; i < styles.Count(); ++i) {
        const TStyle& style = styles[i];
        if (!EqualNoCase(style.KeyName, name) && !EqualNoCase(style.DisplayName, name))
            continue;
        result.Found = true;
        // In these formats the stream items carry the style's own number from the file; in the
        // others they carry its index in the list.
        result.Id = keepsNumbers ? style.CharStyleNumber : i;
        // The caller's format is touched only on a match, so it keeps its previous value when the
        // style is missing.
        format = style.CharFormat;
        return result;
    }
    return result;
}

// Wraps the note's own mark, or the superscript run of a note with a custom
// mark, in the reference style. Returns whether it changed the paragraph.
bool StyleNoteOwnMark(TDoc& doc, TPar& par, int32_t styleId) {
    const std::vector<TStreamElement> elements = Elements(par.Stream);
    for (const TStreamElement& e : elements) {
        if (IsItem(e, kItemSpecialChar, kCodeNoteMark)) {
            // The end item goes in first, since inserting the start item first would move the mark
            // away from e.Offset. The result is style, mark, style end.
            InsertObjectRecord(par.Stream, e.Offset + kItemSize, kCharStyle, static_cast<uint32_t>(kCharStyleEnd));
            InsertObjectRecord(par.Stream, e.Offset, kCharStyle, static_cast<uint32_t>(styleId));
            return true;
        }
    }
    // No automatic mark was found, so the note has a custom one: take the first superscript run,
    // provided a note starts before that run ends.
    int32_t noteStart = -1, runStart = -1, runEnd = -1;
    for (const TStreamElement& e : elements) {
        if (noteStart < 0 && IsItem(e, kItemRangeStart) && FieldKindOf(doc, e.Value) == kFieldNote)
            noteStart = e.Offset;
        if (IsItem(e, kCharScript)) {
            if (runStart < 0 && e.Value == 1)
                runStart = e.Offset;
            else if (runStart >= 0 && e.Value != 1) {
                runEnd = e.Offset;
                break;
            }
        }
    }
    if (runStart < 0 || noteStart < 0)
        return false;
    // No later script change closes the run, so it reaches to the end of the paragraph.
    if (runEnd < 0)
        runEnd = par.Stream.Size();
    if (noteStart >= runEnd)
        return false;
    InsertObjectRecord(par.Stream, runEnd, kCharStyle, static_cast<uint32_t>(kCharStyleEnd));
    InsertObjectRecord(par.Stream, runStart, kCharStyle, static_cast<uint32_t>(styleId));
    return true;
}

// Kind and Value matter only for an insertion; a deletion removes the one item standing at Offset.
struct TEdit {
    int32_t Offset;
    bool Insert;
    uint8_t Kind;
    uint32_t Value;
};

void ApplyEdits(TMemory& stream, std::vector<TEdit> edits) {
    // From the back, so that each offset still means what it meant. At one
    // offset an insertion lands before a deletion's item.
    std::stable_sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) {
        if (a.Offset != b.Offset)
            return a.Offset > b.Offset;
        // Deletions run first at a shared offset, so the inserted item ends up exactly where the
        // deleted one was and is not itself deleted.
        return !a.Insert && b.Insert;
    });
    for (const TEdit& edit : edits) {
        if (edit.Insert)
            InsertObjectRecord(stream, edit.Offset, edit.Kind, edit.Value);
        else
            stream.Delete(edit.Offset, kItemSize);
    }
}

// Turns an element index into a character offset, the unit in which fields store their positions:
// a style item, "abc" and a picture count as 4.
int32_t CharsBefore(const std::vector<TStreamElement>& elements, size_t index) {
    int32_t count = 0;
    for (size_t i = 0; i < index; ++i)
        count += elements[i].IsItem ? (IsCharacterKind(elements[i].Kind) ? 1 : 0) : elements[i].Length;
    return count;
}

// Gives each run of a reference style in the paragraph a note field: the
// note reference that starts at it, or a new mark field. Returns whether it
// changed the paragraph.
bool MarkReferenceRuns(TDoc& doc, int32_t p, const std::vector<int32_t>& styleIds) {
    TPar& par = doc.Par(p);
    bool changed = false;
    // Byte offset from which the next pass searches; it moves past each handled run so that none
    // is taken twice.
    int32_t resume = 0;
    // Each pass handles one run and puts an end item behind it, so the
    // passes are bounded by the runs of the paragraph.
    for (;;) {
        // Read again on each pass, because the previous pass's edits have shifted the offsets.
        const std::vector<TStreamElement> elements = Elements(par.Stream);
        size_t i = 0;
        for (; i < elements.size(); ++i) {
            const TStreamElement& e = elements[i];
            if (e.Offset >= resume && IsItem(e, kCharStyle) &&
                std::find(styleIds.begin(), styleIds.end(), static_cast<int32_t>(e.Value)) != styleIds.end())
                break;
        }
        if (i == elements.size())
            return changed;
        const uint32_t style = elements[i].Value;

        // The reference may start among the items before the run or among
        // those between the style item and the run's first character.
        std::optional<size_t> kept;
        // Scans back over the widthless items without stopping at the first hit, so among several
        // references the one farthest from the run is kept.
        for (size_t j = i; j-- > 0 && elements[j].IsItem && IsZeroWidthKind(elements[j].Kind);)
            if (IsItem(elements[j], kItemRangeStart) && FieldKindOf(doc, elements[j].Value) == kFieldNoteReference)
                kept = j;
        for (size_t j = i + 1; !kept && j < elements.size() && elements[j].IsItem && IsZeroWidthKind(elements[j].Kind);
             ++j)
            if (IsItem(elements[j], kItemRangeStart) && FieldKindOf(doc, elements[j].Value) == kFieldNoteReference)
                kept = j;
        // The run ends at a character style of another style, a mark item or
        // the paragraph mark; the kept reference's own items do not end it.
        const auto findEnd = [&](uint32_t keptField, bool& hasChars) {
            hasChars = false;
            for (size_t k = i + 1; k < elements.size(); ++k) {
                const TStreamElement& e = elements[k];
                if (keptField && (IsItem(e, kItemRangeStart, keptField) || IsItem(e, kItemRangeEnd, keptField)))
                    continue;
                if ((IsItem(e, kCharStyle) && e.Value != style) || IsItem(e, kItemRangeStart) ||
                    IsItem(e, kItemRangeEnd) || IsItem(e, kItemSpecialChar, kCodeParEnd))
                    return k;
                hasChars = hasChars || !e.IsItem || IsCharacterKind(e.Kind);
            }
            return elements.size();
        };
        bool hasChars = false;
        // Field handles start at 1, so 0 can stand for "no reference" here and in keptField.
        size_t endIndex = findEnd(kept ? elements[*kept].Value : 0, hasChars);
        // A reference with a custom mark starts behind its text: the run's
        // text is its mark.
        if (!kept && endIndex < elements.size() && IsItem(elements[endIndex], kItemRangeStart) &&
            FieldKindOf(doc, elements[endIndex].Value) == kFieldNoteReference &&
            !FieldOf(doc, elements[endIndex].Value)->Automatic) {
            kept = endIndex;
            // Measured again now that the reference is known: its own items no longer end the run,
            // which may therefore reach further.
            endIndex = findEnd(elements[*kept].Value, hasChars);
        }
        const uint32_t keptField = kept ? elements[*kept].Value : 0;
        const int32_t endOffset = endIndex < elements.size() ? elements[endIndex].Offset : par.Stream.Size();
        if (!hasChars && !kept) {
            // A style item with no characters and no reference marks nothing; stepping past it
            // keeps the loop moving.
            resume = elements[i].Offset + kItemSize;
            continue;
        }

        std::vector<TEdit> edits;
        uint32_t field = keptField;
        if (kept) {
            // The reference's old end item is taken out and put back at the end of the run, so
            // that the field covers the whole styled text.
            for (const TStreamElement& e : elements)
                if (IsItem(e, kItemRangeEnd, keptField))
                    edits.push_back({e.Offset, false, 0, 0});
            const TField* reference = FieldOf(doc, keptField);
            if (reference && !reference->Automatic) {
                // A custom mark starts where its superscript starts.
                std::optional<size_t> superscript;
                // Looks back for the nearest script change and gives up at another mark's item, so
                // the reference cannot be stretched across a neighbouring field.
                for (size_t j = *kept; j-- > 0;) {
                    const TStreamElement& e = elements[j];
                    if (IsItem(e, kItemRangeStart) || IsItem(e, kItemRangeEnd))
                        break;
                    if (IsItem(e, kCharScript)) {
                        if (e.Value == 1)
                            superscript = j;
                        break;
                    }
                }
                if (superscript) {
                    // Deleting here and inserting at the superscript moves the start item forward
                    // to the beginning of the custom mark.
                    edits.push_back({elements[*kept].Offset, false, 0, 0});
                    edits.push_back({elements[*superscript].Offset, true, kItemRangeStart, keptField});
                }
            }
        } else {
            auto mark = std::make_unique<TField>();
            mark->Kind = kFieldNoteMark;
            mark->StartPar = mark->EndPar = p;
            // Counted before the edits. The start and end items to be inserted have no width, so
            // these character offsets stay right afterwards.
            mark->StartOffset = CharsBefore(elements, i);
            mark->EndOffset = CharsBefore(elements, endIndex);
            field = static_cast<uint32_t>(doc.Fields.Add(std::move(mark)));
            edits.push_back({elements[i].Offset, true, kItemRangeStart, field});
            doc.SetFlag(kFlagFieldsStale, true);
        }
        edits.push_back({endOffset, true, kItemRangeEnd, field});
        ApplyEdits(par.Stream, edits);
        changed = true;
        // Found by its field, since the edits moved everything. If it were missing, resuming at
        // the stream's end would let the next pass finish the loop.
        const int32_t at = FindItem(par.Stream, kItemRangeEnd, field);
        resume = at < 0 ? par.Stream.Size() : at + kItemSize;
    }
}

} // namespace

// Works in two passes whose order matters: the first puts the reference style around the marks
// inside the notes, and the second then finds those runs along with the references in the text and
// gives them fields.
void ApplyNoteReferenceStyles(TDocReadContext& context) {
    TDoc& doc = *context.Doc;
    // These calls also store the styles' character formats in the document, which happens even
    // when it has no notes and nothing else is done.
    const TNoteStyle footnote = FindNoteStyle(context, "Footnote Reference", doc.FootnoteRefFormat);
    const TNoteStyle endnote = FindNoteStyle(context, "Endnote Reference", doc.EndnoteRefFormat);
    bool hasNotes = false;
    for (TObjectHandle h = 1; h < doc.Fields.End() && !hasNotes; ++h)
        hasNotes = FieldKindOf(doc, h) == kFieldNote;
    if ((!footnote.Found && !endnote.Found) || !hasNotes)
        return;

    // Both passes insert items but no paragraphs, so the paragraph numbers stay valid throughout.
    std::vector<char> changed(static_cast<size_t>(doc.ParCount()), 0);
    const std::pair<int, TNoteStyle> stories[] = {{kStoryFootnotes, footnote}, {kStoryEndnotes, endnote}};
    for (const auto& [story, style] : stories) {
        if (!style.Found || doc.StoryCounts[static_cast<size_t>(story)] == 0)
            continue;
        for (int32_t p = doc.StoryFirstParagraph(story); p <= doc.StoryLastParagraph(story); ++p)
            if (StyleNoteOwnMark(doc, doc.Par(p), style.Id))
                changed[static_cast<size_t>(p)] = 1;
    }
    std::vector<int32_t> styleIds;
    if (footnote.Found)
        styleIds.push_back(footnote.Id);
    if (endnote.Found)
        styleIds.push_back(endnote.Id);
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        if (MarkReferenceRuns(doc, p, styleIds))
            changed[static_cast<size_t>(p)] = 1;
    bool any = false;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        if (!changed[static_cast<size_t>(p)])
            continue;
        // Reported once per paragraph after both passes, not after each edit.
        doc.Par(p).StreamChanged();
        doc.MarkParagraphDirty(p);
        any = true;
    }
    if (any)
        MarkMarksIndexDirty(doc);
}

// --- The series ----------------------------------------------------------------

TPostLoadServices& PostLoadServices() {
    // One shared instance, created on first use, through which other parts hand in callbacks such
    // as the address of a paste's source.
    static TPostLoadServices services;
    return services;
}

void RunPostLoadFixUps(TDocReadContext& context) {
    TDoc& doc = *context.Doc;
    // Comes before the lists are merged, so that level records copied from one list to another
    // already carry their picture bullets.
    RestorePictureBullets(context);
    if (doc.DocFormat == kFormatWordDoc)
        RestoreCursorPosFromBookmark(context);
    if (doc.Styles && StyleManager()) {
        // A file without a style sheet leaves the list empty while every
        // paragraph names style 0: it gets "Normal" there.
        if (doc.Styles->Count() == 0)
            StyleManager()->EnsureNormalStyle(*doc.Styles);
        // Binding precedes FixUpStyleLists, which uses the built-in ids of heading styles to set
        // outline levels.
        StyleManager()->BindBuiltInStyles(*doc.Styles);
    }
    // Must precede FixUpStyleLists: reducing afterwards could clear an outline level just set
    // there because the base style has the same one.
    if (!context.KeepStyleFormats)
        ReduceStylesToDifferences(context);
    FixUpStyleLists(context);
    const int32_t format = doc.DocFormat;
    // Only files without a list table need their lists pieced together; with one, FixUpStyleLists
    // has already translated the style's list numbers.
    if ((format == kFormatRtf || format == kFormatWordDoc || format == kFormatEncrypted) && !context.HasListTable &&
        doc.Lists.End() > 1)
        FixUpImportedLists(context);
    FixUpListLevels(context);
    RetrieveLinkedPictures(context);
    ApplyNoteReferenceStyles(context);
}

