#pragma once

#include "document/TextPos.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "foundation/base/Memory.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TDoc;

// Stored content: a content stream in which byte 29 ends a paragraph. When
// that paragraph's format differs from the one stored before it, byte 30 and
// the 20 format slots (80 bytes, little-endian) follow; otherwise it takes
// the format of the paragraph before it. What follows the last 29 belongs to
// the paragraph in which the content ends.
constexpr uint8_t kContentParEnd = 29;
constexpr uint8_t kContentParFormat = 30;
constexpr int32_t kStoredParFormatSize = 80;

// A stretch of content that is either in the document or held here.
class TInsDelOperation : public TSubOperation {
public:
    // Present: the next swap removes the range; otherwise it inserts Content.
    TInsDelOperation(TDoc& doc, bool isPresent);
    ~TInsDelOperation() override;
    void Undo() override;

    // The end of the range while it is in the document, else its start.
    TTextPos GetPosition() const;

    // Marks standing at the content's position that stay in the document;
    // not known yet: a removal takes them all.
    int32_t MarkCount = INT32_MIN;
    uint8_t Story = 0;
    uint8_t IsPresent = 0;
    int32_t StartParagraph = 0;
    int32_t StartOffset = 0;
    int32_t EndParagraph = 0;
    int32_t EndOffset = 0;
    int32_t Length = 0;
    int32_t ParagraphBreaks = 0;
    // While the content is held here, the sections, marks and objects its
    // items name belong to this step.
    uint8_t OwnsObjects = 1;
    TMemory Content;

private:
    void InsertSingle();
    void RemoveSingle();
    void InsertMulti();
    void RemoveMulti();
    void RegisterObjects(bool inserting);
};

// Characters replaced in place by as many others.
class TFastReplaceTextOperation : public TSubOperation {
public:
    TFastReplaceTextOperation(TDoc& doc, int32_t paragraph, int32_t offset, std::string chars);
    void Undo() override;

    int32_t Paragraph = 0;
    int32_t Offset = 0;
    std::string Chars;
};

// A stretch of text moved elsewhere; after each swap it points back.
class TMoveTextOperation : public TSubOperation {
public:
    explicit TMoveTextOperation(TDoc& doc) : TSubOperation(doc) {}
    void Undo() override;

    int32_t KeptMarkCount = INT32_MIN;
    TTextPos SourceStart;
    TTextPos SourceEnd;
    TTextPos Target;

private:
    // The marks the last removal kept before the text: the next insertion
    // there passes only those (none known yet on the first move: all).
    int32_t m_insertMarkCount = INT32_MIN;
};

// Sorts paragraphs on its first run and replays its exchanges after that.
class TSortParsOperation : public TSubOperation {
public:
    TSortParsOperation(TDoc& doc, int32_t first, int32_t last, bool descending);
    void Undo() override;

    uint8_t Sorted = 0;
    int32_t LowestExchanged = INT32_MIN;
    std::vector<std::pair<int32_t, int32_t>> Exchanges;
    int32_t FirstParagraph = 0;
    int32_t LastParagraph = 0;
    uint8_t Descending = 0;

private:
    void Exchange(int32_t a, int32_t b);
    void QuickSort(int32_t lo, int32_t hi);
    int ComparePars(int32_t a, int32_t b) const;
};

// Whole paragraphs moved before another index, possibly into another story.
class TMoveParsOperation : public TSubOperation {
public:
    TMoveParsOperation(TDoc& doc, int32_t first, int32_t count, int32_t target)
        : TSubOperation(doc), First(first), Count(count), Target(target) {}
    void Undo() override;

    int32_t First = 0;
    int32_t Count = 0;
    int32_t Target = 0;
    uint8_t ChangesStory = 0;
    uint8_t FromStory = 0;
    uint8_t ToStory = 0;
};

// Asks for a reflow from a paragraph and changes nothing.
class TNullOperation : public TSubOperation {
public:
    TNullOperation(TDoc& doc, int32_t paragraph) : TSubOperation(doc), Paragraph(paragraph) {}
    void Undo() override;

    int32_t Paragraph = 0;
};

// Mark items put into or taken out of the text as one step: the first swap
// applies the changes in order, the next takes them back in reverse order.
// A step that removes both items of a mark holds the mark while the removal
// stands and frees it when it is destroyed so.
class TMarkItemsOperation : public TSubOperation {
public:
    TMarkItemsOperation(TDoc& doc, std::span<const TMarkItemChange> changes, bool removesMark);
    ~TMarkItemsOperation() override;
    void Undo() override;

    std::vector<TMarkItemChange> Changes;
    // Which changes found their item when applied; only those are taken back.
    std::vector<uint8_t> Applied;
    uint8_t RemovesMark = 0;
    uint8_t IsApplied = 0;
};

// Content helpers for the steps and the primitives that build their content.
void AppendStoredParFormat(TMemory& content, const TParFormat& format);
// The characters of a piece of content (no paragraph ends) as plain text.
void ContentPlainText(const uint8_t* bytes, int32_t length, TMemory& plainText);
