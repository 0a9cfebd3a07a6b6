#pragma once

#include "document/TextPos.h"
#include "files/RtfWords.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TDoc;
class TPar;
class TDocObject;

// One RTF write: the document, the range and where the bytes go, and the
// tables of fonts, colours and lists in use (PrepareRtfWriterTables fills them).
struct TRtfWriteRequest {
    TDoc* Doc = nullptr;
    TFragment Range;
    int32_t Format = 0;        // document format code: 0 RTF, 4 encrypted body, 3 and 5 saved as RTF
    bool FileTarget = false;   // a document file, else a memory block
    uint32_t Flags = 0;        // bit 0: a copy the document does not adopt
    bool SettingsValue = false; // the list gallery kept in the settings
    bool SafeCopy = false;
    bool SavingClipStore = false;
    bool SafeCopyOfClipStore = false;
    std::string DocumentName;  // the document's own name while a safe copy is written

    // Filled by PrepareRtfWriterTables.
    std::vector<TColor> Colors;             // automatic colour first
    std::map<int32_t, int32_t> ListIds;     // list handle -> 1-based number
    std::vector<int32_t> ListOrder;         // used lists in list order
    std::vector<int32_t> UsedFonts;         // registry indexes, registry order
    bool UsesFarEastFonts = false;
    bool RangeHasFootnotes = false;
    bool RangeHasEndnotes = false;

    // Receives the output in pieces of at most 64 KB, in order.
    std::function<void(const uint8_t* bytes, size_t count)> Sink;
    int32_t ProgressCount = 0;
};

// Marks the fonts, colours and lists the document uses and numbers the lists.
void PrepareRtfWriterTables(TRtfWriteRequest& request);

// Writes the request's range as RTF: 0 on success, 2 when an exception ended it.
int32_t WriteRtf(TRtfWriteRequest& request);

// The whole main text as RTF into a string: tables prepared, memory target
// unless told otherwise.
std::string WriteRtfToString(TDoc& doc, bool fileTarget = false);

// The output rules every part of the writer shares; alive for one write.
class TRtfWriterState {
public:
    explicit TRtfWriterState(TRtfWriteRequest& request);
    ~TRtfWriterState();
    TRtfWriterState(const TRtfWriterState&) = delete;
    TRtfWriterState& operator=(const TRtfWriterState&) = delete;

    void Raw(std::string_view bytes);
    void RawByte(uint8_t byte);
    void OpenGroup();
    void CloseGroup();
    void Space();
    void WriteWord(TRtfWord word);
    void WriteToggleWord(TRtfWord word, bool on);
    void WriteWordValue(TRtfWord word, int32_t value);
    void WriteRtfString(std::string_view text);
    void WriteRtfString(std::u16string_view text);
    void WriteTextDestination(TRtfWord word, std::string_view text);
    void WriteTextDestination(TRtfWord word, std::u16string_view text);
    void WriteIgnorableTextDestination(TRtfWord word, std::string_view text);
    void WriteCharAttr(int slot, int32_t value);
    void WriteParFormat(const TParFormat& format, const TParFormat& previous);
    bool WriteParFormatChange(const TParFormat& format, const TParFormat& previous);
    // Leading bytes of 128 or more (at least one): raw or as hex escapes.
    int32_t WriteEscapedRun(const uint8_t* bytes, int32_t count);
    void Flush();

    TRtfWriteRequest& Request;
    TDoc& Doc;
    TCharFormat OutCharFormat{};
    TParFormat OutParFormat{};
    bool NeedSpace = false;
    bool InSymbolResult = false;
    bool Compact = false;
    bool InStylesheet = false;
    bool InListTable = false;
    bool Blips = false;
    bool NotePending = false;
    bool InListText = false;
    int32_t CurrentNote = 0;
    int32_t DefaultCs = 0;
    const TPar* CurrentPar = nullptr;
    int32_t CurrentParIndex = -1; // -1 while a list number is written
    std::vector<int32_t> OpenMarks;
    std::vector<TCharFormat> CharStack;
    std::vector<TParFormat> ParStack;
    // The page settings of the first section written; later sections write
    // only what differs from them.
    const TPageParams* FirstPageParams = nullptr;
    TPageParams FirstPageParamsCopy;

private:
    std::string m_out;
};

// The four characters of a hex escape, lower-case digits.
std::string HexEscapeText(uint8_t byte);

// The 16-bit Windows metafile the writer embeds for a picture without blips:
// the bitmap as one stretched device-independent bitmap in an anisotropic
// window of its size.
std::vector<uint8_t> BitmapToWindowsMetafile(const class TBitmap& bitmap);

// The body after the document properties (RtfWriterBody.cpp).
void WriteRtfBody(TRtfWriterState& state);
// "{\pict ...}" of a picture or an object's display picture.
void WriteRtfPicture(TRtfWriterState& state, TDocObject& object);
// The document's object of a stream item; null when unknown.
TDocObject* FindRtfObject(TDoc& doc, int32_t handle);

struct TDocWriteContext;
// The writer of the save driver: writes the context's range through the
// output writer, with the tables PrepareWriterTables filled.
int32_t WriteRtf(TDocWriteContext& context);
