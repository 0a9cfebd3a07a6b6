/*
 * Turns RTF bytes into document paragraphs, each holding a record stream and a parallel plain
 * text. Control starts in ReadRtf, which finds the first brace and calls ReadRtfGroup; that
 * recurses through ReadGroupBody for nested groups and hands destinations to ReadRtfDestination,
 * which runs a handler from a table, reads the group as ordinary text or skips it. All of them
 * share one TRtfReaderState with the read position, current formats, flags, group depth and a
 * stack of saved states. Step is the way forward through the buffer and may refill it, so pointers
 * into the buffer must be taken again after each step.
 */
#include "files/RtfReader.h"

#include "document/Fields.h"

#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/ReaderServices.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include "document/Layout.h"

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// A limit of zero or less gives 0 without calling CountPlainChars, so callers may pass what is
// left of a buffer unchecked.
int32_t CountPlainBytes(const uint8_t* bytes, int32_t limit) { return limit > 0 ? CountPlainChars(bytes, limit) : 0; }

// Text bytes of RTF: everything but the controls and the escaped characters.
int32_t CountTextBytes(const uint8_t* bytes, int32_t limit) {
    int32_t n = 0;
    while (n < limit && bytes[n] >= 32 && bytes[n] != '\\' && bytes[n] != '{' && bytes[n] != '}')
        ++n;
    return n;
}

// Words that open a destination, a group whose content is not plain document text by default.
// DestinationTable looks each one up by name, so the order here does not matter.
const char* const kDestinationWords[] = {
    "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atnicn", "atnid", "atnref",
    "atntime", "atrfend", "atrfstart", "author", "autosavedorigfmt", "autosavedorigname",
    "bkmkend", "bkmkstart", "buptim", "colortbl", "comment", "company", "creatim", "datafield",
    "do", "doccomm", "dptxbxtext", "falt", "field", "file", "filetbl", "fldinst", "fldrslt",
    "fnetwork", "fontemb", "fontfile", "fonttbl", "footer", "footerf", "footerl", "footerr",
    "footnote", "ftncn", "ftnsep", "ftnsepc", "generator", "header", "headerf", "headerl",
    "headerr", "info", "jpegdata", "keywords", "levelnumbers", "leveltext", "lfolevel", "list",
    "listlevel", "listoverride", "listoverridetable", "listpicture", "listtable", "listtext",
    "nextfile", "nonshppict", "objalias", "objclass", "objdata", "object", "objname", "objsect",
    "objtime", "operator", "picprop", "pict", "pn", "pnseclvl", "pntext", "pntxta", "pntxtb",
    "printim", "private1", "result", "revtbl", "revtim", "rxe", "shppict", "stylesheet",
    "subject", "tc", "template", "title", "txe", "ud", "upr", "xe",
};

// Built once, on the first call, as one flag per word number, so that later tests are an array
// access instead of a string search.
const std::array<bool, kRtfWordCount>& DestinationTable() {
    static const std::array<bool, kRtfWordCount> table = [] {
        std::array<bool, kRtfWordCount> t{};
        for (const char* word : kDestinationWords) {
            const auto it = std::find(RtfWordNames.begin(), RtfWordNames.end(), word);
            // A listed name that RtfWordNames lacks is passed over without notice and gets no
            // flag.
            if (it != RtfWordNames.end())
                t[static_cast<size_t>(it - RtfWordNames.begin())] = true;
        }
        return t;
    }();
    return table;
}

void Step(TRtfReaderState& s, int32_t n) {
    // Clamped to what is left, so the position never passes the end of the buffer. There is no
    // lower clamp: callers pass zero or more.
    s.Context.Position += std::min(n, s.Left());
    // A refill is due only when the look-ahead runs short; asking for one at
    // every step would cost a call per byte read.
    if (s.Left() < kReadLookAhead && s.Context.ReadNextChunk)
        s.Context.ReadNextChunk();
}

// The token is copied out of the buffer: a refill may move the bytes it
// was cut from before the reader is done with it.
struct TTokenCopy {
    // Token.Start points into Bytes of the same object once CutToken has run. Copying the struct
    // leaves the new token pointing at the old bytes, so Start must then be aimed again, as
    // TakeControlWord does.
    std::array<uint8_t, kMaxRtfTokenLength> Bytes{};
    TRtfToken Token;
};

// Cuts the control word at p + 1 (p is a backslash) into the copy.
void CutToken(uint8_t* p, const uint8_t* end, TTokenCopy& copy) {
    // Length leaves out the backslash, which is why callers step 1 + Length. The copy relies on
    // Length staying within kMaxRtfTokenLength.
    ParseControlWord(p + 1, end, copy.Token);
    std::memcpy(copy.Bytes.data(), copy.Token.Start, static_cast<size_t>(copy.Token.Length));
    copy.Token.Start = copy.Bytes.data();
}

bool IsBinWord(const TRtfToken& token) {
    // NameLength covers the letters without the number, so "\bin12" matches here and its 12 is
    // read separately by ControlWordValue.
    return token.NameLength == 3 && std::memcmp(token.Start, "bin", 3) == 0;
}

// Writable view of the current position, for the calls that decode in place. It goes stale with
// the next Step, as a refill may replace the buffer.
uint8_t* Mutable(TRtfReaderState& s) { return s.Context.Buffer + s.Context.Position; }

// Decoded escape bytes and raw binary data are taken like text: plain runs,
// the special bytes, and nothing of the rest.
// In a font of a double-byte code page, 150, 151 and 160 are lead or trail
// bytes of characters, not dashes and spaces.
bool InDoubleByteFont(const TRtfReaderState& s) { return IsDoubleByteFont(s.CharFormat[kCharFont]); }

void AppendDecodedBytes(const uint8_t* bytes, int32_t count, TRtfReaderState& s) {
    int32_t i = 0;
    while (i < count) {
        const int32_t run = CountPlainBytes(bytes + i, count - i);
        if (run > 0) {
            AppendRtfText(bytes + i, run, s);
            i += run;
            continue;
        }
        // In a double-byte font an escaped backslash or brace is the trail
        // byte of a character: dropping it would break the character.
        const uint8_t b = bytes[i];
        // Outside a double-byte font these bytes go to AppendSpecialByte, which turns 150, 151 and
        // 160 into special characters and appends nothing for a backslash or brace.
        if ((b == '\\' || b == '{' || b == '}' || b == 150 || b == 151 || b == 160) && InDoubleByteFont(s))
            AppendRtfText(&b, 1, s);
        else
            AppendSpecialByte(b, s);
        // A byte that gives no plain run is used up singly, so the loop moves on even when nothing
        // was appended for it.
        ++i;
    }
}

// Mac text, converted in place to code page 1252: the bytes that become
// dashes or a no-break space are taken as those special characters, and a
// character 1252 lacks ("∞", "π", the Apple logo ...) as a 16-bit one.
void AppendMacText(uint8_t* bytes, int32_t count, TRtfReaderState& s) {
    // First converted byte not yet appended. For the three bytes "a∞b" the loop stops at index 1,
    // appends "a", then the wide character, and sets start to 2; the last call appends "b".
    int32_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TMacRomanChar c = MacRomanChar(bytes[i]);
        if (c.Ansi >= 0) {
            bytes[i] = static_cast<uint8_t>(c.Ansi);
            continue;
        }
        // What came before goes out first, or the wide character would land ahead of it in the
        // paragraph.
        AppendDecodedBytes(bytes + start, i - start, s);
        AppendRtfWideChar(c.Unicode, s);
        start = i + 1;
    }
    AppendDecodedBytes(bytes + start, count - start, s);
}

// Binary data after "\binN" is stepped over as a whole, so that braces in
// it never count as groups. With `take` the bytes are read as text.
void PassBinaryData(int32_t count, bool take, TRtfReaderState& s) {
    // The data may span several refills. With 5000 bytes announced and 3000 in the buffer, the
    // first pass takes 3000, Step refills, and the next passes take the other 2000. A zero or
    // negative count does nothing, and input that ends early ends the loop.
    while (count > 0 && s.Left() > 0) {
        const int32_t n = std::min(count, s.Left());
        if (take && !s.SkipText())
            AppendDecodedBytes(s.Here(), n, s);
        count -= n;
        Step(s, n);
    }
}

// At a backslash: "\binN" with its data is passed over; false for any
// other control.
bool SkipBinWord(TRtfReaderState& s) {
    if (s.Left() < 4 || !IsControlWordStart(s.Here(), s.End()))
        return false;
    // A cheap test before the token is cut: setting bit 0x20 folds capitals to small letters, as
    // 'B' (0x42) becomes 'b' (0x62). The four bytes read are covered by the check on Left above.
    const uint8_t* p = s.Here();
    if ((p[1] | 0x20) != 'b' || (p[2] | 0x20) != 'i' || (p[3] | 0x20) != 'n')
        return false;
    TTokenCopy copy;
    CutToken(Mutable(s), s.End(), copy);
    // A longer name such as "\bind" passes the three-letter test and is turned away here. Nothing
    // has been stepped over yet, so the caller can still handle the word itself.
    if (!IsBinWord(copy.Token))
        return false;
    Step(s, 1 + copy.Token.Length);
    PassBinaryData(ControlWordValue(copy.Token), false, s);
    return true;
}

void HandleHexEscapes(TRtfReaderState& s) {
    uint8_t* p = Mutable(s);
    const int32_t length = s.Left();
    // The result of DecodeHexEscapes is taken as the bytes left after the run of escapes, and each
    // escape is four bytes long. With 20 bytes ahead and 8 returned, 12 / 4 = 3 characters were
    // decoded, and they now lie at p[0] to p[2].
    const int32_t decoded = (length - DecodeHexEscapes(p, length)) / 4;
    // No valid escape follows: just the backslash and quote are passed, and what comes after them
    // is read as text.
    if (decoded == 0) {
        Step(s, 2);
        return;
    }
    if (!s.SkipText()) {
        if (s.Flags & kRtfMacText)
            AppendMacText(p, decoded, s);
        else
            AppendDecodedBytes(p, decoded, s);
    }
    // Steps over the escapes as they stood in the file, four bytes for each decoded one, also when
    // the text itself is being skipped.
    Step(s, 4 * decoded);
}

void AppendPlainRun(int32_t run, TRtfReaderState& s) {
    uint8_t* p = Mutable(s);
    if (!s.SkipText()) {
        // The conversion overwrites the bytes in the read buffer. They must not be read again, and
        // the Step below leaves them behind.
        if (s.Flags & kRtfMacText)
            AppendMacText(p, run, s);
        else
            AppendRtfText(p, run, s);
    }
    Step(s, run);
}

TParFormat& CurrentParFormat(TRtfReaderState& s);

void ApplyWord(const TRtfToken& token, int32_t word, TRtfReaderState& s) {
    // Inside the style sheet, words shape the style being defined instead of the text. Until a
    // style is current they fall through to the text formats.
    if ((s.Flags & kRtfInStylesheet) && s.CurrentStyle) {
        ApplyRtfControlWord(token, word, s.CurrentStyle->CharFormat, s.CurrentStyle->ParFormat, s);
        return;
    }
    ApplyRtfControlWord(token, word, s.CharFormat, CurrentParFormat(s), s);
}

// A reference into the current paragraph. AppendParagraph makes another paragraph current, so take
// the reference anew after it instead of keeping one.
TParFormat& CurrentParFormat(TRtfReaderState& s) { return s.Context.CurrentPar->Format; }

// At a backslash inside a group body.
void HandleBackslash(TRtfReaderState& s) {
    const uint8_t* p = s.Here();
    // A lone backslash as the last byte of the input has nothing to escape and is dropped.
    if (s.Left() < 2) {
        Step(s, 1);
        return;
    }
    const uint8_t next = p[1];
    if (IsControlWordStart(p, s.End())) {
        TTokenCopy copy;
        // Cut before the Step below, which may refill the buffer the word stands in.
        CutToken(Mutable(s), s.End(), copy);
        s.Token = copy.Token;
        Step(s, 1 + copy.Token.Length);
        // Binary data met in a group body is taken as text. SkipBinWord, used where content is
        // passed over, drops it.
        if (IsBinWord(copy.Token)) {
            PassBinaryData(ControlWordValue(copy.Token), true, s);
            return;
        }
        s.Token = copy.Token;
        ApplyWord(copy.Token, FindRtfControlWord(copy.Token), s);
        return;
    }
    switch (next) {
    // A backslash before a line break means the same as "\par". For backslash, CR, LF the CR is
    // consumed here, and the LF left over is dropped by ReadGroupBody.
    case '\n':
    case '\r':
        ApplyWord(ParToken(), kRtfPar, s);
        Step(s, 2);
        return;
    case '\'':
        HandleHexEscapes(s);
        return;
    case '-':
    case '_':
    case '~':
        if (!s.SkipText()) {
            const uint8_t code = next == '-' ? kCodeOptionalHyphen
                                 : next == '_' ? kCodeNonBreakingHyphen
                                               : kCodeNoBreakSpace;
            AppendCharacterItem(kItemSpecialChar, code, code, s);
        }
        Step(s, 2);
        return;
    // These stand for themselves. The byte comes from the local copy, and it must not go back
    // through ReadGroupBody, where it would act as a control.
    case '\\':
    case '{':
    case '}':
        if (!s.SkipText())
            AppendRtfText(&next, 1, s);
        Step(s, 2);
        return;
    // A control symbol not handled here is dropped along with its backslash.
    default:
        Step(s, 2);
        return;
    }
}

void ReadGroupBody(TRtfReaderState& s) {
    // Starts after the opening brace and consumes the closing one that matches it. Nested groups
    // are read by recursion, so a "}" seen here belongs to this group. Input that ends without one
    // ends the loop as well.
    while (s.Context.Position < s.Context.BufferLength) {
        const uint8_t b = *s.Here();
        switch (b) {
        case 9:
        case 10:
        case 13:
        case 150:
        case 151:
        case 160:
            if (!s.SkipText()) {
                // In a double-byte font the three high values stay raw bytes. Otherwise
                // AppendSpecialByte makes a special character of them and of the tab, and appends
                // nothing for line breaks.
                if (b != 9 && b != 10 && b != 13 && InDoubleByteFont(s))
                    AppendRtfText(&b, 1, s);
                else
                    AppendSpecialByte(b, s);
            }
            Step(s, 1);
            continue;
        case '\\':
            HandleBackslash(s);
            continue;
        case '{':
            if (IsIgnorableDestinationStart(s.Here(), s.End())) {
                // FindDestinationWord also leaves the token whose length the next call needs. With
                // -1 for an unknown word, ReadRtfDestination finds no handler and skips the group,
                // as "\*" asks.
                const int32_t word = FindDestinationWord(s);
                ReadRtfDestination(word, s.Token.Length, s);
            } else {
                ReadRtfGroup(true, s);
            }
            continue;
        case '}':
            Step(s, 1);
            return;
        default: {
            const int32_t run = CountPlainBytes(s.Here(), s.Left());
            // A byte that is neither plain nor handled above is stepped over singly, or the loop
            // would stand still.
            if (run > 0)
                AppendPlainRun(run, s);
            else
                Step(s, 1);
        }
        }
    }
}

// Counts a group as open for as long as the guard lives, so that early returns and exceptions
// bring the depth down again too.
struct TDepthGuard {
    explicit TDepthGuard(TRtfReaderState& s) : State(s) { ++State.GroupDepth; }
    ~TDepthGuard() { --State.GroupDepth; }
    TRtfReaderState& State;
};

// A paragraph appended to the list being filled; the one it follows is
// finished and counts against the memory budget.
TPar& AppendParagraph(TRtfReaderState& s, const TParFormat& format) {
    // Must come before CurrentPar changes, as it works on that paragraph. It also records the size
    // hints that ReserveRtfParagraph uses for the new one.
    FinishRtfParagraph(s);
    auto par = std::make_unique<TPar>(&s.Doc);
    ReserveRtfParagraph(s, *par);
    par->Format = format;
    // Taken before the push, so the index equals the place the paragraph gets: with three in the
    // list the new one is number 3.
    par->Index = static_cast<int32_t>(s.Pars->size());
    TPar& added = *par;
    s.Pars->push_back(std::move(par));
    s.Context.CurrentPar = &added;
    return added;
}

void ShowOpenError(const TRtfReadContext& context) {
    // Reading from anything but a file fails silently here, and the caller learns of it from the
    // return value alone.
    if (!context.FileSource)
        return;
    char text[1200];
    // snprintf cuts a long file name so that the message fits the buffer, terminator included.
    std::snprintf(text, sizeof text, "Error opening document \"%s\".", context.FileName.c_str());
    ShowError(text);
}

} // namespace

void StepRtf(TRtfReaderState& s, int32_t n) { Step(s, n); }

void ChargeRtfParagraph(TRtfReaderState& s, const TPar& par) {
    ChargeDocumentMemory(*s.Context.Services, ParagraphMemoryCost(par));
}

void FinishRtfParagraph(TRtfReaderState& s) {
    TPar& par = *s.Context.CurrentPar;
    // Both sizes are noted before the plain text is released below; they set the room reserved for
    // the next paragraph.
    s.StreamSizeHint = par.Stream.Size();
    s.TextSizeHint = par.CharCount();
    par.Stream.ShrinkToFit();
    par.MutablePlainText().ShrinkToFit();
    ChargeRtfParagraph(s, par);
    // Made again once the whole file is read (see OpenDocument), where the
    // plain texts lie side by side instead of among the paragraphs.
    ReleaseReadPlainText(*s.Context.Services, par);
}

void ReserveRtfParagraph(TRtfReaderState& s, TPar& par) {
    // Paragraphs of a file tend to be alike: room for a quarter more than
    // the last one took, within what a paragraph of any size starts with.
    // Rounded up to a power of two, so that the block the last paragraph
    // gave back when it was trimmed is the size asked for next.
    const auto room = [](int32_t last) {
        // After a paragraph of 500 bytes the target is 500 + 125 + 16 = 641, so the size doubles
        // from 128 to 1024. An empty one gives 128, and growth stops at 65536 however long the
        // last one was.
        int32_t size = 128;
        while (size < last + last / 4 + 16 && size < (1 << 16))
            size *= 2;
        return size;
    };
    par.Stream.Reserve(room(s.StreamSizeHint));
    par.MutablePlainText().Reserve(room(s.TextSizeHint));
}

void ChargeRtfModel(TRtfReaderState& s, int64_t bytes) { ChargeDocumentMemory(*s.Context.Services, bytes); }

void ReadRtfGroupBody(TRtfReaderState& s) { ReadGroupBody(s); }

bool TakeControlWord(TRtfReaderState& s, TRtfWordCopy& out) {
    // Not at a control word: false, with nothing consumed and the out parameter untouched.
    if (s.Left() < 2 || !IsControlWordStart(s.Here(), s.End()))
        return false;
    TTokenCopy copy;
    CutToken(Mutable(s), s.End(), copy);
    out.Bytes = copy.Bytes;
    out.Token = copy.Token;
    // The copied token still points into the local copy, which dies on return, so it is aimed at
    // the caller's bytes.
    out.Token.Start = out.Bytes.data();
    Step(s, 1 + copy.Token.Length);
    if (IsBinWord(out.Token)) {
        PassBinaryData(ControlWordValue(out.Token), false, s);
        // The word and its data are already consumed here, so the result is true, with -1 to tell
        // the caller there is nothing to apply.
        out.Word = -1;
        return true;
    }
    out.Word = FindRtfControlWord(out.Token);
    return true;
}

TDocReadContext& RtfServices(TRtfReaderState& s) {
    TDocReadContext& services = *s.Context.Services;
    // Document and current paragraph are set again at each call, because the current paragraph
    // changes as paragraphs are added. Ask for the services afresh after appending one.
    services.Doc = &s.Doc;
    services.CurrentPar = s.Context.CurrentPar;
    return services;
}

// One entry for each word number, shared by all reads. ReadRtfDestination skips the group of a
// destination left empty here, unless it is one that it reads as ordinary text.
std::array<TRtfDestinationHandler, kRtfWordCount>& RtfDestinationHandlers() {
    static std::array<TRtfDestinationHandler, kRtfWordCount> handlers;
    return handlers;
}

bool IsRtfDestinationWord(int32_t word) {
    // The range test lets a search result be passed straight in: -1 for a word not found simply
    // gives false.
    return word >= 0 && word < kRtfWordCount && DestinationTable()[static_cast<size_t>(word)];
}

uint32_t CurrentFontCodePage(const TRtfReaderState& s) {
    const int32_t font = s.CharFormat[kCharFont];
    // A font number outside the registry, or no font manager at all, falls back to the user's code
    // page, and to 1252 when that is zero.
    if (FontManagerExists() && font >= 0 &&
        font < static_cast<int32_t>(FontManager().Registry().size()))
        return CharsetToCodePage(static_cast<uint8_t>(FontManager().Entry(font).Charset));
    return UserCodePage ? UserCodePage : 1252;
}

void AppendRtfText(const uint8_t* bytes, int32_t count, TRtfReaderState& s) {
    TPar& par = *s.Context.CurrentPar;
    TMemory& plainText = par.MutablePlainText();
    // Text goes into the stream and the plain text alike. Appending to just one would put the two
    // out of step.
    par.Stream.Append(bytes, count);
    plainText.Append(bytes, count);
}

void AppendAttributeItem(int slot, int32_t value, TRtfReaderState& s) {
    // Goes into the stream alone: a change of format takes up no character in the plain text.
    AppendObjectRecord(s.Context.CurrentPar->Stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(value));
}

void AppendCharacterItem(uint8_t kind, uint32_t value, uint8_t plainByte, TRtfReaderState& s) {
    TPar& par = *s.Context.CurrentPar;
    TMemory& plainText = par.MutablePlainText();
    AppendObjectRecord(par.Stream, kind, value);
    // However long the record in the stream is, the plain text gets one byte, so the item counts
    // as a single character there.
    plainText.AppendByte(plainByte);
}

void AppendRtfWideChar(char16_t c, TRtfReaderState& s) {
    const uint8_t code = SpecialCharCode(c);
    // 255 means that the character has no special code. It is then stored as a 16-bit value, with
    // kCodeWideChar holding its place in the plain text.
    if (code == 255)
        AppendCharacterItem(kItemWideChar, c, kCodeWideChar, s);
    else
        AppendCharacterItem(kItemSpecialChar, code, code, s);
}

bool AppendSpecialByte(uint8_t byte, TRtfReaderState& s) {
    uint8_t code;
    switch (byte) {
    case 9: code = kCodeTab; break;
    case 150: code = kCodeEnDash; break;
    case 151: code = kCodeEmDash; break;
    case 160: code = kCodeNoBreakSpace; break;
    // Nothing is appended for other bytes. ReadGroupBody drops line breaks this way.
    default: return false;
    }
    AppendCharacterItem(kItemSpecialChar, code, code, s);
    return true;
}

void FlushReaderTabs(TRtfReaderState& s) {
    TTabTable& tabs = s.Context.ReaderTabs;
    if (tabs.Count() == 0)
        return;
    // The stops gathered so far are sorted, interned as one table and set in the paragraph, then
    // cleared so that they do not carry over to the next. With none gathered the paragraph keeps
    // the table it has.
    tabs.Sort();
    if (TabManager())
        CurrentParFormat(s)[kParTabTable] = TabManager()->Intern(tabs);
    tabs.Clear();
}

void PushRtfState(TRtfReaderState& s) {
    // Pending stops belong to the outer paragraph format and must be in it before it is saved.
    // Left pending, they would be set inside the group and undone when it closes.
    FlushReaderTabs(s);
    s.States.push_back({s.CharFormat, CurrentParFormat(s), s.UnicodeSkip, s.SkipText()});
}

void PopRtfState(TRtfReaderState& s) {
    if (s.States.empty())
        return;
    const TRtfSavedState saved = s.States.back();
    s.States.pop_back();
    // The stream has no notion of groups, so their end is written out as changes: one record for
    // each slot whose value differs from the saved one. A group that changed two slots leaves two
    // records, and one that changed none leaves nothing.
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
        if (saved.CharFormat[slot] == s.CharFormat[slot])
            continue;
        AppendAttributeItem(slot, saved.CharFormat[slot], s);
        s.CharFormat[slot] = saved.CharFormat[slot];
    }
    // Goes to the paragraph current now, which is another than at the push if the group contained
    // a paragraph end.
    CurrentParFormat(s) = saved.ParFormat;
    s.UnicodeSkip = saved.UnicodeSkip;
    // Of the flags, only this one is saved with a group; the others keep what the group left in
    // them.
    if (saved.SkipText)
        s.Flags |= kRtfSkipText;
    else
        s.Flags &= ~static_cast<uint32_t>(kRtfSkipText);
}

void ApplyPlain(TCharFormat& format, TRtfReaderState& s) {
    const TCharFormat& defaults = s.Doc.DefaultCharFormat;
    // Slots below the language get a record just where they differ from the defaults. The language
    // is set and recorded in any case, and slots above it are left alone.
    for (int slot = 0; slot < kCharLanguage; ++slot) {
        if (format[slot] == defaults[slot])
            continue;
        format[slot] = defaults[slot];
        AppendAttributeItem(slot, format[slot], s);
    }
    format[kCharLanguage] = defaults[kCharLanguage];
    AppendAttributeItem(kCharLanguage, format[kCharLanguage], s);
}

void EndRtfParagraph(TRtfReaderState& s) {
    // The order matters: the end mark and the pending tab stops belong to the paragraph being
    // closed, and the format is copied for the next one only after the stops are in it.
    AppendCharacterItem(kItemSpecialChar, kCodeParEnd, kCodeParEnd, s);
    FlushReaderTabs(s);
    const TParFormat format = CurrentParFormat(s);
    AppendParagraph(s, format);
    const TCharFormat& defaults = s.Doc.DefaultCharFormat;
    // The new stream starts out with no records, so it is given one for each slot that differs
    // from the document defaults. Nothing then has to be carried over from the paragraph before.
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot)
        if (s.CharFormat[slot] != defaults[slot])
            AppendAttributeItem(slot, s.CharFormat[slot], s);
}

uint8_t ReadUnicodeChar(const TRtfToken& token, uint32_t& codePage, char16_t& c, TRtfReaderState& s) {
    c = static_cast<char16_t>(static_cast<uint16_t>(ControlWordValue(token)));
    codePage = CodePageForChar(c, kNoCodePage);
    uint8_t result = '?';
    if (codePage != kNoCodePage) {
        std::string bytes;
        // Only a conversion to exactly one byte is usable as the narrow form. Otherwise the result
        // stays '?', while c still holds the character itself.
        if (WideToAnsi(std::u16string_view(&c, 1), codePage, bytes) == 1)
            result = static_cast<uint8_t>(bytes[0]);
    }
    // The fallback characters. They never reach past the end of the group:
    // a "}" ends them, so that the group structure stays whole.
    int32_t count = s.UnicodeSkip;
    while (count > 0 && s.Left() > 0) {
        const uint8_t b = *s.Here();
        if (b == '}')
            break;
        // A nested group is passed over whole and does not lower the count, and neither do line
        // breaks and other control bytes below.
        if (b == '{') {
            SkipRtfGroup(s);
            continue;
        }
        if (b < 32) {
            Step(s, 1);
            continue;
        }
        if (b != '\\') {
            Step(s, 1);
            --count;
            continue;
        }
        // A hex escape is one fallback character though it is four bytes long. With a skip of 2,
        // "\'81\'60" is used up in two rounds, 8 bytes in all.
        if (s.Left() >= 2 && s.Here()[1] == '\'') {
            Step(s, 4);
            --count;
            continue;
        }
        // Control words among the fallback characters are dropped without being applied or
        // counted, and "\bin" goes with its data.
        if (IsControlWordStart(s.Here(), s.End())) {
            if (SkipBinWord(s))
                continue;
            TTokenCopy copy;
            CutToken(Mutable(s), s.End(), copy);
            Step(s, 1 + copy.Token.Length);
            continue;
        }
        Step(s, 2);
        --count;
    }
    return result;
}

int32_t FindDestinationWord(TRtfReaderState& s) {
    // Expects the position at a "{" and consumes nothing. The token is cleared first, so its
    // length is 0 when no control word follows. Its Start points into the buffer and holds until
    // the next step.
    s.Token = {};
    const uint8_t* p = s.Here();
    int32_t offset;
    // The backslash stands at offset 1 in "{\word" and at offset 3 in "{\*\word".
    if (IsControlWordStart(p + 1, s.End()))
        offset = 1;
    else if (IsIgnorableDestinationStart(p, s.End()) && IsControlWordStart(p + 3, s.End()))
        offset = 3;
    else
        return -1;
    ParseControlWord(Mutable(s) + offset + 1, s.End(), s.Token);
    const int32_t word = FindRtfControlWord(s.Token);
    return IsRtfDestinationWord(word) ? word : -1;
}

void SkipRtfGroup(TRtfReaderState& s) {
    // Works from the opening brace or from inside the group. In "{a{b}c}" the depth goes 1, 2, 1,
    // and the last brace returns; started after the first brace, it goes 0, 1, 1 at the inner "}".
    int32_t depth = 0;
    while (s.Left() > 0) {
        const uint8_t b = *s.Here();
        if (b == '\\') {
            // An escape is passed as a pair, so that "\{" and "\}" do not count as braces. Binary
            // data is passed whole for the same reason.
            if (!SkipBinWord(s))
                Step(s, 2);
        } else if (b == '{') {
            ++depth;
            Step(s, 1);
        } else if (b == '}') {
            Step(s, 1);
            if (depth < 2)
                return;
            --depth;
        } else {
            Step(s, std::max(1, CountPlainBytes(s.Here(), s.Left())));
        }
    }
}

void ReadRtfGroup(bool push, TRtfReaderState& s) {
    // Recursion stops at this depth. The position is still at the opening brace, so the group is
    // skipped as a whole and reading goes on after it.
    if (s.GroupDepth >= kMaxRtfGroupDepth) {
        SkipRtfGroup(s);
        return;
    }
    TDepthGuard guard(s);
    bool pushed = false;
    if (IsControlWordStart(s.Here() + 1, s.End())) {
        const int32_t word = FindDestinationWord(s);
        // The word opens a destination. Nothing has been consumed or saved yet, so
        // ReadRtfDestination starts from the brace; it counts a depth level of its own besides
        // this one.
        if (word >= 0) {
            ReadRtfDestination(word, s.Token.Length, s);
            return;
        }
        TTokenCopy copy;
        CutToken(Mutable(s) + 1, s.End(), copy);
        // Saved before the first word is applied, so that the word's effect ends with the group.
        // ReadRtf passes false for the outermost group, which therefore writes no restoring
        // records at the end of the document.
        if (push) {
            PushRtfState(s);
            pushed = true;
        }
        // Passes the brace, the backslash and the word.
        Step(s, 2 + copy.Token.Length);
        s.Token = copy.Token;
        if (IsBinWord(copy.Token))
            PassBinaryData(ControlWordValue(copy.Token), true, s);
        else
            ApplyWord(copy.Token, FindRtfControlWord(copy.Token), s);
    } else if (IsIgnorableDestinationStart(s.Here(), s.End())) {
        const int32_t word = FindDestinationWord(s);
        ReadRtfDestination(word, s.Token.Length, s);
        return;
    } else {
        Step(s, 1);
        if (push) {
            PushRtfState(s);
            pushed = true;
        }
    }
    ReadGroupBody(s);
    if (pushed)
        PopRtfState(s);
    if (s.Context.ReportLoadingProgress)
        s.Context.ReportLoadingProgress();
}

void ReadRtfDestination(int32_t word, int32_t tokenLength, TRtfReaderState& s) {
    const bool starred = IsIgnorableDestinationStart(s.Here(), s.End());
    // Bytes from the brace through the word: "{\*\xe" with a token length of 2 gives 1 + 2 + 1 + 2
    // = 6, and "{\xe" gives 4. The token must come from FindDestinationWord at this same group.
    const int32_t header = 1 + (starred ? 2 : 0) + 1 + tokenLength;
    bool ordinary = false;
    TRtfDestinationHandler handler;
    switch (word) {
    case kRtfInfo:
    case kRtfFldrslt:
    case kRtfListoverridetable:
    case kRtfShppict:
        // These groups are containers whose content is read like any other group, with the state
        // saved around it.
        ordinary = true;
        break;
    case kRtfAutosavedorigname:
    case kRtfAutosavedorigfmt:
        if (s.Context.TrustPrivateWords)
            handler = RtfDestinationHandlers()[static_cast<size_t>(word)];
        break;
    case kRtfHeader: case kRtfHeaderl: case kRtfHeaderr: case kRtfHeaderf:
    case kRtfFooter: case kRtfFooterl: case kRtfFooterr: case kRtfFooterf:
    case kRtfFootnote:
        // Text for a story gets no stories of its own.
        if (!s.Doc.Flag(kFlagInsertHeaderFooter))
            handler = RtfDestinationHandlers()[static_cast<size_t>(word)];
        break;
    default:
        // A word of -1 leaves the handler empty, and the group is skipped below.
        if (word >= 0)
            handler = RtfDestinationHandlers()[static_cast<size_t>(word)];
        break;
    }
    if (!ordinary && !handler) {
        SkipRtfGroup(s);
        return;
    }
    if (s.GroupDepth >= kMaxRtfGroupDepth) {
        SkipRtfGroup(s);
        return;
    }
    TDepthGuard guard(s);
    // The handler starts right after the word and has to consume the closing brace, because the
    // caller goes on with the next byte. No state is saved here, so a handler that changes formats
    // must save and restore them itself.
    if (handler) {
        Step(s, header);
        handler(s, word);
        return;
    }
    PushRtfState(s);
    Step(s, header);
    ReadGroupBody(s);
    PopRtfState(s);
}

void ReadNestedDestination(TRtfReaderState& s) {
    const int32_t word = FindDestinationWord(s);
    if (word >= 0)
        ReadRtfDestination(word, s.Token.Length, s);
    else
        SkipRtfGroup(s);
}

void ReadRtfText(std::string* narrow, std::u16string* wide, int32_t terminator, TRtfReaderState& s) {
    // Nested groups are followed in this loop without recursion. The count of those still open is
    // added to GroupDepth wherever the depth limit is tested.
    int32_t opened = 0;
    // Looks at the last character collected, so the text keeps its terminator. A string that
    // already ends in it on entry stops the reading at once. A negative terminator means none.
    auto ends = [&] {
        if (terminator < 0)
            return false;
        if (narrow)
            return !narrow->empty() && static_cast<uint8_t>(narrow->back()) == terminator;
        return !wide->empty() && wide->back() == terminator;
    };
    auto appendBytes = [&](const uint8_t* bytes, int32_t count) {
        // The narrow string gets the raw bytes and takes precedence if both are given. The wide
        // one must be there when narrow is null, and is converted with the code page of the font
        // current at that moment.
        if (narrow)
            narrow->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
        else
            *wide += AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)),
                                CurrentFontCodePage(s));
    };
    while (s.Left() > 0 && !ends()) {
        const uint8_t b = *s.Here();
        if (b < 32) {
            Step(s, 1);
            continue;
        }
        if (b == '\\') {
            if (s.Left() < 2) {
                Step(s, 1);
                continue;
            }
            const uint8_t next = s.Here()[1];
            if (IsControlWordStart(s.Here(), s.End())) {
                TTokenCopy copy;
                CutToken(Mutable(s), s.End(), copy);
                s.Token = copy.Token;
                Step(s, 1 + copy.Token.Length);
                const int32_t word = FindRtfControlWord(copy.Token);
                if (IsBinWord(copy.Token)) {
                    PassBinaryData(ControlWordValue(copy.Token), false, s);
                } else if (word == kRtfU) {
                    uint32_t codePage = 0;
                    char16_t c = 0;
                    const uint8_t byte = ReadUnicodeChar(copy.Token, codePage, c, s);
                    if (narrow)
                        narrow->push_back(static_cast<char>(byte));
                    else
                        wide->push_back(c);
                } else {
                    // Other words still take effect on the current formats, so a font change
                    // inside the text selects the code page for what follows.
                    ApplyRtfControlWord(copy.Token, word, s.CharFormat, CurrentParFormat(s), s);
                }
            } else if (next == '\'') {
                uint8_t* p = Mutable(s);
                const int32_t decoded = (s.Left() - DecodeHexEscapes(p, s.Left())) / 4;
                if (decoded == 0) {
                    Step(s, 2);
                    continue;
                }
                // One byte at a time, so that a terminator among them stops the text.
                int32_t used = 0;
                while (used < decoded && !ends())
                    appendBytes(p + used++, 1);
                Step(s, 4 * used);
            } else {
                // An escaped backslash or brace is text; other control symbols are dropped.
                if (next == '\\' || next == '{' || next == '}')
                    appendBytes(&next, 1);
                Step(s, 2);
            }
            continue;
        }
        if (b == '{') {
            if (IsIgnorableDestinationStart(s.Here(), s.End())) {
                SkipRtfGroup(s);
            } else if (s.Flags & kRtfInFieldInstruction) {
                const int32_t word = FindDestinationWord(s);
                if (word == kRtfField) {
                    ReadRtfDestination(word, s.Token.Length, s);
                } else if (word >= 0 || s.GroupDepth + opened >= kMaxRtfGroupDepth) {
                    SkipRtfGroup(s);
                } else {
                    PushRtfState(s);
                    ++opened;
                    Step(s, 1);
                }
            } else if (s.GroupDepth + opened >= kMaxRtfGroupDepth) {
                SkipRtfGroup(s);
            } else {
                PushRtfState(s);
                ++opened;
                Step(s, 1);
            }
            continue;
        }
        if (b == '}') {
            // This brace closes the caller's group and is left unread. ReadRtfTextGroup is the
            // variant that consumes it.
            if (opened == 0)
                break;
            PopRtfState(s);
            --opened;
            Step(s, 1);
            continue;
        }
        int32_t run = CountTextBytes(s.Here(), s.Left());
        // The run is cut right after the first terminator, so that ends() stops there. For ';' in
        // "Arial;Times" it is found at 5 and the run becomes 6.
        if (terminator >= 0 && terminator < 256) {
            const void* found = std::memchr(s.Here(), terminator, static_cast<size_t>(run));
            if (found)
                run = static_cast<int32_t>(static_cast<const uint8_t*>(found) - s.Here()) + 1;
        }
        appendBytes(s.Here(), run);
        Step(s, run);
    }
    // A terminator or the end of the input may come inside nested groups. Their saved states are
    // taken off so that the stack is as it was on entry.
    for (; opened > 0; --opened)
        PopRtfState(s);
}

void ReadRtfTextGroup(std::string* narrow, std::u16string* wide, TRtfReaderState& s) {
    ReadRtfText(narrow, wide, -1, s);
    if (s.Left() > 0 && *s.Here() == '}')
        Step(s, 1);
}

bool ReadRtf(TRtfReadContext& context) {
    // A static initializer, so the handler tables are filled once, on the first read.
    static const bool installed = [] {
        InstallRtfTableReaders();
        InstallRtfContentReaders();
        return true;
    }();
    (void)installed;
    TDoc& doc = *context.Doc;
    TDocReadContext privateServices;
    privateServices.SourceSize = context.BufferLength;
    if (!context.Services)
        context.Services = &privateServices;
    // Clears the pointer to the local services on each way out, exceptions included, or the
    // context would keep the address of a dead object. Services supplied by the caller are left in
    // place.
    struct TServicesReset {
        TRtfReadContext& Context;
        TDocReadContext* Private;
        ~TServicesReset() {
            if (Context.Services == Private)
                Context.Services = nullptr;
        }
    } servicesReset{context, &privateServices};
    TRtfReaderState s(context, doc);
    s.Pars = &doc.Paragraphs;
    if (context.Format == 4)
        context.Position = std::min<int32_t>(42, context.BufferLength);
    s.States.push_back({doc.DefaultCharFormat, DefaultParFormat(), 1, false});
    s.CharFormat = doc.DefaultCharFormat;
    doc.RebuildSectionRanges();
    for (TSection* section : doc.SectionRanges())
        s.Sections.push_back(section);
    // The list is never left empty, as the line below uses its first section.
    if (s.Sections.empty())
        s.Sections.push_back(&doc.FinalSection());
    s.Sections.front()->PageParams.SuppressEndnotes = 1;
    AddRtfFont(s, {0x7FFFFFFF, doc.DefaultCharFormat[kCharFont], "Times New Roman", UserCharset});
    try {
        // The document begins at its first "{"; anything before it is no part of it.
        while (context.Position < context.BufferLength && context.Buffer[context.Position] != '{')
            Step(s, 1);
        // Input without any "{" reads as an empty document, not as a failure.
        if (context.Position < context.BufferLength)
            ReadRtfGroup(false, s);
        // A last paragraph without a paragraph mark keeps its tab stops too.
        FlushReaderTabs(s);
    } catch (const EAbort&) {
        return false;
    } catch (const EDocumentTooLarge&) {
        // Passed on to the caller, which has to discard the partly read document, as
        // ReadRtfFromMemory does. This handler has to stay ahead of the general one below.
        throw;
    } catch (const std::exception&) {
        ShowOpenError(context);
        return false;
    }
    return true;
}

bool ReadRtfFromMemory(TDoc& doc, const void* data, size_t length, bool trustPrivateWords) {
    // Positions and lengths are 32-bit signed numbers throughout the reader.
    if (length > static_cast<size_t>(INT32_MAX))
        return false;
    // Escapes and Mac text are converted in place, which must not touch the caller's data.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    TRtfReadContext context;
    context.Doc = &doc;
    context.Buffer = copy.data();
    context.BufferLength = static_cast<int32_t>(length);
    context.TrustPrivateWords = trustPrivateWords;
    // The text is read into the document's first paragraph, which must exist and is emptied first.
    // Later paragraphs are appended after it.
    TPar& first = doc.Par(0);
    first.Stream.Clear();
    first.MutablePlainText().Clear();
    context.CurrentPar = &first;
    TDocReadContext services;
    services.Doc = &doc;
    services.SourceSize = static_cast<int64_t>(length);
    // The file's character styles; the document's own list is replaced
    // when the file has a style sheet.
    services.ReaderStyles = std::make_unique<TStyleList>(&doc);
    context.ReaderStyles = services.ReaderStyles.get();
    context.Services = &services;
    bool ok = false;
    try {
        ok = ReadRtf(context);
    } catch (const EDocumentTooLarge&) {
        DiscardReadDocument(services);
        return false;
    }
    // Reading has moved on to the last paragraph, and the services must know it before the open
    // fields are closed.
    services.CurrentPar = context.CurrentPar;
    if (ok)
        CloseOpenFields(services);
    // Set while the list holds the main text alone. With 10 main paragraphs and 2 in the first
    // story, the counts become 10, 2, 0, 0 and the story takes places 10 and 11.
    doc.StoryCounts = {doc.ParCount(), 0, 0, 0};
    // Note and header paragraphs follow the main text, story by story.
    for (int story = 1; story <= 3; ++story) {
        for (auto& par : services.StoryPars[story - 1]) {
            par->Document = &doc;
            doc.Paragraphs.push_back(std::move(par));
            ++doc.StoryCounts[static_cast<size_t>(story)];
        }
    }
    // As an opening does: the texts the reader gave up are made again, side
    // by side.
    for (int32_t i = 0; i < doc.ParCount(); ++i) {
        // Numbered over the whole list, since the story paragraphs have only now got their places
        // in it.
        doc.Par(i).Index = i;
        doc.Par(i).PlainText();
    }
    doc.SetFlag(kFlagSectionRangesStale, true);
    return ok;
}

bool ReadRtf(TDocReadContext& context) {
    TRtfReadContext rtf;
    rtf.Doc = context.Doc;
    rtf.Format = context.Options ? context.Options->Format : kFormatRtf;
    rtf.FileSource = context.Options && context.Options->Source == kSourceFile;
    rtf.FileName = context.Options ? context.Options->FileName : std::string();
    rtf.CurrentPar = context.CurrentPar;
    rtf.ReaderStyles = context.ReaderStyles.get();
    rtf.CaretPar = context.CaretPar;
    rtf.CaretOffset = context.CaretOffset;
    rtf.OriginalFormat = static_cast<int32_t>(context.OriginalFormat);
    rtf.HasListTable = context.HasListTable;
    rtf.KeepStyleFormats = context.KeepStyleFormats;
    // The program writes its private words (an original file name, the clip
    // store mark) only into safe copies; from any other file they could rename
    // the document or hide its changes.
    rtf.TrustPrivateWords = context.Doc->Flag(kFlagRestoredFromSafeCopy);
    // With services supplied, the inner ReadRtf does not fall back on its private ones, and what
    // it gathers ends up in this context.
    rtf.Services = &context;
    rtf.ReportLoadingProgress = [&context] { ReportLoadingProgress(context); };

    // The reader works in place: a file source reads into the writable read
    // block, a memory block is copied first.
    std::vector<uint8_t> copy;
    if (context.ReadBlock) {
        rtf.Buffer = context.ReadBlock->Data();
        rtf.BufferLength = context.BufferLength;
        rtf.Position = context.Position;
        // The position is handed over before the refill, and buffer, length and position are all
        // taken back after it, because the refill may change each of them.
        rtf.ReadNextChunk = [&context, &rtf] {
            context.Position = rtf.Position;
            ReadNextChunk(context);
            rtf.Buffer = context.ReadBlock->Data();
            rtf.BufferLength = context.BufferLength;
            rtf.Position = context.Position;
        };
    } else {
        // The copy begins at the current position, so offsets in it do not match the source block.
        // That is why the position reported after reading is simply the end of the block.
        copy.assign(context.Buffer + context.Position, context.Buffer + context.BufferLength);
        rtf.Buffer = copy.data();
        rtf.BufferLength = static_cast<int32_t>(copy.size());
    }
    const bool ok = ReadRtf(rtf);
    context.Position = context.ReadBlock ? rtf.Position : context.BufferLength;
    // Written back before the result is tested, so the context reflects how far the reader got
    // even when it failed.
    context.CurrentPar = rtf.CurrentPar;
    context.CaretPar = rtf.CaretPar;
    context.CaretOffset = rtf.CaretOffset;
    context.OriginalFormat = static_cast<uint32_t>(rtf.OriginalFormat);
    context.HasListTable = rtf.HasListTable;
    context.KeepStyleFormats = rtf.KeepStyleFormats;
    if (!ok)
        return false;
    try {
        CloseOpenFields(context);
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception&) {
        ShowOpenError(rtf);
        return false;
    }
    return true;
}

