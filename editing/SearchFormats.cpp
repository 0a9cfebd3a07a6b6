/*
 * Builds the command number and the hint text for the four format buttons of the find and replace
 * boxes. SearchFormatHint picks one part of a TFindFormat, blanks the attributes that belong
 * elsewhere in a local copy, and has DescribeFormat put the rest into words. An empty description,
 * an undefined language or an empty style name leads to a "No ... specified" sentence instead. The
 * format passed in is never changed.
 */
#include "editing/SearchFormats.h"

#include "document/FormatDescription.h"
#include "foundation/text/Languages.h"

namespace {

// Only the first "%s" is replaced and the inserted value is not scanned again, so a style name
// that itself holds "%s" is shown as written.
std::string Fill(const char* pattern, const std::string& value) {
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

TCharFormat Undefined() {
    TCharFormat chars;
    chars.Slot.fill(kUndefinedAttr);
    return chars;
}

TParFormat UndefinedPars() {
    TParFormat pars;
    pars.Slot.fill(kUndefinedAttr);
    return pars;
}

} // namespace

int32_t SearchFormatCommand(TSearchFormatPart part, bool replace) {
    // The ids stand in the order of TSearchFormatPart, which indexes them, so both must change
    // together. Style in the replace panel gives 9301 + 1 = 9302.
    static constexpr int32_t kIds[kSearchFormatPartCount] = {12001, 12441, 9001, 9301};
    return kIds[int(part)] + (replace ? 1 : 0);
}

std::string SearchFormatHint(TSearchFormatPart part, bool replace, const TFindFormat& format) {
    switch (part) {
    case TSearchFormatPart::Font: {
        // The language has a button of its own.
        TCharFormat chars = format.Chars;
        chars[kCharLanguage] = kUndefinedAttr;
        const std::string text = DescribeFormat(chars, UndefinedPars(), ", ", TFontAndSize::IfDefined);
        if (text.empty())
            return replace ? "No font format specified to format found text with"
                           : "No font format specified to search for";
        return Fill(replace ? "Format found text with %s" : "Search for %s", text);
    }
    case TSearchFormatPart::Language: {
        const int32_t language = format.Chars[kCharLanguage];
        if (language == kUndefinedAttr)
            return replace ? "No language specified to mark found text with" : "No language specified to search for";
        const std::string name = GetLangManager().LanguageName(language);
        return Fill(replace ? "Mark found text with the \"%s\" language"
                            : "Search for text marked with the \"%s\" language",
                    name);
    }
    case TSearchFormatPart::Paragraph: {
        TParFormat pars = format.Pars;
        // These slots are left out of the description, so a format that defines nothing but a list
        // level still gets the "No paragraph format specified" hint.
        for (int slot : {kParStyle, kParTabTable, kParList, kParListLevel, kParGroup})
            pars[slot] = kUndefinedAttr;
        const std::string text = DescribeFormat(Undefined(), pars, ", ", TFontAndSize::IfDefined);
        if (text.empty())
            return replace ? "No paragraph format specified to format found text with"
                           : "No paragraph format specified to search for";
        return Fill(replace ? "Format found text with %s" : "Search for %s", text);
    }
    case TSearchFormatPart::Style:
        if (format.StyleName.empty())
            return replace ? "No style specified to apply to found text" : "No style specified to search for";
        return Fill(replace ? "Apply \"%s\" style to found text" : "Search for \"%s\" style", format.StyleName);
    }
    return {};
}
