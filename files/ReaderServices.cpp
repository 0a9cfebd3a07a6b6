#include "files/ReaderServices.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/Styles.h"
#include "files/OpenDriver.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace {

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
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
        return static_cast<char>(b - 32);
    return ch;
}

bool IsSwitchLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || b >= 97; }
bool IsAsciiLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// Character slots that a style may store as "toggle" (129).
bool IsToggleSlot(int slot) { return (slot >= 2 && slot <= 5) || (slot >= 9 && slot <= 14); }
constexpr int32_t kToggleValue = 129;

} // namespace

bool IsPlainTextByte(uint8_t b) { return kPlain[b] != 0; }

int32_t CountPlainChars(const uint8_t* bytes, int32_t limit) {
    int32_t n = 0;
    // Four at a time while all four are plain.
    while (n + 4 <= limit && kPlain[bytes[n]] & kPlain[bytes[n + 1]] & kPlain[bytes[n + 2]] & kPlain[bytes[n + 3]])
        n += 4;
    while (n < limit && kPlain[bytes[n]])
        ++n;
    return n;
}

int32_t StyleIndexBySourceNumber(const TStyleList& styles, int32_t number) {
    for (int32_t i = styles.Count() - 1; i >= 0; --i) {
        if (styles[i].SourceNumber == number)
            return i;
    }
    return 0;
}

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
        if (styles[i].BasedOn == i || !styles.ValidIndex(styles[i].BasedOn))
            styles[i].BasedOn = -1;
    }
    // A chain that comes back to a style already met closes a loop: the
    // style whose link closes it is based on style 0 instead.
    for (int32_t i = 0; i < count; ++i) {
        std::vector<char> seen(static_cast<size_t>(count), 0);
        int32_t at = i;
        while (at >= 0) {
            seen[static_cast<size_t>(at)] = 1;
            const int32_t next = styles[at].BasedOn;
            if (next >= 0 && seen[static_cast<size_t>(next)]) {
                styles[at].BasedOn = at == 0 ? -1 : 0;
                break;
            }
            at = next;
        }
    }
    std::vector<char> done(static_cast<size_t>(count), 0);
    const TCharFormat& defaults = context.Doc->DefaultCharFormat;
    std::function<void(int32_t)> resolve = [&](int32_t index) {
        if (done[static_cast<size_t>(index)])
            return;
        done[static_cast<size_t>(index)] = 1;
        const int32_t base = styles[index].BasedOn;
        if (base >= 0)
            resolve(base);
        for (int slot = 0; slot < kCharSlotCount; ++slot) {
            if (!IsToggleSlot(slot) || styles[index].CharFormat[slot] != kToggleValue)
                continue;
            int32_t inherited = defaults[slot];
            for (int32_t up = base; up >= 0; up = styles[up].BasedOn) {
                if (styles[up].CharFormat[slot] != kUndefinedAttr) {
                    inherited = styles[up].CharFormat[slot];
                    break;
                }
            }
            styles[index].CharFormat[slot] = inherited == 0 ? 1 : 0;
        }
    };
    for (int32_t i = 0; i < count; ++i)
        resolve(i);
}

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

void CloseOpenFields(TDocReadContext& context) {
    for (auto it = context.OpenFields.rbegin(); it != context.OpenFields.rend(); ++it)
        if (*it != kNoObject)
            AppendObjectRecord(context.CurrentPar->Stream, kItemRangeEnd, *it);
    context.OpenFields.clear();
}

void ForgetOpenField(TDocReadContext& context, TObjectHandle mark) {
    for (auto it = context.OpenFields.rbegin(); it != context.OpenFields.rend(); ++it)
        if (*it == mark) {
            *it = kNoObject;
            return;
        }
}

TObjectHandle AddReadField(TDocReadContext& context, std::unique_ptr<TField> field) {
    ChargeDocumentMemory(context, static_cast<int64_t>(sizeof(TField) + field->Instruction.size()) + 32);
    field->StartPar = context.CurrentPar->Index;
    field->StartOffset = context.CurrentPar->PlainText.Size();
    return context.Doc->Fields.Add(std::move(field));
}

const char* FieldKeyword(int32_t type) { return FieldTypeKeyword(type); }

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
    field->StartPar = context.CurrentPar->Index;
    field->StartOffset = context.CurrentPar->PlainText.Size();
    TField* result = field.get();
    const TObjectHandle handle = doc.Fields.Add(std::move(field));
    context.OpenFields.push_back(handle);
    AppendObjectRecord(context.CurrentPar->Stream, kItemRangeStart, handle);
    return result;
}

int32_t NormalizeLanguageId(int32_t id) {
    if (id == 0)
        return UserDefaultLangId() & 0xFFFF;
    if (id >= 1 && id <= 99)
        return id + 1024;
    return id;
}

std::string ToBackslashPath(const std::string& path) {
    return ReplaceAll(ReplaceAll(path, "/", "\\"), "\\\\", "\\");
}
