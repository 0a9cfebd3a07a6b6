#pragma once

#include "document/AutoLists.h"
#include "editing/Operations.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <memory>
#include <vector>

class TDoc;
class TStyleList;

// A replacement of the document's style list and its automatic lists, as the
// style dialogs, the template and import commands and the style update build
// it. Whoever holds it owns it.
class TFormatStyleListInfo {
public:
    TFormatStyleListInfo() = default;
    ~TFormatStyleListInfo();
    TFormatStyleListInfo(const TFormatStyleListInfo&) = delete;
    TFormatStyleListInfo& operator=(const TFormatStyleListInfo&) = delete;

    // The style list to install; null for none. Owned.
    TStyleList* NewStyles = nullptr;
    // Indexes into the list being replaced.
    std::vector<int32_t> DeletedStyles;
    std::vector<int32_t> ModifiedStyles;
    // An index into the new list to apply to the fragments afterwards; -1 none.
    int32_t StyleToApply = -1;
    // Afterwards the style StyleToApply is updated from the selection.
    uint8_t UpdateAfter = 0;
    // Re-styled paragraphs take the new style index only, not its formats.
    uint8_t KeepDirectFormatting = 0;
    // New definitions of the document's automatic lists by position (handle
    // minus one); empty for none, a null entry leaves that list.
    std::vector<std::unique_ptr<TAutoList>> Lists;
};

// The document's style list exchanged with the info's. The first run re-styles
// the paragraphs inside Inner; later runs replay Inner.
class TFormatStyleListOperation final : public TSubOperation {
public:
    TFormatStyleListOperation(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> info);
    ~TFormatStyleListOperation() override;
    void Undo() override;
    void Redo() override;

    std::unique_ptr<TOperation> Inner;
    uint8_t Applied = 0;
    // After a swap Info->NewStyles holds the list that is not in force.
    std::unique_ptr<TFormatStyleListInfo> Info;

private:
    void SwapStyleLists();
    void Restyle(const TStyleList& old);
};

// The character format of one level's number label.
class TFormatListLevelOperation final : public TSubOperation {
public:
    TFormatListLevelOperation(TDoc& doc, TAutoListHandle list, int32_t level, const TCharFormat& numberFormat);
    void Undo() override;

    TAutoListHandle List;
    int32_t Level; // 0 to 8
    TCharFormat NumberFormat;
};

// The kind and nine levels of one of the document's lists.
class TFormatAutoListOperation final : public TSubOperation {
public:
    // Other holds the definition to swap in.
    TFormatAutoListOperation(TDoc& doc, TAutoListHandle list, std::unique_ptr<TAutoList> other);
    void Undo() override;

    TAutoListHandle List;
    std::unique_ptr<TAutoList> Other; // the definition not in force
};
