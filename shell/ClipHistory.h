#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TClipboardManager;

// One earlier clipboard content, kept in a private temporary file (mode 0600)
// that goes with the item.
class TClipHistoryItem {
public:
    TClipHistoryItem() = default;
    ~TClipHistoryItem();
    TClipHistoryItem(const TClipHistoryItem&) = delete;
    TClipHistoryItem& operator=(const TClipHistoryItem&) = delete;

    std::string FileName;
    int32_t Format = 0;
    std::string Caption; // UTF-8
    // The source's HTML and page address when the item was made.
    std::string HtmlClip;
    std::string SourceUrl;
};

// The caption of a copied text: its first 75 characters up to the first line
// end, trimmed, in double quotes, "..." when the text was longer; empty when
// nothing is left.
std::string HistoryCaption(const std::u16string& text);

// The open source's content in that format (or its fallback) as a new item;
// null when nothing could be read or kept.
std::unique_ptr<TClipHistoryItem> MakeHistoryItem(TClipboardManager& manager, int32_t format);
// The kept content; empty when its file is gone.
std::string ReadHistoryItem(const TClipHistoryItem& item);
// History files an earlier run left behind.
void DeleteStaleHistoryFiles();
// Where the history files live: a folder only this user may enter.
std::string HistoryFolder();
