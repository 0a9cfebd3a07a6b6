#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Words, web addresses, file names and sentences in a paragraph's plain text.
// The finders themselves are TDoc members (Document.h); this header holds what
// they need besides the document.

// What the sentence finder asks of the language tools. The defaults answer as
// a program without them: no language has exceptions.
struct TWordServices {
    // Whether the text (a word with its trailing full stop) is in the
    // language's list of words after which a sentence does not start.
    std::function<bool(int32_t language, const std::string& text)> IsSentenceCapException;
};
TWordServices& WordServices();
void ResetWordServices();

class TDoc;
class TPar;
struct TTextPos;
struct TTextSpan;

// The spans of the paragraph's sentences, as (first character, length); the
// whole paragraph for one outside a document.
std::vector<std::pair<int32_t, int32_t>> SentenceSpans(const TPar& par);
// Whether the character lies in a web address or file path.
bool IsInLink(const TPar& par, int32_t charIndex);

// Whether the text names a file by one of the supported extensions (the
// "Autocorrect" option FileExts): its extension, without the dot, is longer
// than one character and in that list, letter case ignored.
bool IsFilePathText(const std::string& text);

// The word at the position as TDoc::WordAt finds it, for line layout, which
// asks for a word at every line it hyphenates. `mayHoldLink` is false when no
// full stop stands in the characters around it: TDoc::LinkAt then finds no web
// address or file name at any of the word's characters.
void WordAtForHyphenation(TDoc& doc, const TTextPos& pos, TTextSpan& span, bool& mayHoldLink);

// The words and links of one paragraph, for callers that ask of many of its
// offsets (the word count, the word lists): the characters are read once
// instead of at every question. Each answer is the one TDoc::WordAt,
// TDoc::NextWordStart and IsInLink give; the paragraph must not change while
// the finder lives.
class TParagraphWords {
public:
    TParagraphWords(TDoc& doc, int32_t par);
    // For a paragraph that may lie outside a document: it then holds no link.
    explicit TParagraphWords(const TPar& par);
    ~TParagraphWords();
    TParagraphWords(const TParagraphWords&) = delete;
    TParagraphWords& operator=(const TParagraphWords&) = delete;

    // The word at the offset as (start, length).
    std::pair<int32_t, int32_t> WordAt(int32_t offset) const;
    // The next word start after the offset, or -1 where TDoc::NextWordStart
    // leaves the paragraph's text: into another paragraph or to its end mark.
    int32_t NextWordStart(int32_t offset) const;
    bool IsInLink(int32_t charIndex) const;

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};
