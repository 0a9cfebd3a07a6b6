/*
 * Turns picture files or bytes into document objects, inserts them as undoable edits, and changes
 * the format or colours of pictures already in the text. LoadPictureFile reads a file,
 * DecodePictureBytes picks a decoder by signature, name or type, and the finished object is
 * registered with the document before an item holding its handle goes into the text. JPEG and PNG
 * sources and metafiles keep their format, while the other bitmap formats are converted to PNG.
 * FormatPictures and ReducePictureColors work through sub-operations that are run by their own
 * Redo and then recorded. The hooks must stay callable, so they start with harmless defaults.
 */
#include "editing/PictureCommands.h"

#include "document/ColumnGeometry.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "editing/ObjectMemory.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/Typing.h"
#include "editing/UndoServices.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/base/Errors.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/Gif.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/pictures/MetafilePicture.h"
#include "foundation/pictures/Pcx.h"
#include "foundation/pictures/PhotoCD.h"
#include "foundation/pictures/Png.h"
#include "foundation/pictures/Targa.h"
#include "foundation/pictures/Tiff.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace {

// Indexes into OperationNames. InsertPicture picks one of the two for both the undo operation and
// the progress text.
constexpr uint8_t kNameInsertPicture = 17;
constexpr uint8_t kNameInsertClip = 58;
// The twips of one pixel of a 96-dpi reference device.
constexpr int32_t kTwipsPerReferencePixel = 15;

// The length test comes first, so short or empty input is a plain mismatch and memcmp is not
// reached, even when `bytes` is null.
bool StartsWith(const uint8_t* bytes, size_t size, size_t at, std::string_view text) {
    return size >= at + text.size() && std::memcmp(bytes + at, text.data(), text.size()) == 0;
}

// Little-endian, so the bytes 00 03 give 0x0300. The shift binds tighter than the |. There is no
// bounds check here: the caller must have tested the size first.
uint16_t U16At(const uint8_t* b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32At(const uint8_t* b, size_t at) {
    // The casts to uint32_t keep a high byte of 0x80 or more from being shifted into the sign bit
    // of an int.
    return b[at] | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::string LowerExtension(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/a.b/photo" has no extension, while
    // "/a.b/photo.JPG" gives "jpg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = fileName.substr(dot + 1);
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF, which plain char can produce for non-ASCII bytes.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Reads unformatted bytes, so whitespace and line ends survive. A file that cannot be opened
// raises, while an empty file gives an empty vector, which then matches no signature.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EAbort();
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True for regular files, so a directory counts as missing. stat follows symbolic links, so a link
// to a regular file passes.
bool FileExists(const std::string& fileName) {
    struct stat info {};
    return stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void SizeFromPixels(TDoc& doc, TDocObject& object, int32_t width, int32_t height) {
    object.Width = doc.PixelsToTwips(width);
    object.Height = doc.PixelsToTwips(height);
}

// The data of a JPEG or PNG is the file as read (or the bytes, without one).
void KeepSourceAsData(TDocObjectImage& image, const std::vector<uint8_t>& bytes, const std::string& fileName) {
    if (!fileName.empty())
        image.StoreData(fileName);
    else
        image.StoreData(bytes.data(), bytes.size());
}

// Other bitmaps are kept as PNG, with an exact palette where their colours
// allow (transparent pixels become white there).
void KeepBitmapAsPng(TDoc& doc, TDocPicture& picture, TBitmap& bitmap) {
    // Raising here spares the bitmap formats in DecodeAs an emptiness test of their own.
    if (bitmap.Empty())
        throw EAbort();
    // Works in place on the caller's bitmap and must come before Assign, since the PNG is built
    // from the result. The callers therefore pass a local bitmap they no longer need.
    ReduceBitmapToExactPalette(bitmap);
    TPNGImage png;
    png.Assign(bitmap);
    std::vector<uint8_t> data;
    png.SaveToStream(data);
    picture.Picture->Kind = kImagePng;
    picture.Picture->StoreData(data.data(), data.size());
    SizeFromPixels(doc, picture, bitmap.Width(), bitmap.Height());
}

// One decoder; any failure (a damaged picture raises) is false.
bool DecodeAs(TDoc& doc, TDocPicture& picture, uint8_t type, const std::vector<uint8_t>& bytes,
              const std::string& fileName) {
    TByteReader reader(bytes);
    TDocObjectImage& image = *picture.Picture;
    switch (type) {
    case kPictureJpeg: {
        TJpegImage jpeg;
        jpeg.LoadFromStream(reader);
        // Tested before `image` is touched, so an empty result leaves the picture unchanged for
        // the next decoder that DecodePictureBytes may try. The PNG and metafile cases keep the
        // same order.
        if (jpeg.Width() == 0)
            return false;
        image.Kind = kImageJpeg;
        KeepSourceAsData(image, bytes, fileName);
        SizeFromPixels(doc, picture, jpeg.Width(), jpeg.Height());
        return true;
    }
    case kPicturePng: {
        TPNGImage png;
        png.LoadFromStream(reader);
        if (png.Empty())
            return false;
        image.Kind = kImagePng;
        KeepSourceAsData(image, bytes, fileName);
        SizeFromPixels(doc, picture, png.Width(), png.Height());
        return true;
    }
    case kPictureGif: {
        TGIFImage gif;
        gif.LoadFromStream(reader);
        if (gif.Width() == 0)
            return false;
        // One still bitmap is copied out of the GIF, so an animation is not carried over into the
        // stored PNG.
        TBitmap frame(gif.GetBitmap());
        KeepBitmapAsPng(doc, picture, frame);
        return true;
    }
    case kPictureBmp: {
        TBitmap bitmap;
        bitmap.LoadFromStream(reader);
        KeepBitmapAsPng(doc, picture, bitmap);
        return true;
    }
    case kPictureTiff: {
        TTiffImage tiff;
        tiff.LoadFromStream(reader);
        KeepBitmapAsPng(doc, picture, tiff);
        return true;
    }
    case kPicturePhotoCd: {
        TPCDImage pcd;
        pcd.LoadFromStream(reader);
        KeepBitmapAsPng(doc, picture, pcd);
        return true;
    }
    case kPicturePcx: {
        TPCXImage pcx;
        pcx.LoadFromStream(reader);
        KeepBitmapAsPng(doc, picture, pcx);
        return true;
    }
    case kPictureTarga: {
        TTargaImage targa;
        targa.LoadFromStream(reader);
        KeepBitmapAsPng(doc, picture, targa);
        return true;
    }
    case kPictureEmf:
    case kPictureWmf: {
        // Both metafile types share this path, and the parsed data, not `type`, decides what
        // WindowsMetafile says. A file reached under the wrong one of the two types is still
        // recorded by its real kind.
        TMetafilePicture metafile;
        metafile.Metafile = TMetafile::FromBytes(bytes);
        if (metafile.Metafile.IsEmpty() || metafile.Empty())
            return false;
        image.Kind = kImageMetafile;
        image.WindowsMetafile = metafile.Metafile.Kind() == TMetafileKind::Windows;
        image.StoreData(metafile.Metafile.Bytes().data(), metafile.Metafile.Bytes().size());
        // Metafiles use the fixed reference pixel instead of doc.PixelsToTwips, so their size does
        // not depend on the document's conversion: a width of 200 becomes 200 * 15 = 3000 twips.
        picture.Width = metafile.Width() * kTwipsPerReferencePixel;
        picture.Height = metafile.Height() * kTwipsPerReferencePixel;
        return true;
    }
    default:
        return false;
    }
}

// Turns a decoder's exception into false, so that DecodePictureBytes can go on to another format
// instead of giving up on the file.
bool TryDecode(TDoc& doc, TDocPicture& picture, uint8_t type, const std::vector<uint8_t>& bytes,
               const std::string& fileName) {
    try {
        return DecodeAs(doc, picture, type, bytes, fileName);
    } catch (const std::exception&) {
        return false;
    }
}

// A PNG left undecoded takes its size from its header.
bool KeepPngUndecoded(TDoc& doc, TDocPicture& picture, const std::vector<uint8_t>& bytes,
                      const std::string& fileName) {
    // Width and height take bytes 16 to 23 of a PNG, after the 8-byte signature and the length and
    // type of the first chunk. Anything shorter than 24 bytes has no complete size.
    if (bytes.size() < 24)
        return false;
    // Big-endian, so 00 00 02 80 is 640. The top byte is widened to 64 bits first, so a value with
    // the high bit set stays a large positive number for CheckPictureSize to judge instead of
    // turning negative.
    const int64_t width = (int64_t(bytes[16]) << 24) | bytes[17] << 16 | bytes[18] << 8 | bytes[19];
    const int64_t height = (int64_t(bytes[20]) << 24) | bytes[21] << 16 | bytes[22] << 8 | bytes[23];
    try {
        CheckPictureSize(width, height);
        picture.Picture->Kind = kImagePng;
        KeepSourceAsData(*picture.Picture, bytes, fileName);
    } catch (const std::exception&) {
        return false;
    }
    // The narrowing is done after CheckPictureSize has accepted both values.
    SizeFromPixels(doc, picture, static_cast<int32_t>(width), static_cast<int32_t>(height));
    return true;
}

void ShowPictureMessage(const char* format, const std::string& fileName, uint8_t flags) {
    if (flags & kLoadSilent)
        return;
    std::string text = format;
    // `format` must contain "%s": without it find gives npos and replace throws. Plain
    // replacement, not printf formatting, means a percent sign in the file name is shown as it is.
    text.replace(text.find("%s"), 2, fileName);
    ShowError(text);
}

// Puts one object item at the caret, replacing a single selection when
// "ReplaceSel" says so.
void InputObjectItem(TDoc& doc, TObjectHandle handle) {
    TMemory stream;
    AppendObjectRecord(stream, kItemPicture, handle);
    // The flag is pushed before the typing format is prepared and has to be popped on both ways
    // out, or it would stay set for later edits. PrepareTypingFormat runs outside the try block.
    doc.PushFlags(kFlagCommandInsert);
    doc.PrepareTypingFormat(doc.Caret, TDoc::TTypingStart::Continue);
    try {
        InputContentStream(doc, stream, 0, 0);
    } catch (...) {
        doc.PopFlags();
        throw;
    }
    doc.PopFlags();
}

// Reverse lookup by a linear scan over the object table, starting at handle 1. An object that is
// not in the table gives kNoObject.
TObjectHandle HandleOf(const TDoc& doc, const TDocObject* object) {
    for (uint32_t h = 1; h < doc.Objects.End(); ++h)
        if (doc.Objects.Get(h) == object)
            return h;
    return kNoObject;
}

// Inserts an object that is already registered, as one undoable operation. With several non-empty
// ranges selected and ReplaceSel on, each range is replaced by a picture; otherwise a single item
// goes in through InputObjectItem. The recent-picture hook is reached after success, not when an
// exception passes through.
void InsertPicture(TDoc& doc, TObjectHandle handle, const std::string& fileName) {
    const bool clip = PictureCommandHooks().InsertingClip();
    const uint8_t nameIndex = clip ? kNameInsertClip : kNameInsertPicture;
    // Saved up front because the loop below moves both selection and caret. Undo has to return to
    // what the user had before the command.
    TCompoundFragment selectionAtStart;
    selectionAtStart.Assign(doc.Selection);
    const TTextPos caretAtStart = doc.Caret;
    std::vector<TFragment> ranges;
    // Collected from last to first. With a selection kept in document order, replacing a later
    // range leaves the positions of the earlier ones valid.
    for (int32_t i = doc.Selection.Count() - 1; i >= 0; --i)
        if (!IsFragmentEmpty(doc.Selection.Item(i)))
            ranges.push_back(doc.Selection.Item(i));
    const bool eachRange = ranges.size() > 1 && Options().ReplaceSel;
    if (eachRange)
        UndoServices().StartProgress(static_cast<int32_t>(ranges.size()),
                                     "Performing " + std::string(OperationNames[nameIndex]) + " ...");

    doc.BeginSensitiveOperation();
    auto op = std::make_unique<TOperation>(doc, nameIndex);
    BeginOperation(doc, op.get());
    try {
        if (eachRange) {
            TDocObject* original = doc.Objects.Get(handle);
            int32_t done = 0;
            for (const TFragment& range : ranges) {
                // The first range handled takes the registered object itself and the others take
                // copies, so that no two items share one object. Three ranges use the original and
                // two copies.
                const TObjectHandle item = done == 0 ? handle : CopyObject(doc, *original);
                DeleteText(doc, nullptr, range.Start, 0, range.End);
                // DeleteText is given explicit positions, so selection and caret are collapsed to
                // the start of the gap by hand. Otherwise InputObjectItem would work on the old
                // selection.
                doc.Selection.SetSingle(range.Start.Par, range.Start.Offset, range.Start.Par, range.Start.Offset);
                doc.Caret = range.Start;
                InputObjectItem(doc, item);
                UndoServices().UpdateProgress(++done);
            }
        } else {
            InputObjectItem(doc, handle);
        }
    } catch (...) {
        // The failure path closes the operation, the progress display and the sensitive section,
        // as the normal path does, and then passes the exception on. The uncommitted operation is
        // destroyed with `op`.
        EndOperation(doc);
        if (eachRange)
            UndoServices().EndProgress(false);
        doc.EndSensitiveOperation();
        throw;
    }
    if (eachRange)
        UndoServices().EndProgress(true);
    EndOperation(doc);
    // An operation that recorded nothing, or one in a headless document, is dropped without a
    // commit, so it leaves no undo entry.
    if (!op->IsEmpty() && !doc.Flag(kFlagHeadless)) {
        op->Finish();
        doc.RefreshAfterChange();
        // Replaces the starting state held by the operation with the one saved above, and must
        // happen before CommitOperation takes ownership.
        op->SelectionBefore.Assign(selectionAtStart);
        op->CaretBefore = caretAtStart;
        CommitOperation(doc, std::move(op));
    }
    doc.EndSensitiveOperation();
    PictureCommandHooks().AddRecentPicture(fileName);
}

int32_t CaretColumn(TDoc& doc) {
    const TPar& par = doc.Par(doc.Caret.Par);
    const int32_t line = par.LineOfChar(doc.Caret.Offset, -1, false);
    // When no line holds the caret, the first column stands in. A negative column is likewise
    // raised to 0, so the result can be passed on as a column number.
    if (line < 0 || line >= par.LineCount())
        return 0;
    return std::max<int32_t>(0, par.Lines[static_cast<size_t>(line)]->Column);
}

// Shared by the first use of the hooks and by the reset, so both leave callable functions. Calling
// an empty std::function would throw.
void InstallHookDefaults(TPictureCommandHooks& hooks) {
    hooks.InsertingClip = [] { return false; };
    hooks.AddRecentPicture = [](const std::string&) {};
}

} // namespace

// --- Signatures ------------------------------------------------------------------

bool HasPictureSignature(uint8_t type, const uint8_t* b, size_t size) {
    switch (type) {
    case kPicturePng:
        return StartsWith(b, size, 0, "\x89PNG\r\n\x1A\n");
    case kPictureGif:
        return StartsWith(b, size, 0, "GIF");
    case kPictureJpeg:
        return StartsWith(b, size, 6, "JFIF") || StartsWith(b, size, 6, "Exif") ||
               StartsWith(b, size, 0, "\xFF\xD8\xFF");
    case kPictureBmp:
        return StartsWith(b, size, 0, "BM");
    case kPictureTiff:
        // The length is given explicitly because the signature contains a zero byte. Built from
        // the literal alone, the view would stop after three characters and the fourth byte would
        // go untested.
        return StartsWith(b, size, 0, std::string_view("II*\0", 4)) ||
               StartsWith(b, size, 0, std::string_view("MM\0*", 4));
    case kPictureWmf:
        // The placeable header, or the plain header: memory or disk type, nine words.
        return StartsWith(b, size, 0, "\xD7\xCD\xC6\x9A") ||
               (size >= 6 && (U16At(b, 0) == 1 || U16At(b, 0) == 2) && U16At(b, 2) == 9 &&
                (U16At(b, 4) == 0x0100 || U16At(b, 4) == 0x0300));
    case kPictureEmf:
        return size >= 44 && U32At(b, 0) == 1 && StartsWith(b, size, 40, " EMF");
    case kPicturePcx:
        // One leading byte is weak evidence, so the version, encoding and bit-depth bytes must be
        // plausible too.
        return size >= 4 && b[0] == 0x0A && b[1] <= 5 && b[1] != 1 && b[2] == 1 &&
               (b[3] == 1 || b[3] == 2 || b[3] == 4 || b[3] == 8);
    default:
        return false;
    }
}

uint8_t PictureTypeBySignature(const uint8_t* bytes, size_t size) {
    // The first match wins, so order matters when data fits two signatures: bytes starting with
    // "BM" and holding "JFIF" at offset 6 are reported as JPEG. PhotoCD and Targa have no
    // signature here and are found by name or by the caller's type.
    for (uint8_t type : {kPicturePng, kPictureGif, kPictureJpeg, kPictureBmp, kPictureTiff, kPictureWmf,
                         kPictureEmf, kPicturePcx})
        if (HasPictureSignature(type, bytes, size))
            return type;
    return kPictureNone;
}

uint8_t PictureTypeOfFileName(const std::string& fileName) {
    static const std::pair<const char*, uint8_t> kTypes[] = {
        {"bmp", kPictureBmp},  {"emf", kPictureEmf},  {"wmf", kPictureWmf},      {"jpg", kPictureJpeg},
        {"jpeg", kPictureJpeg}, {"gif", kPictureGif}, {"png", kPicturePng},      {"tif", kPictureTiff},
        {"tiff", kPictureTiff}, {"pcd", kPicturePhotoCd}, {"pcx", kPicturePcx}, {"tga", kPictureTarga}};
    const std::string ext = LowerExtension(fileName);
    for (const auto& [name, type] : kTypes)
        if (ext == name)
            return type;
    return kPictureNone;
}

// --- Loading ---------------------------------------------------------------------

bool DecodePictureBytes(TDoc& doc, TDocPicture& picture, const std::vector<uint8_t>& bytes,
                        const std::string& fileName, uint8_t type, uint8_t flags) {
    const bool detect = type == kPictureDetect || type == kPictureDetectToo;
    const uint8_t bySignature = PictureTypeBySignature(bytes.data(), bytes.size());
    // Taken when the caller leaves the type open and wants the picture kept released. The result
    // is final: a bad header fails the load without trying a decoder.
    if (detect && (flags & kLoadKeepReleased) && bySignature == kPicturePng)
        return KeepPngUndecoded(doc, picture, bytes, fileName);
    // The signature decides before the name or the caller's type: a file
    // named as one format but holding another goes to its own decoder.
    uint8_t first = bySignature;
    if (first == kPictureNone)
        first = detect ? PictureTypeOfFileName(fileName) : type;
    if (first >= kPictureTypeCount)
        return false;
    if (TryDecode(doc, picture, first, bytes, fileName))
        return true;
    // Reached after the first choice failed. It helps data that fits more than one signature: the
    // "BM" and "JFIF" example is tried as JPEG first and as BMP here. Data without a signature
    // finds no match in this loop.
    for (uint8_t other = 0; other < kPictureTypeCount; ++other)
        if (other != first && HasPictureSignature(other, bytes.data(), bytes.size()) &&
            TryDecode(doc, picture, other, bytes, fileName))
            return true;
    return false;
}

// Returns null on failure, after a message unless kLoadSilent is set. On success the object has
// been handed to the document, so the caller must not delete the returned pointer.
TDocPicture* LoadPictureFile(TDoc& doc, const std::string& fileName, uint8_t type, uint8_t flags) {
    if (!FileExists(fileName)) {
        ShowPictureMessage("Cannot open file \"%s\".", fileName, flags);
        return nullptr;
    }
    auto owned = std::make_unique<TDocPicture>(doc);
    // The reference stays usable after `owned` is moved below, because the move hands over the
    // pointer and leaves the object where it is.
    TDocPicture& picture = *owned;
    bool loaded = false;
    try {
        loaded = DecodePictureBytes(doc, picture, ReadWholeFile(fileName), fileName, type, flags);
        if (loaded && !(flags & kLoadKeepReleased))
            picture.Picture->SetReleased(false);
        // Fitting needs the size set by the decoder, and it comes before registration so that the
        // item is inserted with its final scale.
        if (loaded && (flags & kLoadFitAndInsert))
            FitObjectToPage(doc, picture);
    } catch (const std::exception&) {
        loaded = false;
    }
    if (!loaded) {
        ShowPictureMessage("Error opening picture \"%s\".", fileName, flags);
        return nullptr;
    }
    // Registration waits until loading has succeeded. A failed picture dies with `owned` and takes
    // up no handle in the document.
    const TObjectHandle handle = AddObject(doc, std::move(owned));
    if (flags & kLoadFitAndInsert)
        InsertPicture(doc, handle, fileName);
    return &picture;
}

// --- Fitting, formats and colours ------------------------------------------------

void FitObjectToPage(TDoc& doc, TDocObject& object) {
    // Sets one scale for both directions, so the proportions are kept. The limits are the text
    // width, or a column's width, and the page height less its margins. With 9000 by 12960 twips
    // available, an object of 12000 by 9000 gives 75 and 144 percent, so 75 is used.
    TPageParams page;
    doc.GetPageParams(page);
    TSectionFormat section;
    doc.GetSectionFormat(section);
    int32_t width = page.TextWidth;
    // An undefined column count is treated as a single column, since it is no number to loop over.
    const bool columns = section.ColumnCount > 1 && section.ColumnCount != kUndefinedAttr;
    if (columns && !doc.IsEditingHeaderFooter()) {
        TColumnEntry column;
        if (doc.HasSelection()) {
            // A selection is not tied to the caret's column, so the widest column sets the limit.
            // Without a selection it is the column the caret stands in.
            width = 0;
            for (int32_t n = 0; n < section.ColumnCount; ++n) {
                GetColumnBounds(section, page, n, column);
                width = std::max(width, column.Width);
            }
        } else {
            GetColumnBounds(section, page, CaretColumn(doc), column);
            width = column.Width;
        }
    }
    const int32_t height = page.PageHeight - page.TopMargin - page.BottomMargin;
    // Starting from 100 means a small picture is not enlarged.
    int32_t scale = 100;
    // A zero size would be a division by zero, so that direction then sets no limit.
    if (object.Width > 0)
        scale = std::min(scale, MulDiv(width, 100, object.Width));
    if (object.Height > 0)
        scale = std::min(scale, MulDiv(height, 100, object.Height));
    // A huge object could come out at 0 percent and vanish, hence the lower bound of 1.
    scale = std::max(scale, 1);
    object.HorizontalScale = scale;
    object.VerticalScale = scale;
}

// Lists the picture and OLE objects inside the selection, in the order of its fragments and then
// of the text. FormatPictures relies on that order to pair objects with formats.
std::vector<TDocObject*> SelectedPictures(TDoc& doc) {
    std::vector<TDocObject*> objects;
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        for (int32_t p = std::max(0, f.Start.Par); p <= f.End.Par && p < doc.ParCount(); ++p) {
            // Counts positions as the text does: a text run adds its length, a character item adds
            // 1, and other items add nothing. After a run of 5 characters a picture stands at
            // offset 5, so a selection from 5 to 6 includes it and an empty one at 5 does not.
            int32_t offset = 0;
            TStreamWalker walker(doc.Par(p).Stream);
            TStreamElement e;
            while (walker.Next(e)) {
                if (!e.IsItem) {
                    offset += e.Length;
                    continue;
                }
                if (!IsCharacterKind(e.Kind))
                    continue;
                // The offset limits apply in the fragment's first and last paragraphs. Paragraphs
                // in between count in full.
                const bool inside = (p > f.Start.Par || offset >= f.Start.Offset) &&
                                    (p < f.End.Par || offset < f.End.Offset);
                if (inside && (e.Kind == kItemPicture || e.Kind == kItemOleObject))
                    if (TDocObject* object = doc.Objects.Get(e.Value); object && object->Picture)
                        objects.push_back(object);
                ++offset;
            }
        }
    }
    return objects;
}

namespace {

// The paragraph whose text holds the object's item; -1 when none does.
int32_t ParagraphOfObject(const TDoc& doc, const TDocObject* object) {
    // Items store handles, not pointers, so the object is translated first. An unknown object
    // skips the scan and gives -1.
    const TObjectHandle handle = HandleOf(doc, object);
    for (int32_t p = 0; p < doc.ParCount() && handle != kNoObject; ++p) {
        TStreamWalker walker(doc.Par(p).Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && (e.Kind == kItemPicture || e.Kind == kItemOleObject) && e.Value == handle)
                return p;
    }
    return -1;
}

} // namespace

void FormatPictures(TDoc& doc, const std::vector<TObjectDisplayFormat>& formats,
                    const std::vector<TDocObject*>* objects) {
    const std::vector<TDocObject*> list = objects ? *objects : SelectedPictures(doc);
    // Formats and objects are paired by index, and whichever list is longer has its surplus
    // ignored.
    const size_t count = std::min(list.size(), formats.size());
    for (size_t i = 0; i < count; ++i) {
        TDocObject& object = *list[i];
        // An unchanged object gets no step, so the undo record holds real changes.
        if (DisplayFormatOf(object) == formats[i])
            continue;
        auto step = std::make_unique<TFormatObjOperation>(doc, ParagraphOfObject(doc, &object), object);
        step->Values = formats[i];
        // The step makes the change itself, so the first run and a later redo go through the same
        // code.
        step->Redo();
        AddSubOperation(doc, std::move(step));
    }
}

void ReducePictureColors(TDoc& doc, int32_t level) {
    // Levels 0 to 7 stand for 2 to 256 colours: level 3 gives 1 << 4 = 16. The clamp keeps the
    // shift within that range.
    level = std::clamp(level, 0, 7);
    const int32_t colors = 1 << (level + 1);
    const std::vector<TDocObject*> pictures = SelectedPictures(doc);
    int32_t number = 0;
    bool progress = false;
    for (TDocObject* object : pictures) {
        ++number;
        TDocObjectImage& old = *object->Picture;
        if (old.CountColors() <= colors)
            continue;
        // The picture has to be out of its released state before its bitmap or metafile is asked
        // for.
        old.SetReleased(false);
        TBitmap bitmap;
        if (const TBitmap* loaded = old.LoadedBitmap()) {
            // A copy, so the reduction leaves the old image intact for undo.
            bitmap = *loaded;
        } else if (const TMetafile* metafile = old.Metafile()) {
            int32_t w = 0;
            int32_t h = 0;
            // A metafile has no pixels of its own, so it is drawn at the object's pixel size and
            // becomes a PNG bitmap from here on.
            object->GetPixelSize(w, h);
            RenderEnhMetafile(*metafile, bitmap, w, h);
        } else {
            continue;
        }
        const std::string text = pictures.size() == 1 ? std::string("Processing image ...")
                                                       : "Processing image " + std::to_string(number) + " of " +
                                                             std::to_string(pictures.size()) + " ...";
        // Restarted for each picture that is processed, and closed once after the loop. `number`
        // also counts skipped pictures, so the text can begin at "2 of 5".
        UndoServices().StartProgress(bitmap.Height() * 2, text);
        progress = true;
        std::unique_ptr<TBitmap> reduced =
            ReduceColors(bitmap, level, [](int32_t row) { UndoServices().UpdateProgress(row); });
        ReduceBitmapToExactPalette(*reduced);
        TPNGImage png;
        png.Assign(*reduced);
        std::vector<uint8_t> data;
        png.SaveToStream(data);
        // The result goes into a new image which the step takes over, rather than overwriting the
        // old one in place.
        auto image = std::make_unique<TDocObjectImage>(*object);
        image->Kind = kImagePng;
        image->StoreData(data.data(), data.size());
        // Records the limit of the chosen level, not a count of the colours that were used.
        image->ColorCount = colors;
        auto step = std::make_unique<TChangeObjImageOperation>(doc, ParagraphOfObject(doc, object), std::move(image),
                                                               *object);
        step->Redo();
        AddSubOperation(doc, std::move(step));
        // The old image was loaded for this work. Releasing it when memory is over the limit keeps
        // a long selection from piling up loaded pictures.
        if (PictureMemory().OverLimit())
            old.SetReleased(true);
    }
    if (progress)
        UndoServices().EndProgress(true);
}

// --- Hooks and routines ----------------------------------------------------------

TPictureCommandHooks& PictureCommandHooks() {
    // Built on first use, so the hooks are ready whatever the order of static initialisation.
    static TPictureCommandHooks hooks = [] {
        TPictureCommandHooks h;
        InstallHookDefaults(h);
        return h;
    }();
    return hooks;
}

void ResetPictureCommandHooks() { InstallHookDefaults(PictureCommandHooks()); }

void InstallPictureCommands() {
    SetCommandRoutine<kOpFormatPictures>([](TCommandContext& c, const TFormatPicturesArgs& a) {
        // Without formats the command does nothing. A null Objects makes FormatPictures fall back
        // to the selected pictures.
        if (a.Formats)
            FormatPictures(c.Doc, *a.Formats, a.Objects);
    });
    SetCommandRoutine<kOpReducePictureColors>(
        [](TCommandContext& c, const TReducePictureColorsArgs& a) { ReducePictureColors(c.Doc, a.Level); });
}
