/*
 * Helpers shared by document readers: they measure runs of plain text bytes, link and repair style
 * lists, and create fields while paragraphs are being read. Most of them work on one reading
 * context and change its ReaderStyles, CurrentPar or OpenFields in place. Style links must be list
 * indices before FixUpLoadedStyles runs, since it follows them to cut loops and to settle toggled
 * attributes. An ordinary field gets its start mark and an entry in OpenFields on creation;
 * ForgetOpenField blanks such an entry, and CloseOpenFields writes the end marks for those that
 * remain.
 */
#include "files/ReaderServices.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/Styles.h"
#include "files/OpenDriver.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Bytes below 32 keep the zero they start with, so control characters end a plain run just as the
// listed exceptions do.
constexpr std::array<uint8_t, 256> MakePlainTable() {
    std::array<uint8_t, 256> t{};
    for (int b = 32; b < 256; ++b)
        t[static_cast<size_t>(b)] = 1;
    for (int b : {int{'\\'}, int{'{'}, int{'}'}, 150, 151, 160})
        t[static_cast<size_t>(b)] = 0;
    return t;
}
constexpr std::array<uint8_t, 256> kPlain = MakePlainTable();

// English, French, German, Spanish; the texts are in code page 1252.
struct TSwitchWord {
    const char* Names[4];
};
// Column 0 is the replacement, the other columns are what is looked for. Entries must be in upper
// case, because the run is upper-cased before the comparison. A literal is split after a hex
// escape when the next letter is itself a hex digit: "\xC1" "B" would otherwise be read as one
// longer escape.
const TSwitchWord kSwitchWords[] = {
    {{"ALPHABETIC", "ALPHABETIQUE", "ALPHABETISCH", "ALFAB\xC9TICO"}},
    {{"ARABIC", "ARABE", "ARABISCH", "AR\xC1" "BIGO"}},
    {{"CAPS", "INITIALESMAJ", "INITIAL", "MAY\xDASCULAS"}},
    {{"CARDTEXT", "TEXTECARD", "GRUNDTEXT", "CARDTEXTO"}},
    {{"CHARFORMAT", "FORMATCAR", "ZEICHENFORMAT", "FORMATOCAR\xC1" "C"}},
    {{"DOLLARTEXT", "TEXTEMONNAIE", "W\xC4HRUNGSTEXT", "TEXTOMONEDA"}},
    {{"FIRSTCAP", "PREMIEREMAJ", "SATZANFANGGROSS", "PRIMERAMAY\xDAS"}},
    {{"HEXLOWER", "HEXMINUSCULE", "HEXKLEINBUCHSTABEN", "HEXMIN\xDAS"}},
    {{"MERGEFORMAT", "FUSIONFORMAT", "FORMATVERBINDEN", "COMFORMATO"}},
    {{"ORDINAL", "ORDINAL", "ORDNUNGSZAHL", "ORDINAL"}},
    {{"ORDTEXT", "TEXTEORD", "ORDTEXT", "ORDTEXTO"}},
    {{"ROMANUPPER", "ROMAINMAJUSCULE", "R\xD6MISCHGROSSBUCHSTABEN", "ROMANOMAY\xDAS"}},
};

// Upper case in code page 1252: ASCII and the accented small letters.
char UpperCase1252(char ch) {
    const auto b = static_cast<uint8_t>(ch);
    // Small and capital letters lie 32 apart here, so 0xE9 becomes 0xC9. 0xF7 is the division
    // sign, and 0xFF is left out because its capital is not 32 below it.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
        return static_cast<char>(b - 32);
    return ch;
}

// Wider than IsAsciiLetter: every byte from 97 up counts, so accented letters do not break a word
// such as the Spanish one for ALPHABETIC.
bool IsSwitchLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || b >= 97; }
bool IsAsciiLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// What a character slot of a style holds for "the opposite of its base".
constexpr int32_t kToggleValue = 129;

} // namespace

bool IsPlainTextByte(uint8_t b) { return kPlain[b] != 0; }

// Returns the length of the plain run at the start of `bytes`, reading no byte at or past `limit`.
// With a limit of 10 and a backslash at 6, the first step takes four bytes, the second group
// fails, and the single steps add two, giving 6.
int32_t CountPlainChars(const uint8_t* bytes, int32_t limit) {
    int32_t n = 0;
    // Four at a time while all four are plain.
    while (n + 4 <= limit && kPlain[bytes[n]] & kPlain[bytes[n + 1]] & kPlain[bytes[n + 2]] & kPlain[bytes[n + 3]])
        n += 4;
    while (n < limit && kPlain[bytes[n]])
        ++n;
    return n;
}

// Searched from the end, so the last of several styles with the same number wins. An unknown
// number gives 0, which callers cannot tell from a match on the first style.
int32_t StyleIndexBySourceNumber(const TStyleList& styles, int32_t number) {
    for (int32_t i = styles.Count() - 1; i >= 0; --i) {
        if (styles[i].SourceNumber == number)
            return i;
    }
    return 0;
}

// Turns the names stored by the reader into list indices. An unknown or empty base name gives -1,
// no base; an unknown next style gives the style itself or style 0, as `missing` says.
void LinkStylesBySourceName(TStyleList& styles, TMissingNextStyle missing) {
    // Looked up by name once: a file may hold a hundred thousand styles.
    std::unordered_map<std::string, int32_t> byName;
    // A later style with the same id overwrites the earlier one, so the last duplicate wins here
    // too.
    for (int32_t i = 0; i < styles.Count(); ++i)
        byName[styles[i].SourceStyleId] = i;
    const auto named = [&](const std::string& name) {
        const auto found = name.empty() ? byName.end() : byName.find(name);
        return found == byName.end() ? -1 : found->second;
    };
    for (int32_t i = styles.Count() - 1; i >= 0; --i) {
        TStyle& s = styles[i];
        s.BasedOn = named(s.SourceBasedOnName);
        const int32_t next = named(s.SourceNextStyleName);
        s.NextStyle = next >= 0 ? next : missing == TMissingNextStyle::Self ? i : 0;
    }
}

// NextStyle holds a source number before this call and a list index after it, so it must run only
// once per list; a second pass would take the indices for source numbers.
void ResolveStyleLinks(TDocReadContext& context) {
    TStyleList& styles = *context.ReaderStyles;
    for (int32_t i = 0; i < styles.Count(); ++i) {
        styles[i].NextStyle = StyleIndexBySourceNumber(styles, styles[i].NextStyle);
        styles[i].ParFormat[kParStyle] = i;
    }
}

void FixUpLoadedStyles(TDocReadContext& context) {
    TStyleList& styles = *context.ReaderStyles;
    const int32_t count = styles.Count();
    for (int32_t i = 0; i < count; ++i) {
        // From here on a base is either -1 or a valid index, which lets the walks below index with
        // it unchecked.
        if (styles[i].BasedOn == i || !styles.ValidIndex(styles[i].BasedOn))
            styles[i].BasedOn = -1;
    }
    // Every chain is walked once, in list order, with a mark per style: on
    // the walk now, or settled (its chain ends without a loop). A chain that
    // comes back to a style of the walk closes a loop: the style whose link
    // closes it is based on style 0 instead, and when style 0 is on the same
    // walk (it leads into the loop) it is based on no style, which would
    // otherwise close a loop of its own.
    enum : uint8_t { kOpen, kOnWalk, kSettled };
    std::vector<uint8_t> mark(static_cast<size_t>(count), kOpen);
    std::vector<int32_t> walk;
    for (int32_t i = 0; i < count; ++i) {
        int32_t at = i;
        while (mark[static_cast<size_t>(at)] == kOpen) {
            mark[static_cast<size_t>(at)] = kOnWalk;
            walk.push_back(at);
            const int32_t next = styles[at].BasedOn;
            if (next < 0)
                break;
            if (mark[static_cast<size_t>(next)] == kOnWalk) {
                if (at == 0) {
                    styles[at].BasedOn = -1;
                } else {
                    // Example: 0 is based on 1, 1 on 2, 2 on 1. The walk 0, 1, 2 comes back to 1,
                    // so 2 is based on 0 and 0 on nothing, leaving 1, 2, 0. In later walks style 0
                    // is already settled, so basing a style on it cannot form a new loop.
                    styles[at].BasedOn = 0;
                    if (mark[0] == kOnWalk)
                        styles[0].BasedOn = -1;
                }
                break;
            }
            at = next;
        }
        for (const int32_t settled : walk)
            mark[static_cast<size_t>(settled)] = kSettled;
        walk.clear();
    }

    // Toggled character attributes: a style's value 129 is the opposite of
    // what its chain gives the slot. What each style's chain gives is kept, a
    // base before the styles based on it, so no chain is walked twice.
    constexpr int kToggleSlotCount = 10;
    constexpr std::array<int, kToggleSlotCount> kToggleSlots{2, 3, 4, 5, 9, 10, 11, 12, 13, 14};
    const TCharFormat& defaults = context.Doc->DefaultCharFormat;
    // The second index is the position in kToggleSlots, not the slot number itself.
    std::vector<std::array<int32_t, kToggleSlotCount>> given(static_cast<size_t>(count));
    std::vector<uint8_t> done(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        // Collects the chain from the style up to the first base already done; the reverse pass
        // below then handles bases first. This ends only because the loops were cut above.
        for (int32_t at = i; at >= 0 && !done[static_cast<size_t>(at)]; at = styles[at].BasedOn)
            walk.push_back(at);
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            const int32_t index = *it;
            const int32_t base = styles[index].BasedOn;
            TCharFormat& own = styles[index].CharFormat;
            for (size_t t = 0; t < kToggleSlots.size(); ++t) {
                const int slot = kToggleSlots[t];
                const int32_t inherited = base >= 0 ? given[static_cast<size_t>(base)][t] : defaults[slot];
                // With a base that gives 1, a style holding 129 gets 0, and a style based on that
                // one and also holding 129 gets 1 again. An undefined slot stays undefined in the
                // style; only `given` records what it inherits.
                if (own[slot] == kToggleValue)
                    own[slot] = inherited == 0 ? 1 : 0;
                given[static_cast<size_t>(index)][t] = own[slot] != kUndefinedAttr ? own[slot] : inherited;
            }
            done[static_cast<size_t>(index)] = 1;
        }
        walk.clear();
    }
}

void FixUpReadParagraphStyles(TDocReadContext& context) {
    std::unique_ptr<TStyleList> charStyles = std::move(context.ReaderStyles);
    // FixUpLoadedStyles works on ReaderStyles alone, so the document's list takes that place for
    // the call. Doc->Styles is null until it is moved back, and the reader's own list waits in
    // `charStyles`.
    context.ReaderStyles = std::move(context.Doc->Styles);
    FixUpLoadedStyles(context);
    context.Doc->Styles = std::move(context.ReaderStyles);
    context.ReaderStyles = std::move(charStyles);
}

// True when nothing but attributes and other range marks stands before the start of `mark` in the
// current paragraph. Text or any other item ahead of it gives false, as does a stream that ends
// without the mark.
bool MarkStartsCurrentParagraph(TObjectHandle mark, TDocReadContext& context) {
    TStreamWalker walker(context.CurrentPar->Stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem)
            return false;
        if (element.Kind == kItemRangeStart && element.Value == mark)
            return true;
        if (!IsAttributeKind(element.Kind) && !IsRangeMarkKind(element.Kind))
            return false;
    }
    return false;
}

// Goes from the last opened field to the first, so that nested ranges close inside out. All the
// end marks land in the current paragraph, wherever the fields began.
void CloseOpenFields(TDocReadContext& context) {
    for (auto it = context.OpenFields.rbegin(); it != context.OpenFields.rend(); ++it)
        if (*it != kNoObject)
            AppendObjectRecord(context.CurrentPar->Stream, kItemRangeEnd, *it);
    context.OpenFields.clear();
}

// The entry is blanked rather than erased, so the other entries keep their positions;
// CloseOpenFields skips it. A mark that is not in the list changes nothing.
void ForgetOpenField(TDocReadContext& context, TObjectHandle mark) {
    for (auto it = context.OpenFields.rbegin(); it != context.OpenFields.rend(); ++it)
        if (*it == mark) {
            *it = kNoObject;
            return;
        }
}

// `field` must not be null, and its Instruction should be set beforehand, since its length enters
// the memory charge. Unlike CreateFieldFromCode, this writes no start mark and adds nothing to
// OpenFields; that is left to the caller.
TObjectHandle AddReadField(TDocReadContext& context, std::unique_ptr<TField> field) {
    ChargeDocumentMemory(context, static_cast<int64_t>(sizeof(TField) + field->Instruction.size()) + 32);
    field->StartPar = context.CurrentPar->Index;
    field->StartOffset = context.CurrentPar->CharCount();
    return context.Doc->Fields.Add(std::move(field));
}

// Links both ways: the text field names its reference, and the reference, if it can be found,
// names the text field.
TObjectHandle AddReadNoteText(TDocReadContext& context, TObjectHandle reference, bool endnote) {
    auto text = std::make_unique<TField>();
    text->Kind = kFieldNote;
    text->Endnote = endnote;
    text->Reference = reference;
    const TObjectHandle handle = AddReadField(context, std::move(text));
    if (reference != kNoObject)
        if (TField* ref = context.Doc->Fields.Get(reference))
            ref->Note = handle;
    return handle;
}

const char* FieldKeyword(int32_t type) { return FieldTypeKeyword(type); }

// Works from the end to the start, so a replacement of another length does not shift the part
// still to be searched. Only whole runs match: in "\* FUSIONFORMAT" the run becomes MERGEFORMAT,
// and the space, star and backslash are then passed one at a time.
std::string TranslateSwitchWords(const std::string& code) {
    std::string result = code;
    int32_t end = static_cast<int32_t>(result.size());
    while (end > 0) {
        // A run of letters ending just before `end`; double quotes inside it
        // neither end it nor count.
        int32_t start = end;
        std::string word;
        while (start > 0) {
            const auto b = static_cast<uint8_t>(result[static_cast<size_t>(start - 1)]);
            if (b == '"') {
                --start;
                continue;
            }
            if (!IsSwitchLetter(b))
                break;
            word.insert(word.begin(), UpperCase1252(static_cast<char>(b)));
            --start;
        }
        if (word.empty()) {
            --end;
            continue;
        }
        bool replaced = false;
        for (const TSwitchWord& entry : kSwitchWords) {
            for (int language = 1; language < 4 && !replaced; ++language) {
                if (word == entry.Names[language] && word != entry.Names[0]) {
                    // Quotes inside the run stay out of the replacement.
                    std::string span = result.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
                    // A quoted word has its quotes within the span and is therefore left as it is;
                    // `replaced` is set all the same, to end the lookup.
                    if (span.find('"') == std::string::npos)
                        result.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), entry.Names[0]);
                    replaced = true;
                }
            }
            if (replaced)
                break;
        }
        end = start;
    }
    return result;
}

// Returns null, with the document untouched, when the code is empty after trimming or when type
// 255 is given and the first word is no known keyword. The returned field belongs to the
// document's field list.
TField* CreateFieldFromCode(const std::string& rawCode, int32_t type, TDocReadContext& context) {
    size_t first = 0;
    size_t last = rawCode.size();
    while (first < last && static_cast<uint8_t>(rawCode[first]) <= 32)
        ++first;
    while (last > first && static_cast<uint8_t>(rawCode[last - 1]) <= 32)
        --last;
    std::string code;
    for (size_t i = first; i < last; ++i) {
        if (static_cast<uint8_t>(rawCode[i]) >= 32)
            code += rawCode[i];
    }
    if (code.empty())
        return nullptr;
    // Type 255 means the type is to be found from the first word of the code, compared in upper
    // case.
    if (type == 255) {
        std::string word = code.substr(0, code.find(' '));
        for (char& ch : word)
            ch = UpperCase1252(ch);
        type = -1;
        for (int32_t t = 0; t < kFieldTypeKeywordCount; ++t) {
            if (word == FieldTypeKeyword(t) && word != "?") {
                type = t;
                break;
            }
        }
        if (type < 0)
            return nullptr;
    }
    const std::string keyword = FieldKeyword(type);
    if (keyword != "?") {
        size_t letters = 0;
        // The leading letters give way to the keyword of the type, whatever language they were in.
        // If that keyword is PAGE, "Seite \* ARABISCH" becomes "PAGE \* ARABISCH", and the switch
        // translation then makes it "PAGE \* ARABIC".
        while (letters < code.size() && IsAsciiLetter(static_cast<uint8_t>(code[letters])))
            ++letters;
        code = keyword + code.substr(letters);
    }
    code = TranslateSwitchWords(code);

    TDoc& doc = *context.Doc;
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = static_cast<uint8_t>(type);
    field->Instruction = code;
    // The position is taken before the start mark is appended to the paragraph below.
    field->StartPar = context.CurrentPar->Index;
    field->StartOffset = context.CurrentPar->CharCount();
    TField* result = field.get();
    const TObjectHandle handle = doc.Fields.Add(std::move(field));
    context.OpenFields.push_back(handle);
    AppendObjectRecord(context.CurrentPar->Stream, kItemRangeStart, handle);
    return result;
}

// 0 becomes the user's default language, cut to 16 bits. 1 to 99 are bare primary language numbers
// and get the default sublanguage added, so 9 becomes 1033; other values pass unchanged.
int32_t NormalizeLanguageId(int32_t id) {
    if (id == 0)
        return UserDefaultLangId() & 0xFFFF;
    if (id >= 1 && id <= 99)
        return id + 1024;
    return id;
}

std::string ToBackslashPath(const std::string& path) {
    // Slashes are turned first, so that doubled or mixed separators are also reduced: "a//b" ends
    // as "a\b".
    return ReplaceAll(ReplaceAll(path, "/", "\\"), "\\\\", "\\");
}
