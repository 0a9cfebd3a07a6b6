#include "editing/ListNumbers.h"

#include "foundation/base/Seams.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "editing/EditOperations.h"
#include "editing/ListCommands.h"
#include "editing/ObjectMemory.h"
#include "editing/OperationEntry.h"
#include "editing/Primitives.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int32_t kWholeParagraph = INT32_MIN;
// Wide enough that a label is always one line.
constexpr int32_t kLabelWidth = 100000;

// What later items of a list need of the items counted before them: for
// each level, where its last item stood (-1 for none) and its number. The
// numbers follow from these as a walk back over all earlier items would
// give them, in constant time per item.
struct TCountedItems {
    TCountedItems() { LastIndex.fill(-1); }

    std::array<int32_t, kListLevelCount> LastIndex{};
    std::array<int32_t, kListLevelCount> LastNumber{};
    int32_t Count = 0;

    // The most recent item of a level in [from, to); -1 for none.
    int32_t LastOfLevels(int32_t from, int32_t to) const {
        int32_t last = -1;
        for (int32_t l = std::max(0, from); l < std::min(to, kListLevelCount); ++l)
            last = std::max(last, LastIndex[static_cast<size_t>(l)]);
        return last;
    }
    void Add(int32_t level, int32_t number) {
        LastIndex[static_cast<size_t>(level)] = Count++;
        LastNumber[static_cast<size_t>(level)] = number;
    }
};

// The types whose numbers legal numbering shows in decimal: every number
// type but the one that is decimal already (with its leading zero).
bool ShownInDecimalWhenLegal(int32_t type) {
    return type != kFormatLeadingZero && type != kFormatNone && !IsBulletFormat(type);
}

int32_t TypeShown(int32_t type, bool legal) {
    return legal && ShownInDecimalWhenLegal(type) ? kFormatArabic : type;
}

std::u16string NumberText(int32_t number, int32_t type, int32_t language) {
    return platform::CodePageToUtf16(1252, ListNumberText(number, type, language));
}

// The number of an item at its own level: one more than the last item of
// that level since the last item of a higher level (unless the level goes
// on after higher levels). An item below deeper ones alone counts as the
// second: the deeper items stood for the first.
int32_t NumberAtOwnLevel(const TAutoList& list, const TCountedItems& counted, int32_t level) {
    const TListLevel& own = list.Levels[static_cast<size_t>(level)];
    const int32_t higher = own.NoRestart == 0 ? counted.LastOfLevels(0, level) : -1;
    const int32_t same = counted.LastIndex[static_cast<size_t>(level)];
    if (same > higher)
        return counted.LastNumber[static_cast<size_t>(level)] + 1;
    const bool deeper = counted.LastOfLevels(level + 1, kListLevelCount) > higher;
    return deeper ? own.StartNumber + 1 : own.StartNumber;
}

// The current number of another level, as an item shows it in its text.
int32_t NumberOfLevel(const TAutoList& list, const TCountedItems& counted, int32_t level) {
    const TListLevel& other = list.Levels[static_cast<size_t>(level)];
    const int32_t higher = other.NoRestart == 0 ? counted.LastOfLevels(0, level) : -1;
    const int32_t same = counted.LastIndex[static_cast<size_t>(level)];
    return same > higher ? counted.LastNumber[static_cast<size_t>(level)] : other.StartNumber;
}

// The character format in force at the paragraph's last character (its
// paragraph mark).
TCharFormat FormatAtEnd(const TPar& par) {
    TCharFormat format = ::DefaultCharFormat();
    TCharFormat atLast = format;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (e.IsItem && IsAttributeKind(e.Kind))
            format[e.Kind] = static_cast<int32_t>(e.Value);
        else if (!e.IsItem || IsCharacterKind(e.Kind))
            atLast = format;
    }
    return atLast;
}

void AppendItem(std::vector<uint8_t>& stream, uint8_t kind, uint32_t value) {
    const uint8_t item[kItemSize] = {0,
                                     kind,
                                     0,
                                     static_cast<uint8_t>(value),
                                     static_cast<uint8_t>(value >> 8),
                                     static_cast<uint8_t>(value >> 16),
                                     static_cast<uint8_t>(value >> 24),
                                     1};
    stream.insert(stream.end(), item, item + kItemSize);
}

// Attribute items for the slots of `to` that differ from `current`, which
// then follows them.
void AppendFormatChange(std::vector<uint8_t>& stream, TCharFormat& current, const TCharFormat& to,
                        int skippedSlot = -1) {
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
        if (slot == skippedSlot || current[slot] == to[slot])
            continue;
        AppendItem(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(to[slot]));
        current[slot] = to[slot];
    }
}

// The label's content stream: the text in the level's marker format, then
// the follow character in the paragraph's own format.
std::vector<uint8_t> LabelStream(const TCharFormat& own, const TAutoList& list, int32_t level,
                                 const std::u16string& text, bool picture) {
    const TListLevel& l = list.Levels[static_cast<size_t>(level)];
    std::vector<uint8_t> stream;
    if (text.empty() && !picture && l.Follow == kFollowNothing)
        return stream;
    stream.reserve(kItemSize * (2 * kCharSlotCount + text.size() + 2));
    TCharFormat label = own;
    label[kCharUnderline] = kUnderlineNone;
    // A bullet is a symbol: the emphasis of the text does not suit it.
    if (list.IsBulletLevel(level))
        for (int slot : {kCharBold, kCharItalic, kCharStrikeout, kCharDoubleStrikeout, kCharSmallCaps, kCharAllCaps,
                         kCharScript, kCharSpacing, kCharKerning})
            label[slot] = 0;
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (l.MarkerFormat[slot] != kUndefinedAttr)
            label[slot] = l.MarkerFormat[slot];
    TCharFormat current = ::DefaultCharFormat();
    if (picture || !text.empty()) {
        AppendFormatChange(stream, current, label);
        // A picture bullet's scale comes from this format: see PictureBulletScale.
        if (picture)
            AppendItem(stream, kItemPicture, static_cast<uint32_t>(l.PictureBullet));
        else
            for (char16_t c : text)
                AppendItem(stream, kItemWideChar, c);
    }
    if (l.Follow == kFollowNothing)
        return stream;
    AppendFormatChange(stream, current, own, kCharSize);
    if (l.Follow == kFollowTab)
        AppendItem(stream, kItemSpecialChar, kCodeTab);
    else
        stream.push_back(' ');
    return stream;
}

bool SameStream(const TMemory& memory, const std::vector<uint8_t>& bytes) {
    return memory.Size() == static_cast<int32_t>(bytes.size()) &&
           (bytes.empty() || std::memcmp(memory.Data(), bytes.data(), bytes.size()) == 0);
}

// How far a centred or right-aligned label sits left of the number
// position: the width of its text without the follow character.
int32_t LabelShift(const TPar& label, int32_t textLength) {
    if (label.MarkerAlignment == kMarkerLeft || textLength == 0 || label.Lines.empty())
        return 0;
    const TLinePositions& positions = label.Lines[0]->Positions;
    if (positions.size() <= static_cast<size_t>(textLength))
        return 0;
    const int32_t width = positions[static_cast<size_t>(textLength)] - positions.front();
    return label.MarkerAlignment == kMarkerCentre ? width / 2 : width;
}

bool EndsWithTab(const TPar& label) {
    const int32_t n = label.CharCount();
    return n > 0 && label.PlainText().Data()[n - 1] == kCodeTab;
}

// A shifted label followed by a tab is laid out that much further left, so
// that its tab reaches the same stop from where the label really starts.
int32_t IndentShiftTwips(const TDoc& doc, const TPar& label) {
    if (label.MarkerShift <= 0 || !EndsWithTab(label))
        return 0;
    return (doc.PixelsToTwips(label.MarkerShift) + 4) / 8;
}

// Puts the label into the paragraph unless it holds that label already;
// returns whether anything changed.
bool StoreLabel(TDoc& doc, TPar& par, const std::vector<uint8_t>& stream, int32_t textLength,
                uint8_t alignment) {
    TParFormat format = par.Format;
    format[kParAlignment] = 0;
    if (!par.ListMarker)
        par.ListMarker = std::make_unique<TPar>(&doc);
    TPar& label = *par.ListMarker;
    label.Index = par.Index;
    TParFormat present = label.Format;
    present[kParFirstIndent] += IndentShiftTwips(doc, label);
    // Lines dropped by RelayoutListLabels are built again.
    if ((label.Flags & TPar::kLinesValid) && SameStream(label.Stream, stream) && present.Slot == format.Slot &&
        label.MarkerAlignment == alignment)
        return false;
    label.SetStream(stream.data(), static_cast<int32_t>(stream.size()));
    label.Format = format;
    label.MarkerAlignment = alignment;
    label.MarkerShift = 0;
    label.RebuildLines(true, kLabelWidth);
    label.MarkerShift = LabelShift(label, textLength);
    if (const int32_t shift = IndentShiftTwips(doc, label)) {
        label.Format[kParFirstIndent] -= shift;
        label.RebuildLines(true, kLabelWidth);
    }
    return true;
}

bool ClearLabel(TPar& par) {
    if (!par.ListMarker || (par.ListMarker->Stream.Size() == 0 && par.ListMarker->Lines.empty()))
        return false;
    par.ListMarker->SetStream(nullptr, 0);
    par.ListMarker->Lines.clear();
    par.ListMarker->MarkerShift = 0;
    return true;
}

// What of a label the lines of its paragraph take in: how far the first
// line's text starts after it, and the heights it lends that line.
struct TLabelGeometry {
    bool Shown = false;
    int32_t Extent = 0;
    int32_t Ascent = 0;
    int32_t TextAscent = 0;
    int32_t LayoutAscent = 0;

    bool operator==(const TLabelGeometry&) const = default;
};

TLabelGeometry GeometryOf(const TPar& par) {
    TLabelGeometry g;
    const TPar* label = par.ListMarker.get();
    if (!label || MarkerTextLength(*label) == 0)
        return g;
    g.Shown = true;
    g.Extent = -label->MarkerShift;
    if (!label->Lines.empty()) {
        const TLine& first = *label->Lines[0];
        if (!first.Positions.empty())
            g.Extent += first.Positions.back() - first.Positions.front();
        g.Ascent = first.Ascent;
        g.TextAscent = first.TextAscent;
        g.LayoutAscent = first.LayoutAscent();
    }
    return g;
}

// After the label changed: a paragraph not laid out has nothing to redo,
// and lines the label leaves where they were only need the label drawn
// again; anything else is broken again.
void LabelChanged(TDoc& doc, int32_t p, const TLabelGeometry& before, int32_t firstVisible, int32_t lastVisible) {
    TPar& par = doc.Par(p);
    const bool laidOut = (par.Flags & TPar::kLinesValid) || !par.Lines.empty();
    if (!laidOut && doc.StoryOfParagraph(p) != kStoryHeadersFooters)
        return;
    if (!laidOut || !par.IsPaginated() || GeometryOf(par) != before) {
        doc.ReflowParagraph(p, kWholeParagraph);
        return;
    }
    // Lines off the screen are drawn afresh when they come into view.
    for (int32_t i = 0; i < par.LineCount(); ++i) {
        const TLine& line = *par.Lines[static_cast<size_t>(i)];
        if (!line.ShowsListMarker())
            continue;
        if (line.Page && line.Page->PageIndex >= firstVisible && line.Page->PageIndex <= lastVisible)
            doc.MarkLineDirty(p, i);
        break;
    }
}

int32_t LanguageAtEnd(const TPar& par) { return FormatAtEnd(par)[kCharLanguage]; }

// The text of the item's label at its effective level; `number` becomes
// the item's own counter value.
std::u16string ItemText(const TAutoList& list, int32_t level, const TCountedItems& counted, int32_t language,
                        int32_t& number) {
    const TListLevel& own = list.Levels[static_cast<size_t>(level)];
    number = own.StartNumber;
    const bool legal = own.Legal != 0;
    std::u16string text;
    for (char16_t c : own.LevelText) {
        if (c >= kListLevelCount) {
            text.push_back(c);
            continue;
        }
        const int32_t placeholder = c;
        if (placeholder == level) {
            number = NumberAtOwnLevel(list, counted, level);
            text += NumberText(number, TypeShown(own.NumberFormat, legal), language);
        } else {
            const TListLevel& other = list.Levels[static_cast<size_t>(placeholder)];
            text += NumberText(NumberOfLevel(list, counted, placeholder), TypeShown(other.NumberFormat, legal),
                               language);
        }
    }
    return text;
}

// A picture bullet is as high as 85% of the label's font size: the size in
// force at the label's picture.
bool PictureBulletScale(const TPar& owner, int32_t& horizontal, int32_t& vertical) {
    const TPar* label = owner.ListMarker.get();
    if (!label || !owner.Document)
        return false;
    int32_t size = ::DefaultCharFormat()[kCharSize];
    TStreamWalker walker(label->Stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (!e.IsItem)
            continue;
        if (e.Kind == kCharSize) {
            size = static_cast<int32_t>(e.Value);
        } else if (e.Kind == kItemPicture) {
            const TDocObject* object = owner.Document->Objects.Get(e.Value);
            if (!object || object->Height <= 0 || size <= 0)
                return false;
            // Half-points are 10 twips.
            const int64_t height = int64_t(size) * 10 * 85 / 100;
            horizontal = vertical = static_cast<int32_t>(std::clamp<int64_t>(height * 100 / object->Height, 1, 10000));
            return true;
        }
    }
    return false;
}

} // namespace

void InstallListNumbering() {
    LayoutServices().MarkerPictureScale = PictureBulletScale;
    RecordSeams({"TLayoutServices.MarkerPictureScale"});
}

std::string FormatListNumber(const TDoc& doc, int32_t par, int32_t number, int32_t numberType) {
    const int32_t language = par >= 0 && par < doc.ParCount() ? LanguageAtEnd(doc.Par(par)) : kUndefinedAttr;
    return ListNumberText(number, numberType, language);
}

std::u16string BuildListNumberText(const TAutoList& list, int32_t level,
                                   std::vector<TNumberReplacement>* replacements) {
    const int32_t offset = list.IsSingleLevel() ? std::max(0, level) : 0;
    const TListLevel* own = list.UsedLevel(list.IsSingleLevel() ? 0 : level);
    if (own == nullptr)
        return {};
    std::u16string text;
    for (char16_t c : own->LevelText) {
        if (c >= kListLevelCount) {
            text.push_back(c);
            continue;
        }
        const TListLevel& other = list.Levels[c];
        const std::u16string number = NumberText(other.StartNumber + (c == 0 ? offset : 0),
                                                 TypeShown(other.NumberFormat, own->Legal != 0), kUndefinedAttr);
        if (replacements)
            replacements->emplace_back(c, number);
        text += number;
    }
    return text;
}

void RenumberLists(TDoc& doc) {
    for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h)
        if (TAutoList* list = doc.Lists.Get(h))
            list->NumberedParagraphs.clear();
    std::unordered_map<const TAutoList*, TCountedItems> counted;
    bool changed = false;
    const int32_t firstVisible = doc.PageCount() > 0 ? doc.FirstVisiblePage() : 0;
    const int32_t lastVisible = doc.PageCount() > 0 ? doc.LastVisiblePage() : -1;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar& par = doc.Par(p);
        TAutoList* list = doc.Lists.Get(par.Format[kParList]);
        const int32_t level = list == nullptr ? -1 : list->IsSingleLevel() ? 0 : par.Format[kParListLevel];
        if (list == nullptr || list->UsedLevel(level) == nullptr || par.CharCount() == 0) {
            const TLabelGeometry before = GeometryOf(par);
            if (ClearLabel(par)) {
                LabelChanged(doc, p, before, firstVisible, lastVisible);
                changed = true;
            }
            continue;
        }
        TCountedItems& items = counted[list];
        const TListLevel& l = list->Levels[static_cast<size_t>(level)];
        int32_t number = l.StartNumber;
        const bool picture = l.PictureBullet != kNoObject;
        // The label starts from the format at the paragraph's mark.
        const TCharFormat atEnd = FormatAtEnd(par);
        const std::u16string text =
            picture ? std::u16string() : ItemText(*list, level, items, atEnd[kCharLanguage], number);
        const std::vector<uint8_t> stream = LabelStream(atEnd, *list, level, text, picture);
        const TLabelGeometry before = GeometryOf(par);
        if (StoreLabel(doc, par, stream, picture ? 1 : static_cast<int32_t>(text.size()), l.Alignment)) {
            LabelChanged(doc, p, before, firstVisible, lastVisible);
            changed = true;
        }
        items.Add(level, number);
        list->NumberedParagraphs.push_back(&par);
    }
    if (changed)
        DocShellServices().InvalidateUI();
}

void RelayoutListLabels(TDoc& doc) {
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        if (TPar* label = doc.Par(p).ListMarker.get())
            label->RebuildLines(false, 0);
    RenumberLists(doc);
}

void ConvertListNumbersToText(TDoc& doc, int32_t list) {
    if (!doc.Lists.Get(list))
        return;
    const std::vector<TFragment> pars = ParagraphsOfList(doc, list, kListScopeAll);
    TTextPos caret = doc.Caret;
    TCompoundFragment selection;
    selection.Assign(doc.Selection);
    for (auto it = pars.rbegin(); it != pars.rend(); ++it) {
        const int32_t p = it->Start.Par;
        const TPar* label = doc.Par(p).ListMarker.get();
        if (!label || label->Stream.Size() == 0)
            continue;
        // The label's items start from the default format.
        TMemory stream;
        const TCharFormat& defaults = ::DefaultCharFormat();
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            AppendObjectRecord(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(defaults[slot]));
        int32_t added = 0;
        TStreamWalker walker(label->Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            // The bullet stays with its list: the text gets a copy of the
            // picture at the size the label shows it.
            if (e.IsItem && e.Kind == kItemPicture) {
                TDocObject* source = doc.Objects.Get(e.Value);
                if (!source)
                    continue;
                int32_t horizontal = 0, vertical = 0;
                const bool scaled = PictureBulletScale(doc.Par(p), horizontal, vertical);
                const TObjectHandle copy = CopyObject(doc, *source);
                if (TDocObject* made = doc.Objects.Get(copy); made && scaled) {
                    made->UniformScale = 0;
                    made->HorizontalScale = horizontal;
                    made->VerticalScale = vertical;
                }
                AppendObjectRecord(stream, kItemPicture, static_cast<uint32_t>(copy));
                ++added;
                continue;
            }
            stream.Append(label->Stream.Data() + e.Offset, e.Length);
            added += e.IsItem ? (IsCharacterKind(e.Kind) ? 1 : 0) : e.Length;
        }
        if (added == 0)
            continue;
        TTextPos at;
        MakeTextPos(p, 0, at);
        // The text after the label keeps its own format.
        doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
        InsertContentAt(doc, stream, at, 0, doc.StoryOfParagraph(p), 0);
        if (caret.Par == p)
            caret.Offset += added;
        for (int32_t i = 0; i < selection.Count(); ++i) {
            TFragment f = selection.Item(i);
            if (f.Start.Par == p)
                f.Start.Offset += added;
            if (f.End.Par == p)
                f.End.Offset += added;
            selection.SetItem(i, f);
        }
    }
    RemoveList(doc, list, TListIndents::Keep);
    TPostActions& latest = doc.LatestPostActions();
    latest.Selection.Assign(selection);
    latest.Caret = caret;
    doc.MergePostActions();
}

void InstallListNumberCommands() {
    SetCommandRoutine<kOpListNumbersToText>(
        [](TCommandContext& c, const TListNumbersToTextArgs& a) { ConvertListNumbersToText(c.Doc, a.List); });
}
