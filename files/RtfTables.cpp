// The tables an RTF file refers to by number: fonts, colours, styles and
// lists, and the old-style paragraph numbering.
#include "files/RtfReader.h"

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "files/OpenDriver.h"
#include "files/ReaderServices.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <cstdio>

namespace {

// Stands for "no charset word read yet". It must differ from every charset a file can plainly
// give, because 0 is a real charset and must not trigger the lookup by name alone.
constexpr int32_t kUndefinedCharset = static_cast<int32_t>(0x80000000u);
constexpr int32_t kMacCharset = 77;
constexpr int32_t kSymbolCharset = 2;
// A based-on number that means "based on nothing"; ReadStylesheet turns it, like a negative
// number, into -1.
constexpr int32_t kUnsetBasedOn = 222;
// Longer names are cut to this many bytes before they are keyed, so two names that differ only
// after the cut count as the same style.
constexpr size_t kMaxStyleNameLength = 255;
constexpr size_t kMaxLevelTextLength = 255;
// Tables from a file are bounded, so that no input makes them grow without limit.
constexpr size_t kMaxFonts = 16384;
constexpr size_t kMaxColors = 16384;
// Bounds the document's style list and, separately, the reader's list of character styles. A style
// past the bound is still read to its end and then dropped, so the position in the file stays
// right.
constexpr int32_t kMaxStyles = 4096;
constexpr size_t kMaxFileLists = 4096;
// Compared with the end handle of the document's lists before a list is added. Past it an override
// or an old-style numbering group creates no list.
constexpr int32_t kMaxDocumentLists = 8192;

bool AtEnd(const TRtfReaderState& s) { return s.Left() <= 0; }

// A face named without a set is looked up in any; one that is drawn from a
// symbol font goes to the symbol set, the set the writer names for it.
int32_t FontTableLookupCharset(const TDocFontInfo& font) {
    // A charset given by the file wins, even 0; the name is examined just for entries without one.
    if (font.Charset != kUndefinedCharset)
        return font.Charset;
    return platform::ResolvesToSymbolFont(font.Name) ? kSymbolCharset : kAnyCharset;
}

// Resolves the entry at a position in Fonts and keeps the result there, so the installed faces are
// searched once per entry however often text selects it. The font manager is touched only for
// entries marked kFontNotLookedUp; ReadFontTable sets that mark just when a manager exists.
int32_t RtfFontIndexAt(TRtfReaderState& s, size_t at) {
    TDocFontInfo& font = s.Fonts[at];
    if (font.FontIndex == kFontNotLookedUp)
        font.FontIndex = FontManager().FontIndex(font.Name, FontTableLookupCharset(font), TFontManager::TShortening::No);
    return font.FontIndex;
}

// Keeps the first and last position of each font number. With number 5 at positions 3 and 7 the
// pair is (3, 7): RtfFontOfNumber uses 3, ReadPn uses 7. Positions must be passed in ascending
// order, since a later call replaces the second one unconditionally.
void IndexFont(TRtfReaderState& s, size_t at) {
    const auto [it, added] = s.FontNumbers.try_emplace(s.Fonts[at].Number, at, at);
    if (!added)
        it->second.second = at;
}
// Reads without a bounds check, so callers test AtEnd first.
uint8_t Peek(const TRtfReaderState& s) { return *s.Here(); }

// A line end is one byte or a CR LF pair: stepping two bytes after a lone
// LF would swallow the backslash of the next word.
void StepLineEnd(TRtfReaderState& s) {
    // The check for two bytes left keeps the look at the second byte inside the buffer when a CR
    // is the last byte.
    const bool pair = s.Left() >= 2 && s.Here()[0] == 13 && s.Here()[1] == 10;
    StepRtf(s, pair ? 2 : 1);
}

// Cuts bytes up to 13, spaces and semicolons off the end, so "Arial; " becomes "Arial". A name
// made of nothing else ends up empty, and ReadFontEntry then drops the entry.
void TrimFontName(std::string& name) {
    while (!name.empty()) {
        const auto c = static_cast<uint8_t>(name.back());
        if (c > 13 && c != ' ' && c != ';')
            break;
        name.pop_back();
    }
}

// One entry of the font table; Position at its first byte.
void ReadFontEntry(TRtfReaderState& s) {
    TDocFontInfo font;
    font.Charset = kUndefinedCharset;
    // Counts the braces opened by this entry. It lets one loop read both forms: "{\f0 Arial;}"
    // ends when depth returns to 0, while a bare "\f0 Arial;" stays at 0 and ends at the
    // semicolon.
    int32_t depth = 0;
    bool done = false;
    while (!AtEnd(s) && !done) {
        const uint8_t b = Peek(s);
        if (b == '{') {
            // An ignorable group inside the entry is skipped whole; otherwise its text would be
            // joined to the font name.
            if (IsIgnorableDestinationStart(s.Here(), s.End())) {
                SkipRtfGroup(s);
                continue;
            }
            ++depth;
            StepRtf(s, 1);
            continue;
        }
        if (b == '}') {
            if (depth == 0)
                break; // the table's own "}": the caller ends there
            StepRtf(s, 1);
            if (--depth == 0)
                done = true;
            continue;
        }
        if (b == '\\') {
            if (IsControlWordStart(s.Here(), s.End())) {
                TRtfWordCopy copy;
                TakeControlWord(s, copy);
                if (copy.Word == kRtfF)
                    font.Number = ControlWordValue(copy.Token);
                else if (copy.Word == kRtfFcharset) {
                    const int32_t charset = ControlWordValue(copy.Token);
                    // The Macintosh charset is stored as 0, so later lookups by charset do not see
                    // 77.
                    font.Charset = charset == kMacCharset ? 0 : charset;
                }
                continue;
            }
            // A control symbol (an escaped byte) starts the rest of the name.
            ReadRtfText(&font.Name, nullptr, ';', s);
            if (!AtEnd(s) && Peek(s) == '}' && depth > 0)
                StepRtf(s, 1);
            done = true;
            continue;
        }
        // Line ends and other control bytes may stand between the parts of an entry and are not
        // part of the name.
        if (b < 32) {
            StepRtf(s, 1);
            continue;
        }
        if (depth > 0) {
            // Inside the entry's braces the rest of the group is its name.
            ReadRtfText(&font.Name, nullptr, -1, s);
            continue;
        }
        if (b == ';') {
            StepRtf(s, 1);
            done = true;
            continue;
        }
        // An unbraced name is taken in one run up to a semicolon, a brace, a backslash or a
        // control byte. The branches above have dealt with all of these, so the run holds at least
        // one byte and the loop moves on. A name broken by a line end is joined from its pieces
        // without a space.
        int32_t run = 0;
        while (run < s.Left()) {
            const uint8_t c = s.Here()[run];
            if (c == ';' || c == '\\' || c == '{' || c == '}' || c < 32)
                break;
            ++run;
        }
        font.Name.append(reinterpret_cast<const char*>(s.Here()), static_cast<size_t>(run));
        StepRtf(s, run);
    }
    TrimFontName(font.Name);
    // The bytes are consumed even when the entry is dropped. Text that uses the dropped number
    // gets the font of the lowest number instead, or the document's default font when the table is
    // empty.
    if (font.Name.empty() || s.Fonts.size() >= kMaxFonts)
        return;
    AddRtfFont(s, std::move(font));
}

void ReadFontTable(TRtfReaderState& s, int32_t) {
    // A file may hold more than one font table; entries from this position on belong to this one,
    // and earlier ones keep the fonts they have resolved.
    const size_t before = s.Fonts.size();
    while (!AtEnd(s)) {
        const uint8_t b = Peek(s);
        if (b == '}') {
            StepRtf(s, 1);
            break;
        }
        if (b == 10 || b == 13) {
            StepRtf(s, 1);
            continue;
        }
        if (b == '{' && IsIgnorableDestinationStart(s.Here(), s.End())) {
            SkipRtfGroup(s);
            continue;
        }
        const int32_t at = s.Context.Position;
        ReadFontEntry(s);
        // When an entry consumed nothing, one byte is stepped here, or the loop would stay on the
        // same byte for good.
        if (s.Context.Position == at)
            StepRtf(s, 1);
    }
    // Without a font manager the new entries keep index 0, so RtfFontIndexAt returns that and asks
    // no manager. With one, each is marked for a lookup on first use.
    const bool fonts = FontManagerExists();
    if (fonts)
        for (size_t i = before; i < s.Fonts.size(); ++i)
            s.Fonts[i].FontIndex = kFontNotLookedUp;
    // The first font of this table becomes the current one. This must happen before the sort,
    // while "before" still points to the font the file names first rather than the one with the
    // lowest number.
    if (s.Fonts.size() > 1 && before < s.Fonts.size()) {
        int32_t first = RtfFontIndexAt(s, before);
        // A first font that did not resolve to a symbol face is looked up again with charset 0, so
        // the starting font does not depend on the charset the file gave it. The range check
        // guards the registry access against an index outside it.
        if (fonts && first >= 0 && first < static_cast<int32_t>(FontManager().Registry().size()) &&
            FontManager().Entry(first).Charset != kSymbolCharset)
            first = FontManager().FontIndex(s.Fonts[before].Name, 0, TFontManager::TShortening::No);
        // The format and the paragraph's stream are changed together, so that the item in the
        // stream matches what the reader takes as current.
        s.CharFormat[kCharFont] = first;
        AppendAttributeItem(kCharFont, first, s);
    }
    // The sort must be stable: fonts that share a number keep their file order, and the first and
    // last of a number keep their meaning.
    std::stable_sort(s.Fonts.begin(), s.Fonts.end(),
                     [](const TDocFontInfo& a, const TDocFontInfo& b) { return a.Number < b.Number; });
    // Sorting moved the entries, so every stored position is stale and the index is built anew in
    // ascending order.
    s.FontNumbers.clear();
    for (size_t i = 0; i < s.Fonts.size(); ++i)
        IndexFont(s, i);
}

void ReadColorTable(TRtfReaderState& s, int32_t) {
    int32_t red = 0, green = 0, blue = 0;
    // Any word, even one the reader does not know, makes the entry a colour
    // rather than the automatic one.
    bool given = false;
    ReadRtfGroupWords(
        s,
        [&](const TRtfWordCopy& w) {
            // Only the low byte counts: 256 gives 0 and -1 gives 255. A component can therefore
            // not spill into its neighbour when the colour is put together.
            const int32_t n = ControlWordValue(w.Token) & 0xFF;
            if (w.Word == kRtfRed)
                red = n;
            else if (w.Word == kRtfGreen)
                green = n;
            else if (w.Word == kRtfBlue)
                blue = n;
            given = true;
        },
        SkipRtfGroup,
        [&](uint8_t b) {
            // The semicolon closes an entry, so \red255\green128\blue0; gives 255 + 128 * 256 =
            // 33023, and a bare semicolon gives the automatic colour. Components do not carry over
            // to the next entry. Values after the last semicolon are not stored.
            if (b == ';') {
                if (s.Colors.size() < kMaxColors)
                    s.Colors.push_back(given ? static_cast<TColor>(red + green * 256 + blue * 65536) : kColorAuto);
                red = green = blue = 0;
                given = false;
            }
            StepRtfByte(s);
        });
}

// --- Styles ---

void ReadKeyCode(TRtfReaderState& s, TStyle& style) {
    // The modifiers are collected as bits: 1 for Shift, 2 for Alt, 4 for Ctrl. The key is either a
    // plain byte or a function key, whose number plus 111 is its Windows virtual key code (F1 is
    // 112, F12 is 123). When several keys are given the last one counts.
    uint8_t shift = 0, key = 0;
    ReadRtfGroupWords(
        s,
        [&](const TRtfWordCopy& w) {
            if (w.Word == kRtfShift)
                shift |= 1;
            else if (w.Word == kRtfAlt)
                shift |= 2;
            else if (w.Word == kRtfCtrl)
                shift |= 4;
            else if (w.Word == kRtfFn)
                key = static_cast<uint8_t>(ControlWordValue(w.Token) + 111);
        },
        SkipRtfGroup,
        [&](uint8_t b) {
            if (b == 10 || b == 13) {
                StepLineEnd(s);
            } else if (b == '\\') {
                // A control symbol is stepped over whole, so that its second byte is not mistaken
                // for the key.
                StepRtfByte(s);
            } else {
                key = b;
                StepRtf(s, 1);
            }
        });
    // Modifiers go in the low byte and the key in the next one: Ctrl+Shift+F5 is 5 | (116 << 8) =
    // 29701.
    style.HotKey = shift | (key << 8);
}

void ReadPn(TRtfReaderState& s, int32_t);

// The "{\*" groups inside a style.
void ReadStyleGroup(TRtfReaderState& s, TStyle& style) {
    if (!IsIgnorableDestinationStart(s.Here(), s.End())) {
        ReadRtfGroup(false, s);
        return;
    }
    StepRtf(s, 3);
    TRtfWordCopy copy;
    if (!TakeControlWord(s, copy)) {
        SkipRtfGroup(s);
        return;
    }
    switch (copy.Word) {
    case kRtfKeycode: ReadKeyCode(s, style); return;
    case kRtfPn: ReadPn(s, kRtfPn); return;
    case kRtfStloverrides: {
        s.Context.KeepStyleFormats = true;
        // Until ReadStyle has finished, this slot holds the style's number from the file. Clearing
        // it with the others would make the style look unnumbered, and it would be dropped.
        const int32_t own = style.ParFormat[kParStyle];
        style.ParFormat.Slot.fill(kUndefinedAttr);
        style.ParFormat[kParStyle] = own;
        style.CharFormat.Slot.fill(kUndefinedAttr);
        // The tab stops read so far are the tab table in the making.
        s.Context.ReaderTabs.Clear();
        // The rest of the group defines the style anew.
        ReadRtfGroupWords(
            s,
            [&](const TRtfWordCopy& w) {
                ApplyRtfControlWord(w.Token, w.Word, style.CharFormat, style.ParFormat, s);
            },
            SkipRtfGroup);
        return;
    }
    default:
        // Position is behind the word: skip to the group's end.
        PassRtfGroup(s, SkipRtfGroup);
    }
}

// The built-in style a style sheet's name stands for, whatever its case;
// kUserStyle for another name.
int32_t BuiltInIdOfName(const std::string& name) {
    for (int32_t id = 0; id < kBuiltInStyleCount; ++id)
        if (SameTextAscii(BuiltInStyleKeyName(id), name))
            return id;
    return kUserStyle;
}

// One style from its "{" (already stepped over).
void ReadStyle(TRtfReaderState& s, TStyleList& styles) {
    // The style is built apart from the list and added at the end, once its name and number show
    // whether it is kept. All slots start undefined, so what remains defined is what the style
    // itself set.
    auto style = std::make_unique<TStyle>(&styles);
    style->CharFormat.Slot.fill(kUndefinedAttr);
    style->ParFormat.Slot.fill(kUndefinedAttr);
    // ReadPn writes the numbering into the style this points to. A nested group may change the
    // pointer, so it is set again after each group, and it is cleared below before the style is
    // moved or destroyed.
    s.CurrentStyle = style.get();
    bool dropped = false;
    bool named = false;
    ReadRtfGroupWords(
        s,
        [&](const TRtfWordCopy& w) {
            const int32_t n = ControlWordValue(w.Token);
            switch (w.Word) {
            case -1: break;
            case kRtfCs: style->CharStyleNumber = n; break;
            // The style is still read to its closing brace, so the next one starts at the right
            // place.
            case kRtfDs: dropped = true; break;
            case kRtfSbasedon: style->BasedOn = n; break;
            case kRtfSnext: style->NextStyle = n; break;
            default: ApplyRtfControlWord(w.Token, w.Word, style->CharFormat, style->ParFormat, s);
            }
        },
        [&](TRtfReaderState&) {
            ReadStyleGroup(s, *style);
            s.CurrentStyle = style.get();
        },
        [&](uint8_t b) {
            // Line ends and spaces before the name are passed over; the first other byte starts
            // it. Spaces inside the name survive, since ReadRtfText takes the whole rest at once.
            if (b == 10 || b == 13) {
                StepLineEnd(s);
                return;
            }
            if (b == ' ') {
                StepRtf(s, 1);
                return;
            }
            // The name: the rest of the style's group. A control symbol
            // starts it too.
            std::string name;
            ReadRtfText(&name, nullptr, -1, s);
            if (!name.empty() && name.back() == ';')
                name.pop_back();
            if (name.size() > kMaxStyleNameLength)
                name.resize(kMaxStyleNameLength);
            style->KeyName = name;
            style->DisplayName = name;
            named = true;
        });
    s.CurrentStyle = nullptr;
    // The slot has served as a carrier for the file's number so far; kUndefinedAttr means that the
    // style gave none.
    const int32_t number = style->ParFormat[kParStyle];
    // A style with exactly this name is not added but written over entry 0, which ReadStylesheet
    // created beforehand. That entry stays the root of the list, based on nothing.
    if (named && style->KeyName == "Normal") {
        TStyle& normal = styles[0];
        style->BuiltInId = 0;
        if (number != kUndefinedAttr)
            normal.SourceNumber = number;
        style->BasedOn = -1;
        // The default entry may have had another name. Its key is released so that a later style
        // of the file may use that name, but just when the key still refers to entry 0.
        if (const auto old = s.StyleKeys.find(StyleNameKey(normal.KeyName));
            old != s.StyleKeys.end() && old->second == 0)
            s.StyleKeys.erase(old);
        s.StyleKeys[StyleNameKey(style->KeyName)] = 0;
        normal.Assign(*style);
        normal.BasedOn = -1;
        // From here on the slot holds an index into the style list, and Normal is index 0.
        normal.ParFormat[kParStyle] = 0;
        if (s.Context.ReaderTabs.Count() > 0 && TabManager()) {
            // The stops are collected in file order and must be sorted before they are interned;
            // the format then keeps just the resulting table handle.
            s.Context.ReaderTabs.Sort();
            normal.ParFormat[kParTabTable] = TabManager()->Intern(s.Context.ReaderTabs);
        }
        // Every way out of this function clears the collected stops, or they would turn up in the
        // next style.
        s.Context.ReaderTabs.Clear();
        return;
    }
    // Character styles go to the reader's own list and not to the document's. Without such a list
    // the style is discarded.
    if (style->CharStyleNumber >= 0) {
        s.Context.ReaderTabs.Clear();
        if (s.Context.ReaderStyles && s.Context.ReaderStyles->Count() < kMaxStyles)
            s.Context.ReaderStyles->Add(std::move(style));
        return;
    }
    if (number == kUndefinedAttr)
        dropped = true;
    // The name is looked up only for a style that would be kept otherwise:
    // a second style of a name is dropped.
    std::u16string key;
    if (!dropped && styles.Count() < kMaxStyles && !style->KeyName.empty()) {
        key = StyleNameKey(style->KeyName);
        dropped = s.StyleKeys.count(key) != 0;
    }
    if (dropped || styles.Count() >= kMaxStyles) {
        s.Context.ReaderTabs.Clear();
        return;
    }
    // The number only links the file's styles; which built-in style this is
    // (a heading, a header) its name says.
    style->SourceNumber = number;
    style->BuiltInId = BuiltInIdOfName(style->KeyName);
    if (s.Context.ReaderTabs.Count() > 0 && TabManager()) {
        s.Context.ReaderTabs.Sort();
        style->ParFormat[kParTabTable] = TabManager()->Intern(s.Context.ReaderTabs);
    }
    s.Context.ReaderTabs.Clear();
    // Noted before the move below, after which the style can no longer be asked for its name.
    const bool keyed = !style->KeyName.empty();
    const int32_t index = styles.Add(std::move(style));
    if (keyed)
        s.StyleKeys.emplace(std::move(key), index);
}

// Gives nameless styles the names "Style 1", "Style 2" and so on, passing over those in use: if
// the file defines "Style 1", the first nameless style becomes "Style 2". Each new name enters
// StyleKeys at once. The counter runs on across styles, so no number is tried twice.
void NameUnnamedStyles(TRtfReaderState& s, TStyleList& styles) {
    int32_t counter = 1;
    for (int32_t i = 0; i < styles.Count(); ++i) {
        if (!styles[i].KeyName.empty())
            continue;
        char name[32];
        std::u16string key;
        do {
            std::snprintf(name, sizeof name, "Style %d", counter++);
            key = StyleNameKey(name);
        } while (s.StyleKeys.count(key) != 0);
        s.StyleKeys.emplace(std::move(key), i);
        styles[i].KeyName = name;
        styles[i].DisplayName = name;
    }
}

void ReadStylesheet(TRtfReaderState& s, int32_t) {
    // A style sheet inside a style would free the list being filled.
    if (s.Flags & kRtfInStylesheet) {
        PassRtfGroup(s, SkipRtfGroup);
        return;
    }
    // Counted at the start and again at the end. RtfStyleOfSourceNumber compares this count, so it
    // notices a new sheet even if the new list has the same address and the same number of styles
    // as the old one.
    ++s.StyleSheetsRead;
    s.Flags |= kRtfInStylesheet;
    s.Context.KeepStyleFormats = false;
    TPar& par = *s.Context.CurrentPar;
    // Words inside a style can append items to the current paragraph. The lengths are kept so that
    // both buffers can be cut back once the sheet has been read.
    const int32_t streamLength = par.Stream.Size();
    const int32_t plainLength = par.CharCount();

    auto styles = std::make_unique<TStyleList>(&s.Doc);
    // Entry 0 must exist before the first style is read, because ReadStyle writes the file's
    // Normal into it and unknown style numbers fall back to it.
    auto normal = std::make_unique<TStyle>(styles.get());
    if (StyleManager() && StyleManager()->DefaultStyles().Count() > 0)
        normal->Assign(StyleManager()->DefaultStyles()[0]);
    else
        normal->KeyName = normal->DisplayName = "Normal";
    normal->BuiltInId = 0;
    normal->SourceNumber = 0;
    styles->Add(std::move(normal));
    s.Doc.Styles = std::move(styles);
    TStyleList& list = *s.Doc.Styles;
    s.StyleKeys.clear();
    s.StyleKeys.emplace(StyleNameKey(list[0].KeyName), 0);

    while (!AtEnd(s)) {
        const uint8_t b = Peek(s);
        if (b == '}') {
            StepRtf(s, 1);
            break;
        }
        if (b == '{') {
            // Steps over "{" or the whole "{\*", since ReadStyle expects to stand behind the
            // opening.
            StepRtf(s, IsIgnorableDestinationStart(s.Here(), s.End()) ? 3 : 1);
            ReadStyle(s, list);
            continue;
        }
        StepRtf(s, 1);
    }
    NameUnnamedStyles(s, list);

    // Links are file numbers until here. The reader services work on the
    // context's style list, so the document's list stands in for it.
    TDocReadContext& services = RtfServices(s);
    // The swap exchanges the owners and not the list itself, so the reference "list" stays valid.
    // It has to be undone below, or the document would be left with the other list.
    std::swap(services.ReaderStyles, s.Doc.Styles);
    ResolveStyleLinks(services);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const int32_t based = list[i].BasedOn;
        // File numbers become list indexes: a style based on number 15 gets index 3 if the style
        // numbered 15 stands there. The file may name a parent that comes later, so this waits
        // until all styles are read.
        list[i].BasedOn = (based == kUnsetBasedOn || based < 0) ? -1 : StyleIndexBySourceNumber(list, based);
    }
    list[0].BasedOn = -1;
    FixUpLoadedStyles(services);
    std::swap(services.ReaderStyles, s.Doc.Styles);
    ++s.StyleSheetsRead;

    TPar& current = *s.Context.CurrentPar;
    TMemory& plainText = current.MutablePlainText();
    if (current.Stream.Size() > streamLength) {
        current.Stream.SetSize(streamLength);
        // The remembered scan may reach into the part just cut off, so it is forgotten.
        s.LastCharacter = {};
    }
    if (plainText.Size() > plainLength)
        plainText.SetSize(plainLength);
    s.Flags &= ~static_cast<uint32_t>(kRtfInStylesheet);
}

// --- Lists ---

void ClearFormats(TListLevel& level) {
    level.MarkerFormat.Slot.fill(kUndefinedAttr);
    level.LevelParFormat.Slot.fill(kUndefinedAttr);
}

// The words a list level passes on to ApplyRtfControlWord. Others are ignored there, so that a
// word such as \par inside a level cannot act as it would in text.
bool IsLevelFormatWord(int32_t word) {
    static const int32_t kWords[] = {
        kRtfB, kRtfCaps, kRtfCf, kRtfCharscalex, kRtfDn, kRtfEmbo, kRtfExpnd, kRtfExpndtw, kRtfF, kRtfFi,
        kRtfFs, kRtfHyphpar, kRtfI, kRtfImpr, kRtfJclisttab, kRtfKeep, kRtfKeepn, kRtfKeepnoff, kRtfKeepoff,
        kRtfKerning, kRtfLi, kRtfNosupersub, kRtfNowidctlpar, kRtfOutl, kRtfPagebb, kRtfPagebboff, kRtfPlain,
        kRtfQc, kRtfQj, kRtfQl, kRtfQr, kRtfRi, kRtfSa, kRtfSb, kRtfScaps, kRtfShad, kRtfSl, kRtfSlmult,
        kRtfStrike, kRtfStriked, kRtfSub, kRtfSuper, kRtfTb, kRtfTldot, kRtfTlhyph, kRtfTlul, kRtfTqc,
        kRtfTqdec, kRtfTqr, kRtfTx, kRtfUl, kRtfUlc, kRtfUld, kRtfUldash, kRtfUldashd, kRtfUldashdd,
        kRtfUldb, kRtfUlhwave, kRtfUlldash, kRtfUlnone, kRtfUlth, kRtfUlthd, kRtfUlthdash, kRtfUlthdashd,
        kRtfUlthdashdd, kRtfUlthldash, kRtfUluldbwave, kRtfUlw, kRtfUlwave, kRtfUp, kRtfWidctlpar,
    };
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Level text: 16-bit, the length prefix and the final ";" removed.
void ReadLevelText(TRtfReaderState& s, int32_t) {
    std::u16string text;
    ReadRtfTextGroup(nullptr, &text, s);
    if (!text.empty() && text.back() == u';')
        text.pop_back();
    // The first character is the length and is not checked against the text. For \'02\'00.; the
    // four characters 2, 0, "." and ";" become 0 and ".", where the 0 marks the place of the first
    // level's number.
    if (!text.empty())
        text.erase(0, 1);
    if (text.size() > kMaxLevelTextLength)
        text.resize(kMaxLevelTextLength);
    if (s.CurrentLevel)
        s.CurrentLevel->LevelText = text;
}

void ReadListLevel(TRtfReaderState& s, int32_t) {
    TListLevel* level = nullptr;
    const bool inOverride = (s.Flags & kRtfInListOverride) != 0;
    if (inOverride) {
        // There are nine levels, 0 to 8. In both cases a level beyond the ninth overwrites the
        // last one instead of running past the array.
        level = &s.OverrideLevels[static_cast<size_t>(std::clamp(s.LevelIndex, 0, 8))];
    } else if (!s.FileLists.empty()) {
        level = &s.FileLists.back()->Levels[static_cast<size_t>(std::min(8, s.FileLevelsRead))];
    }
    // Takes the words of a level that belongs to no list, so the code below needs no null checks.
    TListLevel scratch;
    if (!level)
        level = &scratch;
    // Override levels were reset by ReadListOverride before their group began.
    if (!inOverride)
        ClearFormats(*level);
    TListLevel* const saved = s.CurrentLevel;
    s.CurrentLevel = level;
    // The level's tab stops must not reach the paragraph being read.
    TTabTable tabs = s.Context.ReaderTabs;
    ReadRtfGroupWords(
        s,
        [&](const TRtfWordCopy& w) {
            const int32_t n = ControlWordValue(w.Token);
            // For on/off words: a bare word counts as 1, and an explicit 0 switches off.
            const int32_t n1 = ControlWordValueOrOne(w.Token);
            switch (w.Word) {
            case kRtfLevelstartat: level->StartNumber = n; return;
            case kRtfLevelnfc: level->NumberFormat = n; return;
            case kRtfLeveljc: level->Alignment = static_cast<uint8_t>(std::clamp(n, 0, 2)); return;
            case kRtfLevelfollow: level->Follow = static_cast<uint8_t>(std::clamp(n, 0, 2)); return;
            case kRtfLevellegal: level->Legal = static_cast<uint8_t>(n1 != 0); return;
            case kRtfLevelnorestart: level->NoRestart = static_cast<uint8_t>(n1 != 0); return;
            case kRtfLevelpicture:
                // Before any list picture the number refers to the pictures
                // of the picture-bullet bookmark, met later in the text.
                if (!s.ListPicturesRead)
                    level->PendingPicture = n;
                else if (n >= 0 && n < static_cast<int32_t>(s.ListPictures.size()))
                    level->PictureBullet = s.ListPictures[static_cast<size_t>(n)];
                return;
            default:
                if (IsLevelFormatWord(w.Word))
                    ApplyRtfControlWord(w.Token, w.Word, level->MarkerFormat, level->LevelParFormat, s);
            }
        },
        ReadNestedDestination);
    s.Context.ReaderTabs = tabs;
    s.CurrentLevel = saved;
    if (!inOverride)
        ++s.FileLevelsRead;
}

void ReadList(TRtfReaderState& s, int32_t) {
    if (s.FileLists.size() >= kMaxFileLists) {
        SkipRtfGroup(s);
        return;
    }
    s.FileLists.push_back(std::make_unique<TAutoList>());
    // The lists are held by pointer, so this reference survives when a nested list makes the
    // vector grow.
    TAutoList& list = *s.FileLists.back();
    const size_t at = s.FileLists.size() - 1;
    for (TListLevel& level : list.Levels)
        ClearFormats(level);
    s.FileLevelsRead = 0;
    // The identifier may come anywhere in the group, so the list enters FileListsById at its end.
    // Until then NewestFileList finds it through this stack.
    s.OpenFileLists.push_back(at);
    ReadRtfGroupWords(
        s,
        [&](const TRtfWordCopy& w) {
            switch (w.Word) {
            case kRtfListid: list.Identifier = ControlWordValue(w.Token); return;
            case kRtfListsimple: list.SingleLevel = static_cast<uint8_t>(ControlWordValueOrOne(w.Token) != 0); return;
            case kRtfListhybrid: list.SingleLevel = 0; return;
            default: return;
            }
        },
        ReadNestedDestination);
    s.OpenFileLists.pop_back();
    // A list nested in another ends first but comes later.
    const auto [it, added] = s.FileListsById.try_emplace(list.Identifier, at);
    // With an outer list at position 0 and an inner one of the same identifier at 1, the inner
    // registers first; the outer must not replace it when it ends.
    if (!added && at > it->second)
        it->second = at;
}

// The file list read last with that identifier (one still being read
// counts too); null when none.
const TAutoList* NewestFileList(const TRtfReaderState& s, int32_t id) {
    const TAutoList* newest = nullptr;
    size_t newestAt = 0;
    if (const auto it = s.FileListsById.find(id); it != s.FileListsById.end()) {
        newest = s.FileLists[it->second].get();
        newestAt = it->second;
    }
    // An open list beats the indexed one just when it lies further back in FileLists, so "newest"
    // means position and not the order in which the groups ended.
    for (size_t at : s.OpenFileLists)
        if (s.FileLists[at]->Identifier == id && (!newest || at > newestAt)) {
            newest = s.FileLists[at].get();
            newestAt = at;
        }
    return newest;
}

void ReadListPicture(TRtfReaderState& s, int32_t) {
    s.Flags |= kRtfInListPicture;
    ReadRtfGroupWords(s, [](const TRtfWordCopy&) {}, ReadNestedDestination);
    s.Flags &= ~static_cast<uint32_t>(kRtfInListPicture);
    s.ListPicturesRead = true;
}

void ReadListTable(TRtfReaderState& s, int32_t) {
    // A scratch paragraph stands in while the table is read, so that items produced by its words
    // do not land in the document's paragraph. It starts with the same format and must be swapped
    // out again before it goes out of scope.
    TPar* const saved = s.Context.CurrentPar;
    TPar scratch(nullptr);
    scratch.Format = saved->Format;
    s.Context.CurrentPar = &scratch;
    ReadRtfGroupWords(s, [](const TRtfWordCopy&) {}, ReadNestedDestination);
    s.Context.CurrentPar = saved;
    // From now on ReadPn skips its groups.
    s.Context.HasListTable = true;
}

// Word writes the restart of an override inside its level, as
// {\lfolevel\listoverridestartat\levelstartat5}: it counts as the
// override's own.
void ReadLfoLevel(TRtfReaderState& s, int32_t) {
    ReadRtfGroupWords(
        s,
        [&](const TRtfWordCopy& w) {
            if (w.Word == kRtfLevelstartat)
                s.OverrideLevels[static_cast<size_t>(std::clamp(s.LevelIndex, 0, 8))].StartNumber =
                    ControlWordValue(w.Token);
            else if (w.Word == kRtfListoverridestartat)
                s.Flags |= kRtfOverrideStartAt;
        },
        ReadNestedDestination);
    // Advanced after the group, because a \listlevel nested in it writes to the same index. It
    // stays at 8 for surplus levels.
    if (s.LevelIndex < 8)
        ++s.LevelIndex;
}

// Copies what the override gave and leaves the rest of the copied level alone. The "not given"
// marks are those set at the start of ReadListOverride: kUndefinedAttr for numbers and slots, 255
// for the byte fields and an empty level text. Both places must change together.
void ApplyOverrideLevel(const TListLevel& from, TListLevel& to) {
    if (from.StartNumber != kUndefinedAttr)
        to.StartNumber = from.StartNumber;
    if (from.NumberFormat != kUndefinedAttr)
        to.NumberFormat = from.NumberFormat;
    if (from.Alignment != 255)
        to.Alignment = from.Alignment;
    if (from.Follow != 255)
        to.Follow = from.Follow;
    if (from.NoRestart != 255)
        to.NoRestart = from.NoRestart;
    if (!from.LevelText.empty())
        to.LevelText = from.LevelText;
    for (int i = 0; i < kCharSlotCount; ++i)
        if (from.MarkerFormat[i] != kUndefinedAttr)
            to.MarkerFormat[i] = from.MarkerFormat[i];
    for (int i = 0; i < kParSlotCount; ++i)
        if (from.LevelParFormat[i] != kUndefinedAttr)
            to.LevelParFormat[i] = from.LevelParFormat[i];
}

// The document list that already stands for the file list, as an alias
// target; 0 when none.
TAutoListHandle ListWithSource(TRtfReaderState& s, int32_t sourceId) {
    IndexDocumentLists(s);
    const auto it = s.ListsByIdentifier.find(sourceId);
    return it == s.ListsByIdentifier.end() ? kNoAutoList : it->second;
}

void ReadListOverride(TRtfReaderState& s, int32_t) {
    for (TListLevel& level : s.OverrideLevels) {
        level = TListLevel();
        level.StartNumber = kUndefinedAttr;
        level.NumberFormat = kUndefinedAttr;
        level.Alignment = level.Follow = level.NoRestart = 255;
        level.LevelText.clear();
        ClearFormats(level);
    }
    s.OverrideListId = kUndefinedAttr;
    // Starts at 1 so that an override without a number of its own does not look like one counted
    // from 0.
    s.OverrideNumberWritten = 1;
    s.LevelIndex = 0;
    s.Flags |= kRtfInListOverride;
    s.Flags &= ~static_cast<uint32_t>(kRtfOverrideStartAt);
    ReadRtfGroupWords(
        s,
        [&](const TRtfWordCopy& w) {
            if (w.Word == kRtfListid)
                s.OverrideListId = ControlWordValue(w.Token);
            else
                ApplyRtfControlWord(w.Token, w.Word, s.CharFormat, s.Context.CurrentPar->Format, s);
        },
        ReadNestedDestination);
    s.Flags &= ~static_cast<uint32_t>(kRtfInListOverride);

    // Only the newest file list of the identifier counts: an override
    // either names the document list that already stands for it (older
    // file lists of the identifier would name the same one) or copies it.
    const int32_t alias = s.OverrideNumber;
    // A file that numbers its overrides from 0 is also taken at its word.
    std::vector<int32_t> aliases{alias};
    if (s.OverrideNumberWritten < 1)
        aliases.push_back(s.OverrideNumberWritten);
    const TAutoList* source = NewestFileList(s, s.OverrideListId);
    if (!source)
        return;
    // Without a start value of its own the override can share the existing document list. With one
    // it needs a separate copy, so it falls through to the code below.
    if (!(s.Flags & kRtfOverrideStartAt)) {
        const TAutoListHandle existing = ListWithSource(s, s.OverrideListId);
        if (existing != kNoAutoList) {
            // An alias is named once: a list answers whether it holds one.
            for (const int32_t a : aliases) {
                // This list may already have been indexed, and IndexDocumentLists does not return
                // to it. The alias is therefore entered here by hand as well as in the list,
                // keeping the highest handle as the index does.
                TAutoListHandle& named = s.ListsBySource[a];
                if (named != existing)
                    s.Doc.Lists.Get(existing)->SourceListIndexes.push_back(a);
                named = std::max(named, existing);
            }
            return;
        }
    }
    if (s.Doc.Lists.End() > kMaxDocumentLists)
        return;
    auto list = std::make_unique<TAutoList>();
    list->SingleLevel = source->SingleLevel;
    list->AssignLevels(*source);
    list->SourceListIndexes = aliases;
    list->Identifier = s.OverrideListId;
    // In a single-level list just level 0 takes part, so overrides for deeper levels are ignored.
    const int levels = list->IsSingleLevel() ? 1 : kListLevelCount;
    for (int l = 0; l < levels; ++l)
        ApplyOverrideLevel(s.OverrideLevels[static_cast<size_t>(l)], list->Levels[static_cast<size_t>(l)]);
    // The new list needs no entry in the indexes here: its handle lies past ListsIndexedTo, and
    // the next lookup picks it up.
    s.Doc.Lists.Add(std::move(list));
}

void ReadPnText(TRtfReaderState& s, int32_t word) {
    std::string text;
    ReadRtfTextGroup(&text, nullptr, s);
    (word == kRtfPntxtb ? s.PnTextBefore : s.PnTextAfter) = text;
}

void ReadPn(TRtfReaderState& s, int32_t) {
    // Old-style numbering is the fallback for readers without list tables;
    // with a list table it would replace the paragraph's real list link.
    if (s.Context.HasListTable) {
        SkipRtfGroup(s);
        return;
    }
    TListLevel level;
    ClearFormats(level);
    // Inside a style sheet the numbering belongs to the style being read, otherwise to the current
    // paragraph.
    TParFormat& target = (s.Flags & kRtfInStylesheet) && s.CurrentStyle ? s.CurrentStyle->ParFormat
                                                                        : s.Context.CurrentPar->Format;
    s.PnTextBefore.clear();
    s.PnTextAfter.clear();
    bool gotText = false;
    ReadRtfGroupWords(
        s,
        [&](const TRtfWordCopy& w) {
            const int32_t n = ControlWordValue(w.Token);
            switch (w.Word) {
            case kRtfPnf: {
                // The last font of the number, unlike "f".
                const auto it = s.FontNumbers.find(n);
                level.MarkerFormat[kCharFont] = it == s.FontNumbers.end() ? s.Doc.DefaultCharFormat[kCharFont]
                                                                          : RtfFontIndexAt(s, it->second.second);
                return;
            }
            // The file counts levels from 1 and the format from 0, so 3 becomes 2; values outside
            // 1 to 9 are held to the ends.
            case kRtfPnlvl: target[kParListLevel] = std::clamp(n - 1, 0, 8); return;
            case kRtfPnlvlblt:
                level.NumberFormat = kFormatBullet;
                target[kParListLevel] = 0;
                return;
            case kRtfPnprev:
                level.IncludesPrevious = static_cast<uint8_t>(ControlWordValueOrOne(w.Token) != 0);
                return;
            case kRtfPnstart: level.StartNumber = n; return;
            default: return;
            }
        },
        [&](TRtfReaderState&) {
            // The word is looked at before the group is read, because reading it consumes it.
            // Whether a text group was met decides below if a list is made.
            const int32_t word = FindDestinationWord(s);
            if (word == kRtfPntxtb || word == kRtfPntxta)
                gotText = true;
            ReadNestedDestination(s);
        });
    if (!gotText)
        return;
    if (s.Doc.Lists.End() > kMaxDocumentLists)
        return;
    const TParFormat& current = s.Context.CurrentPar->Format;
    level.LevelParFormat[kParFirstIndent] = current[kParFirstIndent];
    level.LevelParFormat[kParLeftIndent] = current[kParLeftIndent];
    level.TextBefore = AnsiToWide(s.PnTextBefore, CurrentFontCodePage(s));
    level.TextAfter = AnsiToWide(s.PnTextAfter, CurrentFontCodePage(s));
    level.LevelText = level.TextBefore + level.TextAfter;
    auto list = std::make_unique<TAutoList>();
    list->SingleLevel = 1;
    // The numbering describes a single level, which goes to the level the paragraph or style uses,
    // or to 0 when none was given.
    const int32_t at = target[kParListLevel] == kUndefinedAttr ? 0 : std::clamp(target[kParListLevel], 0, 8);
    list->Levels[static_cast<size_t>(at)] = level;
    // The handle in the format is what ties the paragraph or style to the new list.
    target[kParList] = s.Doc.Lists.Add(std::move(list));
}

} // namespace

// The positions entered here hold until ReadFontTable sorts the table and indexes it afresh.
void AddRtfFont(TRtfReaderState& s, TDocFontInfo font) {
    s.Fonts.push_back(std::move(font));
    IndexFont(s, s.Fonts.size() - 1);
}

int32_t RtfFontOfNumber(TRtfReaderState& s, int32_t number) {
    if (s.FontNumbers.empty())
        return s.Doc.DefaultCharFormat[kCharFont];
    // The map is ordered, so its first entry has the lowest number: in a table with 0 and 4, a
    // request for 9 gets font 0. Of several fonts with one number the first is taken.
    const auto it = s.FontNumbers.find(number);
    // An unknown number takes the font of the lowest number.
    const auto& at = it != s.FontNumbers.end() ? it->second : s.FontNumbers.begin()->second;
    return RtfFontIndexAt(s, at.first);
}

// Handles are visited in ascending order and later ones overwrite earlier ones, so each key ends
// with the highest handle. Lists already visited are not visited again, which keeps repeated
// lookups cheap.
void IndexDocumentLists(TRtfReaderState& s) {
    const TAutoListHandle end = s.Doc.Lists.End();
    for (TAutoListHandle h = s.ListsIndexedTo; h < end; ++h) {
        const TAutoList* list = s.Doc.Lists.Get(h);
        if (!list)
            continue;
        s.ListsByIdentifier[list->Identifier] = h;
        for (int32_t alias : list->SourceListIndexes)
            s.ListsBySource[alias] = h;
    }
    s.ListsIndexedTo = end;
}

TAutoListHandle RtfListOfSource(TRtfReaderState& s, int32_t alias) {
    IndexDocumentLists(s);
    const auto it = s.ListsBySource.find(alias);
    return it == s.ListsBySource.end() ? kNoAutoList : it->second;
}

int32_t RtfStyleOfSourceNumber(TRtfReaderState& s, int32_t number) {
    const TStyleList* styles = s.Doc.Styles.get();
    if (!styles)
        return 0;
    // The index is rebuilt when the list, its size or the count of style sheets has changed. Later
    // styles overwrite earlier ones of the same number while it is filled.
    if (styles != s.StyleIdsOf || styles->Count() != s.StyleIdsCount || s.StyleIdsSheet != s.StyleSheetsRead) {
        s.StyleIds.clear();
        for (int32_t i = 0; i < styles->Count(); ++i)
            s.StyleIds[(*styles)[i].SourceNumber] = i;
        s.StyleIdsOf = styles;
        s.StyleIdsCount = styles->Count();
        s.StyleIdsSheet = s.StyleSheetsRead;
    }
    const auto it = s.StyleIds.find(number);
    return it == s.StyleIds.end() ? 0 : it->second;
}

// Nested destinations such as \list, \listlevel and \leveltext are entered like the outer ones,
// because the outer readers reach them through ReadNestedDestination and do not call them
// directly. Both text words of the old numbering share one reader, which tells them apart by the
// word it is given.
void InstallRtfTableReaders() {
    auto& h = RtfDestinationHandlers();
    h[kRtfFonttbl] = ReadFontTable;
    h[kRtfColortbl] = ReadColorTable;
    h[kRtfStylesheet] = ReadStylesheet;
    h[kRtfListtable] = ReadListTable;
    h[kRtfList] = ReadList;
    h[kRtfListlevel] = ReadListLevel;
    h[kRtfLeveltext] = ReadLevelText;
    h[kRtfListpicture] = ReadListPicture;
    h[kRtfListoverride] = ReadListOverride;
    h[kRtfLfolevel] = ReadLfoLevel;
    h[kRtfPn] = ReadPn;
    h[kRtfPntxtb] = ReadPnText;
    h[kRtfPntxta] = ReadPnText;
}
