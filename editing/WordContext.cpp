/*
 * Classes the characters on either side of a text position as blank, opening, closing or word,
 * working on one-byte character codes. ClassifyWordContext clamps the position, takes its own copy
 * of the separator tables, reads quotation marks as curly double ones and then looks both
 * neighbours up. Language options and the closing-quote test come through one shared, replaceable
 * set of functions, whose built-in answers make options on demand and keep them in a static map. A
 * separate test reads a paragraph's item stream to tell whether a mark item stands at an offset.
 */
#include "editing/WordContext.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/LocaleDates.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr int32_t kGermanPrimary = 7;
constexpr int32_t kFrenchPrimary = 12;

// Built-in tables over code page 1252: brackets, quotation marks and the
// inverted Spanish marks open; brackets, quotation marks and sentence
// punctuation close.
constexpr uint8_t kOpening[] = {'(', '[', '{', '<', 130, 132, 139, 145, 147, 161, 171, 191};
constexpr uint8_t kClosing[] = {')', ']', '}', '>', '.', ',', ';', ':', '!', '?', 133, 146, 148, 155, 187};

std::unique_ptr<TAutocorrectLangOptions> BuiltInOptions(int32_t language) {
    auto options = std::make_unique<TAutocorrectLangOptions>();
    for (uint8_t c : kOpening)
        options->SepL[c] = 1;
    for (uint8_t c : kClosing)
        options->SepR[c] = 1;
    const int32_t primary = PrimaryLanguage(language);
    options->Language = primary;
    // Style 3 is not set here, so the swap in AdjustedTables needs options changed or supplied
    // elsewhere.
    options->Quotes = primary == kGermanPrimary ? 2 : primary == kFrenchPrimary ? 1 : 0;
    return options;
}

std::map<int32_t, std::unique_ptr<TAutocorrectLangOptions>>& BuiltInStore() {
    static std::map<int32_t, std::unique_ptr<TAutocorrectLangOptions>> store;
    return store;
}

void InstallDefaults(TAutocorrectServices& s) {
    // Destroys the built-in objects, so pointers and references from the built-in lookup must not
    // be kept across a reset.
    BuiltInStore().clear();
    s.LangOptions = [](int32_t language) {
        // Keyed by the id as passed, although the options hold the primary number: two ids of one
        // primary language get separate objects.
        auto& slot = BuiltInStore()[language];
        if (!slot)
            slot = BuiltInOptions(language);
        return slot.get();
    };
    s.ClosingQuoteContext = [](const TAutocorrectLangOptions&, uint8_t) { return false; };
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The two tables as the quote style reads them.
struct TTables {
    std::array<uint8_t, 256> Left;
    std::array<uint8_t, 256> Right;
};

TTables AdjustedTables(const TAutocorrectLangOptions& o) {
    // A copy, so the shared options stay unchanged. With the built-in tables style 2 makes 147
    // close, because it takes over the entries of 148 (left 0, right 1).
    TTables t{o.SepL, o.SepR};
    if (o.Quotes == 2) {
        t.Left[147] = t.Left[148];
        t.Right[147] = t.Right[148];
    } else if (o.Quotes == 3) {
        std::swap(t.Left[171], t.Left[187]);
        std::swap(t.Right[171], t.Right[187]);
    }
    return t;
}

// A straight or single curly quotation mark as the curly double mark it
// stands for here: closing after text, opening at the start or after a
// blank or an opening character.
uint8_t ReadQuote(const uint8_t* text, int32_t k, const TTables& t, const TAutocorrectLangOptions& o) {
    const uint8_t c = text[k];
    if (c == 145)
        return 147;
    if (c == 146)
        return 148;
    if (c != 34 && c != 39)
        return c;
    if (k == 0)
        return 147;
    const uint8_t b = text[k - 1];
    // Code 145 is an opening entry in the built-in table, so it needs its own test for a straight
    // mark after it to close. After a letter the mark becomes 148, after a bracket that opens 147.
    const bool closing = (!IsContextBlank(b) && t.Left[b] == 0) || b == 34 || b == 39 || b == 145 ||
                         IsClosingQuoteContext(o, b);
    return closing ? 148 : 147;
}

} // namespace

TAutocorrectServices& AutocorrectServices() {
    static TAutocorrectServices services = [] {
        // Filled as a local object, because calling AutocorrectServices from here would re-enter
        // the initialization of this static.
        TAutocorrectServices s;
        InstallDefaults(s);
        return s;
    }();
    return services;
}

void ResetAutocorrectServices() { InstallDefaults(AutocorrectServices()); }

TAutocorrectLangOptions& GetAutocorrectLangOptions(int32_t language) {
    return *AutocorrectServices().LangOptions(language);
}

bool IsClosingQuoteContext(const TAutocorrectLangOptions& options, uint8_t before) {
    return AutocorrectServices().ClosingQuoteContext(options, before);
}

bool IsContextBlank(uint8_t c) {
    return c == kCodeNoBreakSpace || c == kCodeEnSpace || c == kCodeEmSpace || c == kCodeQuarterEmSpace ||
           c == ' ';
}

void ClassifyWordContext(TDoc& doc, int32_t par, int32_t offset, TWordContext& result,
                         const TAutocorrectLangOptions* options) {
    TPar& p = doc.Par(par);
    const uint8_t* text = p.PlainText().Data();
    const int32_t n = p.CharCount();
    // The end character is no text: the position before it is the end.
    int32_t end = n;
    if (n > 0 && (text[n - 1] == kCodeParEnd || text[n - 1] == kCodeSectionBreak))
        end = n - 1;
    // With five letters and an end character, n is 6 and end is 5, so offset 6 is read as 5.
    const int32_t pos = std::clamp(offset, 0, end);
    if (!options)
        options = &GetAutocorrectLangOptions(doc.LanguageAt(par, pos));
    const TTables t = AdjustedTables(*options);
    // A separator that does not fit one byte becomes 0, which turns the time rule off.
    const uint8_t timeSep = [] {
        const char16_t c = GetLocaleChar(kLocaleUserDefault, TLocaleInfo::TimeSeparator);
        return c < 256 ? static_cast<uint8_t>(c) : uint8_t{0};
    }();
    const bool hasTimeSep = timeSep != 0;

    result = TWordContext{};
    if (pos == 0) {
        result.Before = kContextOpening;
    } else if (IsContextBlank(text[pos - 1])) {
        result.Before = kContextBlank;
    } else {
        // In 10:30 position 3 has the separator before it and digits around that, so it counts as
        // opening; the built-in table alone would make the colon closing. The bounds keep both
        // digit reads inside the text.
        if (hasTimeSep && 1 < pos && pos < n - 1 && IsDigit(text[pos - 2]) && text[pos - 1] == timeSep &&
            IsDigit(text[pos])) {
            result.Before = kContextOpening;
        } else {
            const uint8_t c = ReadQuote(text, pos - 1, t, *options);
            // The left table wins here but the right table wins for After, so a character in both
            // opens when before and closes when after.
            result.Before = t.Left[c] ? kContextOpening : t.Right[c] ? kContextClosing : kContextWord;
        }
        if (result.Before == kContextOpening) {
            // An opening character inside an address or path is part of a word.
            TTextSpan span;
            doc.LinkAt(TTextPos{par, pos, 0, 0}, span);
            // The link must begin before the position; one that begins exactly there leaves the
            // class as it is.
            if (span.Length > 0 && span.Pos.Offset < pos)
                result.Before = kContextWord;
        }
    }

    uint8_t after = 0;
    if (pos >= end) {
        result.After = kContextClosing;
    } else if (hasTimeSep && 0 < pos && pos < n - 2 && IsDigit(text[pos - 1]) && text[pos] == timeSep &&
               IsDigit(text[pos + 1])) {
        result.After = kContextClosing;
        after = text[pos];
    } else {
        after = ReadQuote(text, pos, t, *options);
        result.After = IsContextBlank(after) ? kContextBlank
                       : t.Right[after]      ? kContextClosing
                       : t.Left[after]       ? kContextOpening
                                             : kContextWord;
    }
    // The flags follow the tables, not After: a time separator found in neither table gives
    // kContextClosing with AfterNeither 1.
    result.AfterOpens = t.Left[after];
    result.AfterCloses = pos >= end || t.Right[after] != 0 ? 1 : 0;
    result.AfterNeither = result.AfterOpens == 0 && result.AfterCloses == 0 ? 1 : 0;
}

bool IsMarkItemAt(TDoc& doc, int32_t par, int32_t offset) {
    TPar& p = doc.Par(par);
    p.Normalize();
    const TMemory& stream = p.Stream;
    int32_t s = 0;
    if (offset > 0) {
        s = p.StreamOffsetOfChar(std::min(offset, p.CharCount()) - 1);
        if (s >= stream.Size())
            return false;
        // Steps over the character before the offset: a zero byte there begins an item of
        // kItemSize bytes, anything else takes one byte, so a letter at byte 4 gives 5.
        s += stream.Data()[s] == 0 ? kItemSize : 1;
    }
    TStreamElement element;
    TStreamWalker walker(stream, s);
    // If the walker yields no element the answer is false and the element is not read.
    return walker.Next(element) && element.IsItem && IsRangeMarkKind(element.Kind);
}
