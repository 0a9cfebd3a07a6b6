#pragma once

#include "document/TextPos.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The pattern language of the find and replace boxes: plain characters,
// caret codes and, with wildcards, operators, groups and group references.
// A text is compiled into a tree of tokens that the matcher walks.

// Pattern codes below 32 that are no document character.
enum TPatternCode : uint16_t {
    kPatAnyChar = 22,
    kPatDigit = 23,
    kPatLetter = 24,
    kPatUpper = 25,
    kPatLower = 26,
    kPatWhiteSpace = 27,
    kPatFootnoteMark = 28,
    kPatEndnoteMark = 29,
    kPatFoundText = 30,
    kPatClipboard = 31,
};

enum TTokenKind : uint8_t {
    kTokenSequence = 0,
    kTokenChar = 1,
    kTokenSet = 2,
    kTokenNegatedSet = 3,
    kTokenGroupRef = 4,
    kTokenWordStart = 5,
    kTokenWordEnd = 6,
    kTokenParStart = 7,
};

constexpr int32_t kUnbounded = 2147483647;
constexpr int32_t kNoBar = INT32_MIN;
// The group number of ^&: the whole found text.
constexpr int32_t kWholeMatchGroup = -1;

// The state of a token that the matcher saves and restores.
struct TTokenState {
    int32_t RepeatCount = 0;
    int32_t RetryLimit = kUnbounded;
    TTextPos MatchStart;
    TTextPos MatchEnd;
};

class TToken {
public:
    uint8_t Kind = kTokenSequence;
    int32_t RepeatCount = 0;
    int32_t Minimum = 1;
    int32_t Maximum = 1;
    bool Greedy = false;
    int32_t RetryLimit = kUnbounded;
    bool Exhausted = false;
    TTextPos MatchStart;
    TTextPos MatchEnd;
    std::vector<std::unique_ptr<TToken>> Children;
    std::vector<TToken*> Groups;
    uint16_t Code = 0;
    bool FromCaretCode = false;
    std::vector<uint32_t> Ranges;
    std::vector<uint8_t> RangeExact;
    int32_t GroupNumber = 0;
    bool Referenced = false;
    bool Moved = false;
    int32_t FirstBar = kNoBar;
    int32_t SecondBar = kNoBar;
    TTokenState SavedA;
    TTokenState SavedB;

    // Compiles `text` from the 1-based `position` into this token's children.
    // False on failure, with the message (possibly empty) in PatternError.
    bool Compile(std::u16string_view text, int32_t& position, bool wildcards, bool replaceMode,
                 int32_t depth);

    bool IsAnchor() const {
        return Kind == kTokenWordStart || Kind == kTokenWordEnd || Kind == kTokenParStart;
    }
    bool IsAnyChar() const { return Kind == kTokenChar && Code == kPatAnyChar; }
    int32_t InitialCount() const { return Minimum == 0 ? -1 : 0; }

    TToken& NewToken();
    void AddCharToken(uint16_t code, bool fromCaretCode);
};

// Is the code a word character for the whole-words rule.
bool IsWordPatternChar(uint16_t code);
// A sequence none of whose children needs a repetition.
bool GroupCanBeEmpty(const TToken& token);

// What the caret-code table says of one entry; the window's symbol menus
// list it in this order.
enum class TCaretCodeUse : uint8_t { Both, Find, Replace };
struct TCaretCode {
    char Letter;
    TCaretCodeUse Use;
    uint16_t Code;
    const char* Caption;
};
constexpr int kCaretCodeCount = 23;
extern const TCaretCode CaretCodes[kCaretCodeCount];

// What the find and replace window sets for the compiler and the matcher.
struct TFindFormat {
    TCharFormat Chars;
    TParFormat Pars;
    std::string StyleName;
    TFindFormat();
    bool HasChars() const;
    bool HasPars() const;
    bool IsEmpty() const { return !HasChars() && !HasPars() && StyleName.empty(); }
    void Clear();
};

struct TFindOptions {
    bool UseWildcards = false;
    bool WholeWords = false;
    bool ExactMatch = false;
    bool Backward = false;
};

// The globals of the language; one of each for the program.
extern TToken FindPatternRoot;
extern TToken ReplacePatternRoot;
extern std::string PatternError;
extern bool DefaultPatternUsed;
extern bool SkipOptionalHyphens;
extern TFindOptions FindOptions;
extern TFindFormat FindFormat;
extern TFindFormat ReplaceFormat;

// Compiles a whole text into a root with the current options.
bool CompileFindPattern(std::u16string_view text);
bool CompileReplacePattern(std::u16string_view text);
