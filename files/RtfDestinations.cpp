// The RTF destinations that carry content or metadata: information,
// generator, bookmarks, fields, notes, headers and footers, pictures and
// embedded objects.
#include "files/RtfReader.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/ReaderServices.h"
#include "foundation/base/DateTime.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/pictures/Png.h"
#include "foundation/system/Instances.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace {

// Picture and object data from a file are bounded before anything is decoded.
constexpr size_t kMaxPictureData = 64u << 20;
// Longer names are refused whole, not cut: a bookmark name of 255 bytes is kept, one of 256 gives
// no bookmark.
constexpr size_t kMaxBookmarkName = 255;
// Compared with the end of the handle range before a bookmark or an ordinary field is made; 1 <<
// 20 is 1,048,576.
constexpr int32_t kMaxMarks = 1 << 20;
// What an object and its picture record take in the model; decoded
// pictures count against the picture memory instead.
constexpr int64_t kObjectCost = static_cast<int64_t>(sizeof(TDocPicture) + sizeof(TDocObjectImage)) + 64;

// Must be asked before Peek, which reads the byte at the position without a check of its own.
bool AtEnd(const TRtfReaderState& s) { return s.Left() <= 0; }
uint8_t Peek(const TRtfReaderState& s) { return *s.Here(); }

// Takes the group's text as bytes; the null second argument turns the 16-bit output off. The
// reading happens whatever the caller then does with the text, so handlers call this before their
// own tests.
std::string NarrowGroup(TRtfReaderState& s) {
    std::string text;
    ReadRtfTextGroup(&text, nullptr, s);
    return text;
}

// Collects the text as UTF-16 first and then converts it to Windows-1252, so the document
// properties come out in that one code page whatever the file's own.
std::string WideGroupAsAnsi(TRtfReaderState& s) {
    std::u16string text;
    ReadRtfTextGroup(nullptr, &text, s);
    std::string out;
    WideToAnsi(text, 1252, out);
    return out;
}

// Control words in a destination act on the text being read, as they
// would outside it.
void ApplyToText(TRtfReaderState& s, const TRtfWordCopy& w) {
    ApplyRtfControlWord(w.Token, w.Word, s.CharFormat, s.Context.CurrentPar->Format, s);
}

// --- Information ---

void ReadInfoText(TRtfReaderState& s, int32_t word) {
    TDocProps& p = s.Doc.Props;
    // Read before the switch, so that the group is passed even for a word that sets no property.
    std::string text = WideGroupAsAnsi(s);
    switch (word) {
    case kRtfTitle: p.Title = std::move(text); break;
    case kRtfSubject: p.Subject = std::move(text); break;
    case kRtfAuthor: p.Author = std::move(text); break;
    case kRtfOperator: p.LastSavedBy = std::move(text); break;
    case kRtfKeywords: p.Keywords = std::move(text); break;
    case kRtfDoccomm: p.Comments = std::move(text); break;
    default: break;
    }
}

// ReadRtfGroup expects Position at the "{"; the handlers stand behind the
// word, so the dates read their body as words up to the "}".
void ReadDateGroup(TRtfReaderState& s, int32_t word) {
    // Cleared so that a part this group does not name stays zero instead of keeping the value of
    // an earlier date group.
    s.Date = {};
    // The words leave their numbers in s.Date by way of ApplyRtfControlWord; nested groups are
    // skipped.
    ReadRtfGroupWords(s, [&](const TRtfWordCopy& w) { ApplyToText(s, w); }, SkipRtfGroup);
    TDateParts parts{s.Date.Year, s.Date.Month, s.Date.Day, s.Date.Hour, s.Date.Minute, s.Date.Second};
    TDateTime value = 0;
    // Parts that form no valid date, such as month 13, give the present time, so the property is
    // set in either case.
    if (!TryEncodeDateTime(parts, value))
        value = Now();
    TDocProps& p = s.Doc.Props;
    (word == kRtfCreatim ? p.Created : word == kRtfRevtim ? p.Saved : p.Printed) = value;
}

void ReadGenerator(TRtfReaderState& s, int32_t) {
    const std::string text = NarrowGroup(s);
    static const std::string kOwn = "Quillane Word Processor ";
    // Zero stands for a file whose generator text does not start with the prefix above.
    s.FileVersion = 0;
    // The text must be strictly longer than the prefix, because the last character is left out of
    // the version and the length would otherwise wrap below zero. With the 24-byte prefix and
    // "5.2;" after it, the size is 28 and substr(24, 3) gives "5.2".
    if (text.size() > kOwn.size() && text.compare(0, kOwn.size(), kOwn) == 0)
        s.FileVersion = static_cast<int32_t>(VersionToNumber(text.substr(kOwn.size(), text.size() - kOwn.size() - 1)));
}

void ReadAutosavedName(TRtfReaderState& s, int32_t) {
    const std::string name = NarrowGroup(s);
    // An empty name falls back to a new untitled name, so the document does not end up nameless
    // here.
    s.Doc.FileName = name.empty() ? s.Doc.MakeUntitledFileName() : name;
}

void ReadAutosavedFormat(TRtfReaderState& s, int32_t) {
    const std::string name = NarrowGroup(s);
    // The lowest int32_t stays when no format has the name read. It lies outside the range the
    // loop tries, so it cannot be mistaken for a format.
    s.Context.OriginalFormat = static_cast<int32_t>(0x80000000u);
    for (int32_t f = 0; f <= kFormatPlainText; ++f)
        if (!name.empty() && DocumentFormatName(f) == name)
            s.Context.OriginalFormat = f;
}

// --- Marks ---

bool ParHasText(const TPar& par) { return par.CharCount() > 0; }

// Counts a mark and its instruction text against the memory of the reading. Callers charge before
// they allocate the mark.
void ChargeField(TRtfReaderState& s, size_t textLength) {
    ChargeRtfModel(s, static_cast<int64_t>(sizeof(TField) + textLength) + 2 * 16);
}

// Finds the paragraph before the current one in the list now being filled, which may be a note's
// or header's own list. Null when the current paragraph is the first or is not in that list.
TPar* PreviousPar(TRtfReaderState& s) {
    const auto& pars = *s.Pars;
    // Searched from the back, since the current paragraph normally stands at or near the end. The
    // test lowers i before the body runs, so i is a valid index there and the loop ends cleanly at
    // 0.
    for (size_t i = pars.size(); i-- > 0;)
        if (pars[i].get() == s.Context.CurrentPar)
            return i > 0 ? pars[i - 1].get() : nullptr;
    return nullptr;
}

// Writes the end item of a mark. With here false it goes to the previous paragraph, so that a mark
// whose text ended with a paragraph end does not reach into the empty paragraph after it. Without
// a previous paragraph the current one takes it.
void AppendMarkEnd(TObjectHandle mark, bool here, TRtfReaderState& s) {
    TPar* par = s.Context.CurrentPar;
    if (!here) {
        if (TPar* previous = PreviousPar(s))
            par = previous;
    }
    AppendObjectRecord(par->Stream, kItemRangeEnd, mark);
}

// Brings the set of names up to date and then looks the name up. Handles below BookmarksIndexedTo
// were seen by earlier calls: with 10 there and an end of 14, just 10 to 13 are read. This keeps a
// file with many bookmarks from being scanned anew for each one.
bool HasBookmark(TRtfReaderState& s, const std::string& name) {
    const TObjectHandle end = s.Doc.Fields.End();
    for (TObjectHandle h = s.BookmarksIndexedTo; h < end; ++h) {
        const TField* f = s.Doc.Fields.Get(h);
        if (f && f->Kind == kFieldBookmark)
            s.BookmarkNames.insert(f->Instruction);
    }
    // Moved on even when no bookmark was found, so that the same handles are not visited again.
    s.BookmarksIndexedTo = end;
    return s.BookmarkNames.count(name) != 0;
}

// The open marks keep their places while the file is read: a mark that
// closes leaves kNoObject behind, so that the place of each, kept beside
// the list, stays true.
void NoteOpenField(TRtfReaderState& s, TObjectHandle handle) {
    auto& open = RtfServices(s).OpenFields;
    // The size before the push is the index the handle is about to get.
    s.OpenFieldPlaces[handle] = open.size();
    open.push_back(handle);
}

// Takes the mark out of the open ones; true when it was still open. False means there is nothing
// to end: the place was not noted, or the list no longer holds the handle there.
bool CloseOpenField(TRtfReaderState& s, TObjectHandle handle) {
    const auto place = s.OpenFieldPlaces.find(handle);
    if (place == s.OpenFieldPlaces.end())
        return false;
    auto& open = RtfServices(s).OpenFields;
    const size_t at = place->second;
    s.OpenFieldPlaces.erase(place);
    // Other code empties or shortens the shared list too (ForgetOpenField, CloseOpenFields), so
    // the noted place is checked against what stands there now.
    if (at >= open.size() || open[at] != handle)
        return false;
    // Emptied, not erased: erasing would shift the later entries and make their noted places
    // wrong.
    open[at] = kNoObject;
    return true;
}

void ReadBookmarkStart(TRtfReaderState& s, int32_t) {
    // The name is read before the tests, so that a refused bookmark still leaves the position
    // behind its text.
    std::string name = NarrowGroup(s);
    // Refuses bookmarks in skipped text and in headers or footers, unusable names and a second
    // bookmark of the same name. HasBookmark stands last because it may have to index new marks.
    if (s.SkipText() || (s.Flags & kRtfInHeaderFooter) || name.empty() || name.size() > kMaxBookmarkName ||
        s.Doc.Fields.End() > kMaxMarks || HasBookmark(s, name))
        return;
    // The charge needs the size of the name, which is moved into the mark further down.
    ChargeField(s, name.size());
    auto mark = std::make_unique<TField>();
    mark->Kind = kFieldBookmark;
    mark->Instruction = std::move(name);
    // The start is kept twice: as paragraph and character position in the mark, and as a start
    // item in the paragraph's stream below.
    mark->StartPar = s.Context.CurrentPar->Index;
    mark->StartOffset = s.Context.CurrentPar->CharCount();
    const TObjectHandle handle = s.Doc.Fields.Add(std::move(mark));
    NoteOpenField(s, handle);
    // The key comes from the stored mark because the local name has been moved from.
    s.OpenBookmarks[s.Doc.Fields.Get(handle)->Instruction] = handle;
    AppendObjectRecord(s.Context.CurrentPar->Stream, kItemRangeStart, handle);
}

// Pairs the end with its start by name. An end whose start was refused or never came finds no
// entry and leaves no trace in the text.
void ReadBookmarkEnd(TRtfReaderState& s, int32_t) {
    const std::string name = NarrowGroup(s);
    if (s.SkipText())
        return;
    // Names are unique among the bookmarks, so one at most is open.
    const auto named = s.OpenBookmarks.find(name);
    if (named == s.OpenBookmarks.end())
        return;
    const TObjectHandle mark = named->second;
    // Erased before the mark is closed, so a second end of the same name is ignored.
    s.OpenBookmarks.erase(named);
    if (!CloseOpenField(s, mark))
        return;
    // The end belongs in this paragraph when it has text or when the mark began in it. A bookmark
    // that began earlier and ends at the very start of a new paragraph is closed in the one
    // before.
    const bool here = ParHasText(*s.Context.CurrentPar) || MarkStartsCurrentParagraph(mark, RtfServices(s));
    AppendMarkEnd(mark, here, s);
}

// Removes the last item of that kind and value from the paragraph's
// stream, walking back from its end: text bytes are never 0 or 1, so a 1
// before an element boundary ends an item.
bool RemoveItem(TRtfReaderState& s, TPar& par, uint8_t kind, uint32_t value) {
    TMemory& stream = par.Stream;
    int32_t end = stream.Size();
    while (end > 0) {
        TStreamElement element;
        // No item ends at this byte, so it is text and the walk goes back by one byte.
        if (!ItemBefore(stream, end, element)) {
            --end;
            continue;
        }
        if (element.Kind == kind && element.Value == value) {
            stream.Delete(element.Offset, kItemSize);
            // The remembered scan holds byte offsets into this stream. A deletion below them
            // shifts what they point at, so they move down by one item; otherwise
            // LastCharacterItem would resume in the middle of an element.
            auto& scan = s.LastCharacter;
            if (scan.Par == &par && element.Offset < scan.ScannedTo) {
                scan.ScannedTo -= kItemSize;
                if (scan.Found && scan.Offset > element.Offset)
                    scan.Offset -= kItemSize;
            }
            return true;
        }
        // Goes on from the start of the item just looked at, so that its inner bytes are not read
        // as elements.
        end = element.Offset;
    }
    return false;
}

// Undoes a field that has no result. The start item has to be in the current paragraph, which
// holds because ReadField calls this just when no paragraph was added. The field itself goes last,
// after the stream and the open list have let go of its handle.
void DropField(TRtfReaderState& s, TObjectHandle handle) {
    RemoveItem(s, *s.Context.CurrentPar, kItemRangeStart, handle);
    CloseOpenField(s, handle);
    s.Doc.Fields.Remove(handle);
}

void AppendPlaceholderPicture(TRtfReaderState& s) {
    // A white pixel stands for the linked picture until it is fetched.
    static const uint8_t kWhitePixelPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53,
        0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xFF, 0xFF, 0x3F,
        0x00, 0x05, 0xFE, 0x02, 0xFE, 0xDC, 0xCC, 0x59, 0xE7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
        0x44, 0xAE, 0x42, 0x60, 0x82};
    try {
        auto picture = std::make_unique<TDocPicture>(s.Doc);
        // Sizes are in twips, 1440 to the inch, so the placeholder is one inch square.
        picture->Width = picture->Height = 1440;
        picture->Picture = std::make_unique<TDocObjectImage>(*picture);
        picture->Picture->Kind = kImagePng;
        picture->Picture->StoreData(kWhitePixelPng, sizeof kWhitePixelPng);
        // The picture is added before the text gets its item, since the item stores the handle.
        const TObjectHandle handle = s.Doc.Objects.Add(std::move(picture));
        AppendCharacterItem(kItemPicture, handle, kCodePicture, s);
    } catch (const std::exception&) {
        // Without a placeholder the field stays empty; the link is kept.
    }
}

// The last character item of the paragraph's stream and its offset; false
// when none or when text follows it. The scan goes on from where the last
// one for this paragraph stopped.
bool LastCharacterItem(TRtfReaderState& s, const TPar& par, TStreamElement& last) {
    auto& scan = s.LastCharacter;
    // Starts afresh for another paragraph, or when the stream has become shorter than the part
    // already scanned. Code that changes the stream without making it shorter than that has to
    // correct s.LastCharacter itself.
    if (scan.Par != &par || scan.ScannedTo > par.Stream.Size())
        scan = {&par};
    TStreamWalker walker(par.Stream, scan.ScannedTo);
    TStreamElement element;
    while (walker.Next(element)) {
        // Plain text hides the character item before it until another character item comes.
        if (!element.IsItem) {
            scan.TextAfter = true;
            continue;
        }
        // Attribute and mark items change nothing here. A picture followed by a font change is
        // still the last character; a picture followed by "a" is not.
        if (IsCharacterKind(element.Kind)) {
            scan.Found = true;
            scan.TextAfter = false;
            scan.Offset = element.Offset;
            scan.Kind = element.Kind;
            scan.Value = element.Value;
        }
    }
    // Remembered so that the next call reads just what was appended since, which keeps repeated
    // calls on a long paragraph cheap.
    scan.ScannedTo = walker.Offset();
    if (!scan.Found || scan.TextAfter)
        return false;
    last = {scan.Offset, kItemSize, true, scan.Kind, scan.Value};
    return true;
}

// An empty HYPERLINK after a picture takes the picture as its result.
bool TakePictureAsLink(TRtfReaderState& s) {
    // Moves the picture item from before the field's start item to the end of the stream. The
    // order picture, start becomes start, picture, and the end item that ReadField then appends
    // closes the link around it.
    TPar& par = *s.Context.CurrentPar;
    TMemory& stream = par.Stream;
    TStreamElement picture;
    if (!LastCharacterItem(s, par, picture) || picture.Kind != kItemPicture)
        return false;
    TStreamWalker walker(stream, picture.Offset + kItemSize);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem || element.Kind != kItemRangeEnd)
            continue;
        // The end of a hyperlink behind the picture means that an earlier link already has it; the
        // new one must not take it away.
        const TField* f = s.Doc.Fields.Get(element.Value);
        if (f && f->Kind == kFieldOrdinary && f->Type == kFieldTypeHyperlink)
            return false;
    }
    // The bytes are copied out before the deletion and appended unchanged, so the item keeps its
    // kind and handle.
    uint8_t item[kItemSize];
    stream.ReadAt(item, picture.Offset, kItemSize);
    stream.Delete(picture.Offset, kItemSize);
    stream.Append(item, kItemSize);
    // The plain text keeps its picture character last as before.
    s.LastCharacter = {&par, stream.Size(), true, false, stream.Size() - kItemSize, picture.Kind, picture.Value};
    return true;
}

void ReadFieldInstruction(TRtfReaderState& s, int32_t) {
    // Remembers whether an outer instruction is being read, so that an inner one does not clear
    // the flag too early. While it is set, ReadField skips fields nested in the code.
    const bool was = (s.Flags & kRtfInFieldInstruction) != 0;
    s.Flags |= kRtfInFieldInstruction;
    std::string code;
    ReadRtfText(&code, nullptr, -1, s);
    if (!was)
        s.Flags &= ~static_cast<uint32_t>(kRtfInFieldInstruction);
    // The text reader can stop in front of the closing brace, which has to be passed here for the
    // group to be finished.
    if (!AtEnd(s) && Peek(s) == '}')
        StepRtf(s, 1);
    // Past the limit no field is made; CurrentField stays as it was and the result is read as
    // ordinary text.
    if (s.Doc.Fields.End() > kMaxMarks)
        return;
    ChargeField(s, code.size());
    TField* field = CreateFieldFromCode(code, 255, RtfServices(s));
    if (!field)
        return;
    s.CurrentField = field;
    // The field is the last one made, and the last mark opened.
    s.CurrentFieldHandle = s.Doc.Fields.End() - 1;
    // CreateFieldFromCode opens the mark itself and does not go through NoteOpenField. Its place
    // is noted here, or CloseOpenField could not find it when ReadField ends the field.
    auto& open = RtfServices(s).OpenFields;
    if (!open.empty() && open.back() == s.CurrentFieldHandle)
        s.OpenFieldPlaces[s.CurrentFieldHandle] = open.size() - 1;
    // Stays set while the result is read; ReadField puts the former value back at the end of the
    // field.
    if (field->Type == kFieldTypeTOC)
        s.Flags |= kRtfInTocField;
}

// Reads a whole field group. ReadFieldInstruction, called through the nested groups, makes the
// field and leaves it in CurrentField; the result goes into the text as it is read; afterwards
// this method fills or drops an empty field and writes its end item.
void ReadField(TRtfReaderState& s, int32_t) {
    if (s.SkipText() || (s.Flags & kRtfInFieldInstruction)) {
        SkipRtfGroup(s);
        return;
    }
    // Fields nest in results, so the outer field's state is put aside and restored at the end.
    // Clearing it lets a group without a usable instruction be told apart.
    TField* const savedField = s.CurrentField;
    const TObjectHandle savedHandle = s.CurrentFieldHandle;
    const uint32_t savedToc = s.Flags & kRtfInTocField;
    s.CurrentField = nullptr;
    s.CurrentFieldHandle = kNoObject;
    // The state of the text before the group, compared afterwards to see whether the result added
    // anything.
    const size_t parCount = s.Pars->size();
    TPar* const startPar = s.Context.CurrentPar;
    const int32_t textLength = startPar->CharCount();

    // Format changes made inside the field end with it.
    PushRtfState(s);
    // The body of the field group: "fldinst" and "fldrslt" groups, words.
    ReadRtfGroupWords(
        s, [&](const TRtfWordCopy& w) { ApplyToText(s, w); }, [](TRtfReaderState& st) { ReadRtfGroup(true, st); });
    PopRtfState(s);

    TField* field = s.CurrentField;
    if (field) {
        const TObjectHandle handle = s.CurrentFieldHandle;
        bool dropped = false;
        // Empty means the same number of paragraphs, the same current paragraph and the same
        // character count. Attribute and mark items alone do not count as a result.
        const bool empty = s.Pars->size() == parCount && s.Context.CurrentPar == startPar &&
                           startPar->CharCount() == textLength;
        if (empty) {
            switch (field->Type) {
            case kFieldTypeSymbol: {
                int32_t code = 0;
                std::string fontName;
                ParseSymbolField(field->Instruction, code, fontName);
                // Codes below 32 would enter the text as control bytes, so 32 is the least used.
                code = std::max(code, 32);
                if (FontManagerExists() && !fontName.empty())
                    AppendAttributeItem(kCharFont,
                                        FontManager().FontIndex(fontName, kDefaultCharset, TFontManager::TShortening::No), s);
                // Codes from 256 up do not fit a text byte and become a wide character item: 8364
                // takes this way, 183 is written as a single byte.
                if (code >= 256)
                    AppendCharacterItem(kItemWideChar, static_cast<uint32_t>(code & 0xFFFF), kCodeWideChar, s);
                else {
                    const auto byte = static_cast<uint8_t>(code);
                    AppendRtfText(&byte, 1, s);
                }
                // Puts the current font back after the symbol, so that the text behind the field
                // does not take the symbol's font.
                AppendAttributeItem(kCharFont, s.CharFormat[kCharFont], s);
                break;
            }
            case kFieldTypeIncludePicture: AppendPlaceholderPicture(s); break;
            case kFieldTypePrivate:
                // A private field without a result has nothing to show and is removed with its
                // start item.
                DropField(s, handle);
                dropped = true;
                break;
            case kFieldTypeHyperlink:
                // With no picture to take, the empty link would enclose nothing and is dropped.
                if (!TakePictureAsLink(s)) {
                    DropField(s, handle);
                    dropped = true;
                }
                break;
            default: {
                // Other empty fields get a question mark, so that the mark encloses at least one
                // character.
                const uint8_t mark = '?';
                AppendRtfText(&mark, 1, s);
            }
            }
        }
        // A dropped field's handle has been removed and must not be named by an end item.
        if (!dropped) {
            CloseOpenField(s, handle);
            // A result that closed with a paragraph end leaves an empty current paragraph, and the
            // end item then goes to the one before. With a single paragraph in the list there is
            // no earlier one.
            const bool here = ParHasText(*s.Context.CurrentPar) || s.Pars->size() == 1;
            AppendMarkEnd(handle, here, s);
        }
    }
    // Takes the flag back to its value before the group: a contents field clears it again, while a
    // field inside a contents result leaves it set.
    s.Flags = (s.Flags & ~static_cast<uint32_t>(kRtfInTocField)) | savedToc;
    s.CurrentField = savedField;
    s.CurrentFieldHandle = savedHandle;
}

// --- Notes and headers ---

// A fresh paragraph list standing in for the document's while a story is read.
struct TStoryScope {
    // Saves the reader's list and current paragraph, then points both at a list of its own holding
    // one default paragraph. From then on what is read goes to that list.
    TStoryScope(TRtfReaderState& state) : S(state), SavedPars(state.Pars), SavedPar(state.Context.CurrentPar) {
        TParFormat format = DefaultParFormat();
        format[kParWidowControl] = state.Context.DefaultWidowControl;
        ChargeRtfModel(state, static_cast<int64_t>(sizeof(TPar)));
        auto par = std::make_unique<TPar>(&state.Doc);
        par->Format = format;
        // The address is taken before ownership moves into the list; the move leaves the paragraph
        // itself where it is.
        state.Context.CurrentPar = par.get();
        Pars.push_back(std::move(par));
        state.Pars = &Pars;
    }
    // Runs on early exits and exceptions too, so the reader is not left pointing at a list that is
    // going away.
    ~TStoryScope() { Restore(); }
    void Restore() {
        // A null SavedPars means already restored, so the destructor does nothing after an
        // explicit call.
        if (!SavedPars)
            return;
        S.Pars = SavedPars;
        // The last paragraph of the saved list becomes current again; the saved pointer serves
        // when that list is empty.
        S.Context.CurrentPar = SavedPars->empty() ? SavedPar : SavedPars->back().get();
        SavedPars = nullptr;
    }
    TRtfReaderState& S;
    std::vector<std::unique_ptr<TPar>>* SavedPars;
    TPar* SavedPar;
    // Owns the paragraphs of the story. Those not moved out before the scope ends are destroyed
    // with it.
    std::vector<std::unique_ptr<TPar>> Pars;
};

// Stories are numbered from 1: footnotes are 1, endnotes 2, headers and footers 3, kept at index
// story - 1. Paragraphs are appended to what earlier notes or headers left there. Their addresses
// stay the same, since just the owning pointers move.
void MoveToStory(TRtfReaderState& s, int story, std::vector<std::unique_ptr<TPar>>& pars) {
    TDocReadContext& services = RtfServices(s);
    auto& list = services.StoryPars[story - 1];
    for (auto& par : pars)
        list.push_back(std::move(par));
    services.StoryParsUsed[story - 1] = true;
    // Removes the empty pointers that the moves left behind.
    pars.clear();
}

// Makes two linked marks: an anchor around the reference in the running text, and a note mark
// around the note's own paragraphs, which go to a separate story.
void ReadFootnote(TRtfReaderState& s, int32_t) {
    // One charge for the anchor and one for the note mark.
    ChargeField(s, 0);
    ChargeField(s, 0);
    PushRtfState(s);
    TPar& par = *s.Context.CurrentPar;
    // In a paragraph without characters a note mark is added, so that there is something for the
    // anchor to enclose.
    if (!ParHasText(par))
        AppendCharacterItem(kItemSpecialChar, kCodeNoteMark, kCodeNoteMark, s);
    auto anchor = std::make_unique<TField>();
    anchor->Kind = kFieldNoteReference;
    TStreamElement character;
    const bool found = LastCharacterItem(s, par, character);
    // Automatic numbering is taken from the note mark character standing last. Another item, or
    // plain text, makes it false.
    anchor->Automatic = found && character.Kind == kItemSpecialChar && character.Value == kCodeNoteMark;
    anchor->StartPar = par.Index;
    // The anchor starts one character back, at the reference mark; the lower bound of 0 guards an
    // empty paragraph.
    anchor->StartOffset = std::max(0, par.CharCount() - 1);
    const TObjectHandle anchorHandle = s.Doc.Fields.Add(std::move(anchor));
    // The anchor encloses the last character, the reference mark.
    {
        uint8_t item[kItemSize];
        // The item is built in a stream of its own because Insert needs its finished bytes.
        TMemory one;
        AppendObjectRecord(one, kItemRangeStart, anchorHandle);
        one.ReadAt(item, 0, kItemSize);
        if (found) {
            par.Stream.Insert(item, character.Offset, kItemSize);
            // The scan stood at the end; the character moved behind the item.
            s.LastCharacter.Offset += kItemSize;
            s.LastCharacter.ScannedTo += kItemSize;
        } else {
            par.Stream.Append(item, kItemSize);
        }
        AppendObjectRecord(par.Stream, kItemRangeEnd, anchorHandle);
    }

    // Begun after the anchor is complete, since from here on the current paragraph is the note's
    // and no longer the one holding the reference.
    TStoryScope scope(s);
    auto note = std::make_unique<TField>();
    note->Kind = kFieldNote;
    note->Reference = anchorHandle;
    const TObjectHandle noteHandle = s.Doc.Fields.Add(std::move(note));
    // The anchor learns its note here, once the note has a handle; with Reference above, the two
    // can be followed in both directions.
    s.Doc.Fields.Get(anchorHandle)->Note = noteHandle;
    AppendObjectRecord(s.Context.CurrentPar->Stream, kItemRangeStart, noteHandle);

    // Cleared so that the flag tested after the body speaks for this note and not for an earlier
    // one.
    s.Flags &= ~static_cast<uint32_t>(kRtfEndnoteNote);
    ReadRtfGroupBody(s);
    // Reading the body may have added paragraphs, so the last one is looked up anew before the
    // note is closed in it.
    TPar& lastPar = *scope.Pars.back();
    s.Context.CurrentPar = &lastPar;
    AppendCharacterItem(kItemSpecialChar, kCodeParEnd, kCodeParEnd, s);
    AppendObjectRecord(lastPar.Stream, kItemRangeEnd, noteHandle);
    // Known just after the body has been read, because the word that makes it an endnote stands
    // inside the group. Both marks get the same answer, and it also picks the story.
    const bool endnote = (s.Flags & kRtfEndnoteNote) != 0;
    s.Doc.Fields.Get(noteHandle)->Endnote = endnote;
    s.Doc.Fields.Get(anchorHandle)->Endnote = endnote;
    // The paragraphs leave the scope first; then the reader goes back to the running text and the
    // note joins its story.
    auto pars = std::move(scope.Pars);
    scope.Restore();
    MoveToStory(s, endnote ? 2 : 1, pars);
    PopRtfState(s);
}

// Left pages use the even slots and the "f" words the first-page slots. The plain and right-hand
// words share one slot, for headers through the default case.
int HeaderFooterSlot(int32_t word) {
    switch (word) {
    case kRtfHeaderl: return kSlotEvenHeader;
    case kRtfFooterl: return kSlotEvenFooter;
    case kRtfFooter:
    case kRtfFooterr: return kSlotFooter;
    case kRtfHeaderf: return kSlotFirstHeader;
    case kRtfFooterf: return kSlotFirstFooter;
    default: return kSlotHeader;
    }
}

void ReadHeaderFooter(TRtfReaderState& s, int32_t word) {
    ChargeField(s, 0);
    // While this is set, ReadBookmarkStart refuses bookmarks.
    s.Flags |= kRtfInHeaderFooter;
    PushRtfState(s);
    {
        TStoryScope scope(s);
        auto mark = std::make_unique<TField>();
        mark->Kind = kFieldHeaderFooter;
        // The handle is given before the start item names it.
        const TObjectHandle handle = s.Doc.Fields.Add(std::move(mark));
        AppendObjectRecord(s.Context.CurrentPar->Stream, kItemRangeStart, handle);
        ReadRtfGroupBody(s);
        // The paragraph that the group's last paragraph end opened goes. A
        // last paragraph that holds text (a group without a final paragraph
        // end) is kept, so that its text is not lost.
        if (scope.Pars.back()->CharCount() == 0)
            scope.Pars.pop_back();
        // Nothing is left of the group, so the mark made for it is removed and the section's slot
        // stays as it was.
        if (scope.Pars.empty()) {
            s.Doc.Fields.Remove(handle);
        } else {
            TPar& last = *scope.Pars.back();
            s.Context.CurrentPar = &last;
            // The story has to close with a paragraph end; one is added when the last character is
            // something else.
            if (last.CharCount() == 0 || last.PlainText().Data()[last.CharCount() - 1] != kCodeParEnd)
                AppendCharacterItem(kItemSpecialChar, kCodeParEnd, kCodeParEnd, s);
            AppendObjectRecord(last.Stream, kItemRangeEnd, handle);
            // A later group for the same slot of this section replaces the handle. Before the
            // first section there is no slot to fill.
            if (!s.Sections.empty())
                s.Sections.back()->Slots[static_cast<size_t>(HeaderFooterSlot(word))] = handle;
            auto pars = std::move(scope.Pars);
            scope.Restore();
            MoveToStory(s, 3, pars);
        }
    }
    PopRtfState(s);
    s.Flags &= ~static_cast<uint32_t>(kRtfInHeaderFooter);
}

// --- Pictures ---

int HexValue(uint8_t b) {
    if (b >= '0' && b <= '9')
        return b - '0';
    // Setting this bit turns capitals into small letters: "F" is 0x46, becomes 0x66 and gives 15.
    b |= 0x20;
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    return -1;
}

// Collects hex digit pairs from the text of a group; other bytes are
// stepped over.
struct THexPairs {
    std::vector<uint8_t>& Out;
    // The first digit of a pair while its second is awaited; -1 when none is pending.
    int High = -1;

    void Take(TRtfReaderState& s, uint8_t b) {
        const int v = HexValue(b);
        // Steps for non-digits too, or the group loop would meet the same byte again.
        StepRtfByte(s);
        if (v < 0)
            return;
        if (High < 0) {
            High = v;
            return;
        }
        // Beyond the limit the digits are still passed, but no more bytes are stored, so the group
        // is read to its end with bounded memory. The digits "4" and "D", even with a line break
        // between them, give 4 * 16 + 13 = 77.
        if (Out.size() < kMaxPictureData)
            Out.push_back(static_cast<uint8_t>(High * 16 + v));
        High = -1;
    }
};

// Hex pairs up to and including the group's "}"; words and nested groups
// are passed over.
void ReadHexData(TRtfReaderState& s, std::vector<uint8_t>& out) {
    // The pending digit lives just for this call, so an odd digit at the end of the group is
    // dropped.
    THexPairs hex{out};
    ReadRtfGroupWords(s, [](const TRtfWordCopy&) {}, SkipRtfGroup, [&](uint8_t b) { hex.Take(s, b); });
}

// Steps to the end of a group whose "{" is behind.
void SkipRestOfGroup(TRtfReaderState& s) {
    int depth = 1;
    while (!AtEnd(s) && depth > 0) {
        const uint8_t c = Peek(s);
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        // A backslash takes the byte after it along, so that escaped braces do not change the
        // depth.
        StepRtf(s, c == '\\' ? 2 : 1);
    }
}

// One "sp" group, Position behind its word: the "sn" and "sv" texts.
void ReadShapeProperty(TRtfReaderState& s, TDocObject& picture) {
    std::string name, value;
    // Each nested group is entered by hand: step over the brace, take the word, then either read
    // the text or skip the rest. Both ways leave the position behind the group.
    PassRtfGroup(s, [&](TRtfReaderState&) {
        StepRtf(s, 1);
        TRtfWordCopy word;
        if (!AtEnd(s) && Peek(s) == '\\' && TakeControlWord(s, word) && (word.Word == kRtfSn || word.Word == kRtfSv))
            ReadRtfTextGroup(word.Word == kRtfSn ? &name : &value, nullptr, s);
        else
            SkipRestOfGroup(s);
    });
    std::string lower = name;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Other shape properties are read over and leave the object unchanged.
    if (lower != "flockaspectratio")
        return;
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    // The whole value must be a number. "0" turns uniform scaling off; "1", an empty value or "x"
    // turns it on.
    const bool number = !value.empty() && end && *end == 0;
    picture.UniformScale = static_cast<uint8_t>((number ? v : 1) != 0);
}

void ReadPicProp(TRtfReaderState& s, TDocObject& picture) {
    PassRtfGroup(s, [&](TRtfReaderState&) {
        StepRtf(s, 1);
        TRtfWordCopy word;
        if (!AtEnd(s) && Peek(s) == '\\' && TakeControlWord(s, word) && word.Word == kRtfSp)
            ReadShapeProperty(s, picture);
        else
            SkipRestOfGroup(s);
    });
}

// Reads a "pict" group into the object; false when it gives no picture.
bool ReadPictureGroup(TRtfReaderState& s, TDocObject& object) {
    // The kind and both buffers belong to the reader and are shared by its pictures, so what the
    // last picture left is cleared. -1 means that no supported kind has been named.
    s.PictureDataKind = -1;
    s.HexData.clear();
    s.JpegData.clear();
    bool wmf = false;
    int32_t sourceW = 0, sourceH = 0;
    // From the first hex digit on, the rest of the group is the picture's
    // data: words there are passed over and groups skipped.
    bool inData = false;
    THexPairs hex{s.HexData};
    ReadRtfGroupWords(
        s,
        [&](const TRtfWordCopy& w) {
            if (inData)
                return;
            const int32_t n = ControlWordValue(w.Token);
            switch (w.Word) {
            case kRtfEmfblip: s.PictureDataKind = kImageMetafile; wmf = false; break;
            case kRtfWmetafile:
                s.PictureDataKind = kImageMetafile;
                wmf = true;
                s.PictureMapMode = n;
                break;
            case kRtfPngblip: s.PictureDataKind = kImagePng; break;
            case kRtfJpegblip: s.PictureDataKind = kImageJpeg; break;
            case kRtfPicw: sourceW = n; break;
            case kRtfPich: sourceH = n; break;
            case kRtfPicwgoal: object.Width = RtfPositiveLength(n); break;
            case kRtfPichgoal: object.Height = RtfPositiveLength(n); break;
            // Scales are percentages held to 1..1000: 0 becomes 1 and 5000 becomes 1000.
            case kRtfPicscalex: object.HorizontalScale = std::clamp(n, 1, 1000); break;
            case kRtfPicscaley: object.VerticalScale = std::clamp(n, 1, 1000); break;
            case kRtfZoomtofitpage:
                // An object keeps its kind in the flag byte.
                if (!object.IsOLEObject())
                    object.Flag |= kObjectPagePicture;
                break;
            default: break;
            }
        },
        [&](TRtfReaderState&) {
            // Looked at before the data starts: JPEG data in a destination of its own, and the
            // picture's shape properties. Other groups are skipped.
            if (!inData && IsIgnorableDestinationStart(s.Here(), s.End())) {
                const int32_t word = FindDestinationWord(s);
                if (word == kRtfJpegdata || word == kRtfPicprop) {
                    // Steps over the three bytes of "{\*" to stand at the word itself.
                    StepRtf(s, 3);
                    TRtfWordCopy copy;
                    TakeControlWord(s, copy);
                    if (word == kRtfJpegdata) {
                        ReadHexData(s, s.JpegData);
                        s.PictureDataKind = kImageJpeg;
                    } else {
                        ReadPicProp(s, object);
                    }
                    return;
                }
            }
            SkipRtfGroup(s);
        },
        [&](uint8_t b) {
            // Spaces and line breaks between the words and the data are passed without starting
            // the data.
            if (!inData && HexValue(b) < 0) {
                StepRtfByte(s);
                return;
            }
            inData = true;
            hex.Take(s, b);
        });
    // Without both a known kind and some data there is no picture.
    if (s.PictureDataKind < 0 || (s.HexData.empty() && s.JpegData.empty()))
        return false;
    try {
        auto image = std::make_unique<TDocObjectImage>(object);
        image->Kind = static_cast<uint8_t>(s.PictureDataKind);
        // The flag needs the final kind as well, since a later word or JPEG data may have replaced
        // the metafile kind after wmf was set.
        image->WindowsMetafile = wmf && s.PictureDataKind == kImageMetafile;
        if (image->WindowsMetafile) {
            image->WindowsMetafileHeader.MappingMode = s.PictureMapMode;
            image->WindowsMetafileHeader.ExtentX = sourceW;
            image->WindowsMetafileHeader.ExtentY = sourceH;
        }
        // JPEG data from its own destination is preferred; otherwise the hex digits of the group
        // itself are used.
        const std::vector<uint8_t>& data =
            s.PictureDataKind == kImageJpeg && !s.JpegData.empty() ? s.JpegData : s.HexData;
        image->StoreData(data.data(), data.size());
        object.Picture = std::move(image);
        s.JpegData.clear();
        s.HexData.clear();
        // Without a usable size from the file, the picture's own pixel size is taken. The scales
        // go back to 100, so that it appears at that natural size.
        if (object.Width <= 0 || object.Height <= 0) {
            int32_t w = 0, h = 0;
            if (!object.Picture->NaturalPixelSize(w, h))
                return false; // the picture readers refused the data
            object.HorizontalScale = object.VerticalScale = 100;
            object.Width = s.Doc.PixelsToTwips(w);
            object.Height = s.Doc.PixelsToTwips(h);
            if (PictureMemory().OverLimit())
                object.Picture->SetReleased(true);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void ReadPicture(TRtfReaderState& s, int32_t) {
    if (s.Flags & kRtfInObject) {
        // Inside an object the picture becomes the object's display picture. A failed read may
        // have left one half set up, so it is cleared, and ReadObject then drops the object.
        if (s.CurrentObject && !ReadPictureGroup(s, *s.CurrentObject))
            s.CurrentObject->Picture.reset();
        return;
    }
    ChargeRtfModel(s, kObjectCost);
    auto picture = std::make_unique<TDocPicture>(s.Doc);
    // The group is read even when text is being skipped, so that the position ends up behind it.
    if (!ReadPictureGroup(s, *picture) || s.SkipText())
        return;
    const TObjectHandle handle = s.Doc.Objects.Add(std::move(picture));
    // Pictures for list bullets are collected by handle and put no character into the text.
    if (s.Flags & kRtfInListPicture)
        s.ListPictures.push_back(handle);
    else
        AppendCharacterItem(kItemPicture, handle, kCodePicture, s);
}

void ReadObjectText(TRtfReaderState& s, int32_t word) {
    const std::string text = NarrowGroup(s);
    if (!s.CurrentObject)
        return;
    auto& ole = static_cast<TDocOLEObject&>(*s.CurrentObject);
    (word == kRtfObjclass ? ole.ClassText : ole.NameText) = text;
}

void ReadObjectData(TRtfReaderState& s, int32_t) {
    std::vector<uint8_t> data;
    // Read even without a current object, so that the group is passed.
    ReadHexData(s, data);
    if (s.CurrentObject)
        static_cast<TDocOLEObject&>(*s.CurrentObject).NativeData = std::move(data);
}

// Word puts an object's display picture inside plain groups of the result
// ("{\\rtlch ... {\\*\\shppict{\\pict ...}}}"): plain groups are scanned
// as part of the result, not passed over with what they hold.
constexpr int32_t kMaxResultGroupDepth = 32;

void ReadResult(TRtfReaderState& s, int32_t) {
    // A plain group is entered in place rather than read by a call of its
    // own, so nesting costs no stack: each "}" the group loop stops at
    // closes the innermost group open.
    int32_t depth = 1;
    const auto onGroup = [&](TRtfReaderState&) {
        // A known destination, such as a picture, is read by its own handler. Unknown ignorable
        // groups and those nested too deep are skipped.
        const int32_t word = FindDestinationWord(s);
        if (word >= 0) {
            ReadRtfDestination(word, s.Token.Length, s);
        } else if (IsIgnorableDestinationStart(s.Here(), s.End()) || depth >= kMaxResultGroupDepth) {
            SkipRtfGroup(s);
        } else {
            StepRtf(s, 1);
            ++depth;
        }
    };
    // For a result holding "{a{b}}" depth rises from 1 to 3, and three closing braces bring it to
    // 0. The end test stops the loop when the file breaks off inside a group.
    while (depth > 0 && !AtEnd(s)) {
        ReadRtfGroupWords(s, [](const TRtfWordCopy&) {}, onGroup);
        --depth;
    }
}

void ReadObject(TRtfReaderState& s, int32_t) {
    // An object inside another object is passed over, so there is one object being filled at a
    // time.
    if (s.Flags & kRtfInObject) {
        SkipRtfGroup(s);
        return;
    }
    s.Flags |= kRtfInObject;
    ChargeRtfModel(s, kObjectCost);
    auto object = std::make_unique<TDocOLEObject>(s.Doc);
    TDocOLEObject* const savedObject = s.CurrentObject;
    // The handlers for class, name, data and picture find the object here while the body is read.
    // It is not in the document yet and is destroyed on return if it proves unusable.
    s.CurrentObject = object.get();
    // Zero means no kind was named in the group; it becomes 1 below.
    s.ObjectKind = 0;
    ReadRtfGroupBody(s);
    s.CurrentObject = savedObject;
    s.Flags &= ~static_cast<uint32_t>(kRtfInObject);
    // The display picture is what the text shows for an object, so an object without stored
    // picture data is left out together with its native data.
    if (!object->Picture || object->Picture->DataFileName().empty() || s.SkipText())
        return;
    object->Flag = static_cast<uint8_t>(s.ObjectKind == 0 ? 1 : s.ObjectKind);
    const TObjectHandle handle = s.Doc.Objects.Add(std::move(object));
    AppendCharacterItem(kItemOleObject, handle, kCodeOleObject, s);
}

// --- 8-bit and 16-bit texts ---

void ReadUpr(TRtfReaderState& s, int32_t) {
    // The group holds the same text twice, first in 8-bit and then in Unicode form. The first is
    // skipped, so that the text does not appear twice.
    bool first = true;
    PassRtfGroup(s, [&](TRtfReaderState&) {
        if (first) {
            SkipRtfGroup(s);
            first = false;
        } else {
            ReadNestedDestination(s);
        }
    });
}

void ReadUd(TRtfReaderState& s, int32_t) {
    // Format changes inside the group do not reach the text after it.
    PushRtfState(s);
    ReadRtfGroupWords(s, [&](const TRtfWordCopy& w) { ApplyToText(s, w); }, ReadNestedDestination);
    PopRtfState(s);
}

} // namespace

void InstallRtfContentReaders() {
    // The table is indexed by control word and has to be filled before a file is read. The handler
    // is given the word it was found by, which lets one function serve several words.
    auto& h = RtfDestinationHandlers();
    for (int32_t word : {kRtfTitle, kRtfSubject, kRtfAuthor, kRtfOperator, kRtfKeywords, kRtfDoccomm})
        h[static_cast<size_t>(word)] = ReadInfoText;
    for (int32_t word : {kRtfCreatim, kRtfRevtim, kRtfPrintim})
        h[static_cast<size_t>(word)] = ReadDateGroup;
    h[kRtfGenerator] = ReadGenerator;
    h[kRtfAutosavedorigname] = ReadAutosavedName;
    h[kRtfAutosavedorigfmt] = ReadAutosavedFormat;
    h[kRtfBkmkstart] = ReadBookmarkStart;
    h[kRtfBkmkend] = ReadBookmarkEnd;
    h[kRtfField] = ReadField;
    h[kRtfFldinst] = ReadFieldInstruction;
    h[kRtfFootnote] = ReadFootnote;
    for (int32_t word : {kRtfHeader, kRtfHeaderl, kRtfHeaderr, kRtfHeaderf, kRtfFooter, kRtfFooterl, kRtfFooterr,
                         kRtfFooterf})
        h[static_cast<size_t>(word)] = ReadHeaderFooter;
    h[kRtfPict] = ReadPicture;
    h[kRtfObject] = ReadObject;
    h[kRtfObjclass] = ReadObjectText;
    h[kRtfObjname] = ReadObjectText;
    h[kRtfObjdata] = ReadObjectData;
    h[kRtfResult] = ReadResult;
    h[kRtfUpr] = ReadUpr;
    h[kRtfUd] = ReadUd;
}
