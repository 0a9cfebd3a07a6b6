#pragma once

#include "document/TextPos.h"
#include "editing/ClipboardServices.h"
#include "platform/Clipboard.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TClipHistoryItem;
class TRezudiDude;

// MIME types of the formats the manager offers and reads.
namespace mime {
inline constexpr const char* kRtf = "text/rtf";
inline constexpr const char* kRtfAlt = "application/rtf";
inline constexpr const char* kRichText = "text/richtext";
inline constexpr const char* kText = "text/plain;charset=utf-8";
inline constexpr const char* kPlain = "text/plain";
inline constexpr const char* kPng = "image/png";
inline constexpr const char* kUriList = "text/uri-list";
inline constexpr const char* kMozUrl = "text/x-moz-url";
inline constexpr const char* kHtml = "text/html";
// The Windows HTML envelope ("Version:0.9", offsets, "SourceURL:") as
// programs name it on the desktop.
inline constexpr const char* kHtmlFormat = "application/x-qt-windows-mime;value=\"HTML Format\"";
// Where the browsers name the page a copy came from.
inline constexpr const char* kMozSourceUrl = "text/x-moz-url-priv";
inline constexpr const char* kChromiumSourceUrl = "chromium/x-source-url";
inline constexpr const char* kColumnBlock = "application/x-quillane-column-block";
inline constexpr const char* kNonWholeWords = "application/x-quillane-non-whole-words";
inline constexpr const char* kPasswordHint = "x-kde-passwordManagerHint";
// The clip-library format names this running program.
std::string ClipLib();
} // namespace mime

// The program's gateway to the clipboard and to dropped data: what a source
// offers as format numbers, which format a paste takes, every format of a
// copy, the clip history and the Rezudi Dude.
class TClipboardManager final : public TClipboardService {
public:
    TClipboardManager();
    ~TClipboardManager() override;

    // --- TClipboardService ---
    bool Open(int32_t waitMs) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    bool HasFormat(int32_t format) const override;
    TClipContentKind ContentKind() const override;
    int32_t Locale() const override { return 0; }
    bool PastingHistoryItem() const override { return PastingItem != nullptr; }
    int32_t HistoryItemFormat() const override;
    bool PasteInto(int32_t format, bool plain, TMemory& memory, int32_t& paragraphs, int32_t& formatRead) override;
    bool PasteIntoDocument(TDoc& target, int32_t format, bool plain, TMemory& memory, int32_t& paragraphs,
                           int32_t& formatRead) override;
    std::vector<std::string> FileList() override;
    bool CopySelection(TDoc& doc) override;
    void SetText(const std::string& text) override;
    void SetUnicodeText(const std::u16string& text) override;

    // What the opened source offers, in its order.
    const std::vector<int32_t>& Formats() const { return m_scan.Formats; }
    int32_t TextFormat() const;
    int32_t PreferredFormat() const;
    static bool IsPictureFormat(int32_t format) { return format == kClipFormatBitmap || format == kClipFormatEnhMetafile; }
    // The bytes of one format (UTF-8 for text, PNG for pictures); empty when
    // not offered.
    std::string GetData(int32_t format) const;
    // GetData, or the first readable format of the fallback order, which
    // then replaces the format.
    std::string GetDataWithFallback(int32_t& format) const;
    // Reads a dropped data source instead of the clipboard while set.
    void SetDataObject(const platform::TMimeSource* source) { m_dataObject = source; }
    const platform::TMimeSource* DataObject() const { return m_dataObject; }

    // The source's HTML and the address of the page it came from, for the
    // paste about to read it; both empty when the source offers no HTML.
    void CaptureHtmlClip();
    std::string HtmlClip;
    std::string SourceUrl;

    // Every format of the document's selection, in the order offered.
    std::vector<platform::TMimeItem> RenderSelection(TDoc& doc);

    // With the source open: whether its content differs from what was seen
    // last; the new content is remembered.
    bool HasChanged();

    // Before the program ends: saves a modified Rezudi Dude and warns about
    // decrypted text left on the clipboard. False keeps the program running.
    bool CanQuit();

    // --- The clip history ---
    // Records the open source's content as the newest item (with "ClprdHstr").
    void AddHistoryItem();
    // Runs the paste with the item at the index read instead of the
    // clipboard, then moves the item to the front.
    void PasteHistoryItem(int32_t index, const std::function<void()>& paste);
    void ClearHistory();
    // Cut to "DocsToKeep", emptied without "ClprdHstr".
    void ApplyHistoryOptions();
    const std::vector<std::unique_ptr<TClipHistoryItem>>& History() const { return m_history; }

    // --- The Rezudi Dude ---
    TRezudiDude& GetRezudiDude();
    bool HasRezudiDude() const { return m_rezudiDude != nullptr; }
    // At shutdown, while the document engine still runs: the bank and the
    // history go (the history's files with it).
    void FreeHeldContent();
    // Whether copies go into the Rezudi Dude rather than to the history.
    bool Collecting = false;
    // With the source open and collecting: its content goes to the end of the
    // bank (as plain text with "RezudiDudeCollectsPlainText").
    void CollectIntoRezudiDude();

    // The document format the program last copied from.
    int32_t CopiedDocFormat = -1;
    // While set the text formats of a copy are these hyperlinks' addresses.
    const std::vector<uint32_t>* HyperlinkMarks = nullptr;
    // Numbers the history items without text.
    int32_t ClipCounter = 0;
    TClipHistoryItem* PastingItem = nullptr;

    // The source being read (the clipboard or a drop); null while closed.
    const platform::TMimeSource* Source() const;

private:
    std::string MimeOf(int32_t format) const;

    bool m_open = false;
    const platform::TMimeSource* m_dataObject = nullptr;
    std::unique_ptr<platform::TMimeSource> m_clipboard;
    // What a source offers, as format numbers.
    struct TScan {
        std::vector<int32_t> Formats;
        std::map<int32_t, std::string> Mime;
        std::vector<std::string> Files;
        std::string Link;
    };
    void Scan(const platform::TMimeSource* source, TScan& out) const;
    static TClipContentKind Classify(const TScan& scan, bool dataObject);
    TScan m_scan;
    std::unique_ptr<TRezudiDude> m_rezudiDude;
    int32_t m_snapshotFormat = 0;
    std::string m_snapshot;
    std::vector<std::unique_ptr<TClipHistoryItem>> m_history;
};

TClipboardManager& ClipboardManager();
// Installs the manager as the program's clipboard service.
void InstallClipboardManager();

// The files' contents at the caret, one editing operation each: pictures as
// pictures, documents as their text.
void InsertFilesAtCaret(TDoc& doc, const std::vector<std::string>& files);

// Fills an empty document from bytes in that format; false when unreadable.
bool OpenHeadless(TDoc& doc, const std::string& bytes, int32_t format);
// The clipboard's HTML form of the document (the whole of it, or its
// selection while Copy as HTML runs): the page itself, as text/html carries
// it on the desktop. Empty when no page was written.
std::string BuildHtmlClip(TDoc& doc);
// The range of the document written in that format; empty when the writer failed.
std::string WriteRange(TDoc& doc, const TFragment& range, int32_t format);
