/*
 * Saves parts of a document as separate files: a text selection through the document writers,
 * selected pictures through the image encoders, and either of them into the clip library folder.
 * Picture saves converge on ExportPictureFile, which either copies the stored data or converts it
 * through a bitmap, and then reports changes inside the clip library. The two save dialogs outlive
 * a call, so their file name, title and filter are shared state that the callers read, borrow and
 * partly put back. The numbering of picture names lives in the options and moves on with each name
 * used. Text saves change the document's password, and one of them its properties too, for the
 * time of the write and restore them afterwards.
 */
#include "files/PartExports.h"

#include "document/DocObjects.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/PictureCommands.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/PasswordDialogs.h"
#include "files/RtfWriter.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "foundation/dialogs/ExtDlgs.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/Gif.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/MetafilePicture.h"
#include "foundation/pictures/Png.h"
#include "foundation/pictures/Tiff.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/AtomicFile.h"

#include <array>
#include <climits>
#include <fstream>
#include <iterator>

namespace {

// The order here, the order of kPictureExts and the kPicture type constants must agree: a type is
// an index into both arrays, and the dialog's filter index is that type plus one. A new format
// needs an entry at the same place in each.
constexpr std::array<const char*, kPictureFileTypeCount> kPictureFilters{
    "Windows Bitmaps (*.bmp)|*.bmp",
    "Enhanced Metafile (*.emf)|*.emf",
    "Windows Metafile (*.wmf)|*.wmf",
    "JPEG File Interchange Format (*.jpg;*.jpeg)|*.jpg;*.jpeg",
    "CompuServe GIF (*.gif)|*.gif",
    "Portable Network Graphics (*.png)|*.png",
    "Tag Image File Format (*.tif;*.tiff)|*.tif;*.tiff"};
constexpr std::array<const char*, kPictureFileTypeCount> kPictureExts{"bmp", "emf", "wmf", "jpg", "gif", "png", "tif"};

// The first %s takes the padded number and the second the extension, so number 7 saved as PNG with
// one digit gives Picture7.png. LearnPictureName builds its templates in the same shape.
constexpr const char* kDefaultPicturePattern = "Picture%s.%s";
constexpr const char* kOutsideClipLibrary = "Clips must be saved to the \"%s\" folder, or any of its subfolders.";

bool FileExists(const std::string& name) { return GetFileSizeByName(name) != kNoFileSize; }

// "save selection to file" and "Add to Clip Library" refuse a selection of
// several separate pieces.
bool RefuseMultipleSelection(TDoc& doc, const char* operation) {
    // Several fragments that touch each other pass as one selection. Callers therefore merge
    // adjacent fragments before they rely on the first one. A true result means the message has
    // already been shown and the caller just returns.
    if (doc.Selection.Count() < 2 || doc.IsSelectionContiguous())
        return false;
    ShowInfo(FillMessage("Currently, a number of non-contiguous fragments are selected in this document. The "
                         "\"%s\" operation cannot be applied to such a multiple selection.\r\rPlease, select a single "
                         "fragment and try again.",
                         {operation}));
    return true;
}

std::string WithSlash(std::string folder) {
    AddTrailingBackslash(folder);
    return folder;
}

// A plain, case-sensitive comparison of the leading characters. The folder must end in a slash, or
// /a/Clips would also match /a/Clips2/x.png; ClipLibraryFolder returns it that way.
bool IsInsideFolder(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size(), folder) == 0;
}

// The chosen file's folder below the clip library's root, without slashes
// at its ends.
std::string RelativeClipFolder(const std::string& file) {
    // With the root /a/Clips/, the file /a/Clips/Images/x.png gives Images. A file directly in the
    // root gives an empty string, and so does one outside it, so callers that must tell the two
    // apart check IsInsideFolder first.
    const std::string root = ClipLibraryFolder();
    std::string folder = WithSlash(platform::FolderOf(file));
    if (!IsInsideFolder(folder, root))
        return {};
    folder = folder.substr(root.size());
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Called after a successful picture export to any place, so it tests the path itself. The second
// test lets the file services recognise library folders that the prefix comparison does not match.
void MarkClipLibrary(const std::string& file) {
    if (IsInsideFolder(file, ClipLibraryFolder()) || FileServices().IsInClipLibraryFolder(file)) {
        FileServices().ClipLibraryChanged();
        DocShellServices().InvalidateUI();
    }
}

bool ReadWholeFile(const std::string& name, std::string& bytes) {
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Repeats the whole write until it succeeds or the user declines to retry. False therefore means
// that the user has already seen the error, and callers need no message of their own.
bool WriteBytes(const std::string& name, const uint8_t* data, size_t size) {
    for (;;) {
        if (platform::WriteFileAtomically(name, std::string_view(reinterpret_cast<const char*>(data), size)))
            return true;
        if (ShowMessageBox(FillMessage("Error writing file \"%s\".", {name}), kMsgError, kButtonsCancelRetry) !=
            kResultRetry)
            return false;
    }
}

bool WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    return WriteBytes(name, bytes.data(), bytes.size());
}

// The picture's data file as it is: it already holds that type.
bool CopyDataFile(const TDocObjectImage& image, const std::string& name) {
    // The string is filled anew by each attempt, so a retry after a partial read does not append
    // to old bytes. Reading and writing have separate retry loops: a failed write does not read
    // the source again.
    std::string bytes;
    while (!ReadWholeFile(image.DataFileName(), bytes)) {
        if (ShowMessageBox(FillMessage("Error reading file \"%s\".", {image.DataFileName()}), kMsgError,
                           kButtonsCancelRetry) != kResultRetry)
            return false;
    }
    return WriteBytes(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The picture as a bitmap: a metafile rendered at the object's pixel size.
bool PictureBitmap(TDocObject& picture, TBitmap& bitmap) {
    TDocObjectImage& image = *picture.Picture;
    if (image.Kind == kImageMetafile) {
        if (!image.Metafile())
            return false;
        int32_t width = 0, height = 0;
        picture.GetPixelSize(width, height);
        // An object scaled down to nothing can report a size of zero, so each side is raised to at
        // least one pixel before rendering.
        RenderEnhMetafile(*image.Metafile(), bitmap, std::max(1, width), std::max(1, height));
        return true;
    }
    const TBitmap* loaded = image.LoadedBitmap();
    if (!loaded)
        return false;
    // Works on a copy, because some of the encoders reduce the colors of the bitmap they are given
    // and the picture in the document must keep its own.
    bitmap = *loaded;
    return true;
}

// TImage must derive from TBitmap. The cast assigns just the bitmap part, so the encoder's own
// settings stay as its constructor left them.
template <class TImage>
std::vector<uint8_t> Encoded(const TBitmap& bitmap) {
    TImage image;
    static_cast<TBitmap&>(image) = bitmap;
    std::vector<uint8_t> bytes;
    image.SaveToStream(bytes);
    return bytes;
}

// GIF holds at most 256 colors. The exact palette is tried first because it loses nothing; if the
// bitmap still needs more than 8 bits a pixel, its colors are reduced with loss. The caller's
// bitmap is changed on the way.
std::vector<uint8_t> EncodedGif(TBitmap& bitmap) {
    ReduceBitmapToExactPalette(bitmap);
    TGIFImage gif;
    if (BitsPerPixel(bitmap.PixelFormat()) > 8)
        gif.Assign(*ReduceColors(bitmap, 7));
    else
        gif.Assign(bitmap);
    std::vector<uint8_t> bytes;
    gif.SaveToStream(bytes);
    return bytes;
}

// Metafile headers are little-endian whatever the machine, so the bytes are put out one by one,
// low byte first. Bits above the lowest 16 are dropped. PutU32 builds on this, low word first:
// 0x9AC6CDD7 becomes D7 CD C6 9A.
void PutU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// A metafile file starts with the placeable header, which gives the picture
// its size: 96 units an inch over the picture's pixels.
std::vector<uint8_t> WindowsMetafileFile(const TBitmap& bitmap) {
    // The header stores the picture's edges as signed 16-bit numbers, so a larger side cannot be
    // expressed. The empty result tells WritePicture to show the error.
    if (bitmap.Width() > 32767 || bitmap.Height() > 32767)
        return {};
    std::vector<uint8_t> out;
    PutU32(out, 0x9AC6CDD7u);
    PutU16(out, 0);
    PutU16(out, 0), PutU16(out, 0);
    PutU16(out, static_cast<uint32_t>(bitmap.Width())), PutU16(out, static_cast<uint32_t>(bitmap.Height()));
    PutU16(out, 96);
    PutU32(out, 0);
    // The checksum is the XOR of the ten 16-bit words before it, so it has to be computed once all
    // the other fields are in place and before the records follow. For 640 by 480 pixels: 0xCDD7 ^
    // 0x9AC6 = 0x5711, then ^ 0x0280 ^ 0x01E0 ^ 0x0060 gives 0x5411.
    uint16_t checksum = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        checksum ^= static_cast<uint16_t>(out[i] | out[i + 1] << 8);
    PutU16(out, checksum);
    const std::vector<uint8_t> records = BitmapToWindowsMetafile(bitmap);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

bool WritePicture(TDocObject& picture, const std::string& name, int32_t type) {
    TDocObjectImage& image = *picture.Picture;
    const bool metafile = image.Kind == kImageMetafile;
    const bool windowsMetafile =
        metafile && image.Metafile() && image.Metafile()->Kind() == TMetafileKind::Windows;
    // Data that already has the wanted type is copied byte for byte, which avoids a second lossy
    // JPEG compression and keeps metafiles scalable. The two metafile kinds are told apart here: a
    // Windows metafile saved as EMF, or an enhanced one saved as WMF, goes through a bitmap
    // instead.
    if ((type == kPictureEmf && metafile && !windowsMetafile) || (type == kPictureWmf && windowsMetafile) ||
        (type == kPicturePng && image.Kind == kImagePng) || (type == kPictureJpeg && image.Kind == kImageJpeg))
        return CopyDataFile(image, name);
    TBitmap bitmap;
    // No bitmap means there was nothing to encode and no message yet, so the error is shown here.
    // The WriteBytes calls below show their own.
    if (!PictureBitmap(picture, bitmap)) {
        ShowError(FillMessage("Error writing file \"%s\".", {name}));
        return false;
    }
    switch (type) {
    case kPictureEmf: return WriteBytes(name, BitmapToEnhMetafile(bitmap).Bytes());
    case kPictureWmf: {
        const std::vector<uint8_t> bytes = WindowsMetafileFile(bitmap);
        if (bytes.empty()) {
            ShowError(FillMessage("Error writing file \"%s\".", {name}));
            return false;
        }
        return WriteBytes(name, bytes);
    }
    case kPictureJpeg: return WriteBytes(name, Encoded<TJpegImage>(bitmap));
    case kPictureGif: return WriteBytes(name, EncodedGif(bitmap));
    case kPicturePng: ReduceBitmapToExactPalette(bitmap); return WriteBytes(name, Encoded<TPNGImage>(bitmap));
    case kPictureTiff: return WriteBytes(name, Encoded<TTiffImage>(bitmap));
    default: {
        ReduceBitmapToExactPalette(bitmap);
        std::vector<uint8_t> bytes;
        bitmap.SaveToStream(bytes);
        return WriteBytes(name, bytes);
    }
    }
}

// The number text of a picture name: the index, padded with zeros.
std::string PictureNumberText() {
    const TInternalOptions& o = Options().Internal;
    std::string text = std::to_string(o.SavePict_Index);
    // Pads but does not cut: with three digits, 7 becomes 007 and 1234 stays 1234.
    if (static_cast<int32_t>(text.size()) < o.SavePict_Digits)
        text.insert(0, static_cast<size_t>(o.SavePict_Digits) - text.size(), '0');
    return text;
}

// What the name the picture is saved under teaches about the next ones.
void LearnPictureName(TDoc& doc, const std::string& fileName, bool showDialog) {
    TInternalOptions& o = Options().Internal;
    const std::string name = RemoveFileExt(platform::NameOf(fileName));
    size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[name.size() - 1 - digits])))
        ++digits;
    // Ten digits are enough for INT_MAX and keep stoll far from overflow; the second check then
    // rejects values such as 9999999999. Trip012.png gives the template Trip%s.%s, number 12 and
    // three digits, and after the caller's increment the next name is Trip013. Numbers that are
    // too long or too large are treated as part of a plain name.
    if (digits > 0 && digits <= 10) {
        const long long number = std::stoll(name.substr(name.size() - digits));
        if (number <= INT_MAX) {
            o.SavePict_Template = name.substr(0, name.size() - digits) + "%s.%s";
            o.SavePict_Index = static_cast<int32_t>(number);
            o.SavePict_Digits = static_cast<int32_t>(digits);
            return;
        }
    }
    if (showDialog && doc.IsObjectSelected()) {
        o.SavePict_Template = kDefaultPicturePattern;
        return;
    }
    // The name just used counts as number 1. The caller adds one, so after Sunset.png the next
    // proposal is Sunset2.png when the digit count is one. Without the dialog the running number
    // is kept.
    if (showDialog)
        o.SavePict_Index = 1;
    o.SavePict_Template = name.empty() ? kDefaultPicturePattern : name + "%s.%s";
}

int32_t ClampedPictureType(int32_t filterIndex) {
    // Turns the dialog's one-based filter index into a zero-based type, so 4 becomes 3, the JPEG
    // entry. Values out of range go to the nearest end, which keeps array lookups valid.
    return std::clamp(filterIndex - 1, 0, kPictureFileTypeCount - 1);
}

// The file name of the text clip the dialog proposes in the folder.
std::string TextClipName(TDoc& doc, const std::string& folder, const std::string& ext) {
    // A name taken from the selected text is proposed even if such a file exists. The search for a
    // free number is left to selections that yield no usable name.
    const std::string clip = ClipNameFromSelection(doc);
    if (!clip.empty())
        return folder + clip + "." + ext;
    return FirstFreeNumberedName(folder + "Clip %d." + ext);
}

} // namespace

std::string PictureFileExt(int32_t type) {
    return type >= 0 && type < kPictureFileTypeCount ? kPictureExts[static_cast<size_t>(type)] : "bmp";
}

std::string PictureFileFilter() {
    std::string filter;
    for (const char* f : kPictureFilters)
        filter += (filter.empty() ? "" : "|") + std::string(f);
    return filter;
}

// One dialog serves both SavePictureAs and the clip library. Its file name carries the last folder
// from one save to the next, which is why AddToClipLibrary puts the old name back when it is done.
TSavePictureDialog& SavePictureDialog() {
    static TSavePictureDialog dialog;
    return dialog;
}

// The result ends in a slash even when the option does not. Callers depend on that for prefix
// tests and when they append subfolder names directly.
std::string ClipLibraryFolder() {
    const std::string& folder = Options().ClipLib.ClipLibraryFolder;
    return WithSlash(folder.empty() ? GetDataFolder(4) + "Clip Library" : folder);
}

std::vector<TDocObject*> CollectSelectedObjects(TDoc& doc) { return SelectedPictures(doc); }

bool ExportPictureFile(TDoc& doc, TDocObject& picture, const std::string& fileName, int32_t type) {
    (void)doc;
    if (!picture.Picture)
        return false;
    // The picture is marked as in use before its data is read. Afterwards it is released again if
    // picture memory is over its limit, whether or not the write succeeded, so that saving many
    // pictures does not keep them all loaded.
    picture.Picture->SetReleased(false);
    const bool written = WritePicture(picture, fileName, type);
    if (PictureMemory().OverLimit())
        picture.Picture->SetReleased(true);
    if (written)
        MarkClipLibrary(fileName);
    return written;
}

std::string FirstFreeNumberedName(const std::string& pattern) {
    const auto at = pattern.find("%d");
    for (int32_t n = 1;; ++n) {
        const std::string name =
            at == std::string::npos ? pattern : pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
        // If Clip 1.png and Clip 2.png exist, the result is Clip 3.png. A pattern without %d comes
        // back unchanged, since counting would not alter it, and the stop at INT_MAX keeps n from
        // overflowing.
        if (!FileExists(name) || at == std::string::npos || n == INT_MAX)
            return name;
    }
}

std::string ClipNameFromSelection(TDoc& doc) {
    static const std::string kTrailing = " \"@!#$%()*+,-./:;<=>?[\\]^_{|}~"
                                         "\x80\x82\x84\x85\x93\x94\x99\xA9\xAB\xAE\xBB";
    const TFragment selection = doc.Selection.GetSpan();
    TTextPos end = selection.End;
    const TTextPos start = selection.Start;
    const TPar& par = doc.Par(start.Par);
    // The name ends at the nearest of three places: the selection's end, the paragraph's end and
    // the end of the first sentence. Subtracting one leaves out the paragraph mark, and the
    // maximum keeps the end from falling before the start when the selection begins at that mark.
    const TTextPos parEnd{start.Par, std::max(start.Offset, par.CharCount() - 1), 0, 0};
    if (parEnd < end)
        end = parEnd;
    TFragment sentence;
    doc.SentenceAt(start, sentence);
    if (sentence.End < end)
        end = sentence.End;
    TFragment piece;
    piece.Start = start;
    piece.End = end;
    std::string text;
    doc.FragmentText(piece, text);
    // Strips punctuation, blanks and control codes from the end until a character worth keeping
    // appears. Text made up of nothing else becomes empty, and TextClipName then falls back to a
    // numbered name.
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        const bool control = (byte >= 2 && byte <= 15) || byte == 17 || (byte >= 19 && byte <= 21);
        if (!control && kTrailing.find(text.back()) == std::string::npos)
            break;
        text.pop_back();
    }
    if (text.size() > 50)
        text.resize(50);
    return SanitizeTitleText(text, TTitleUse::FileName);
}

namespace {

// The dialog proposes the format; after a format-loss warning it runs again
// with the default format.
void SaveSelectionIn(TDoc& doc, int32_t format) {
    TCurrentFolderScope folderScope;
    TExSaveDialog& dialog = SaveAsDialog();
    std::string folder = dialog.FileName.empty() ? GetCurrentFolder() : platform::FolderOf(dialog.FileName);
    if (Options().LoadSave.UseDocFolder)
        folder = GetDocumentFolder();
    const std::string title = dialog.Title;
    dialog.Title = "Save Selection As";
    dialog.Filter = SaveAsFilter();
    dialog.FilterIndex = FormatToSaveFilterIndex(format);
    dialog.FileName =
        WithSlash(folder) + platform::NameOf(ChangeFileExt(doc.MakeUntitledFileName(), DocumentFormatExt(format)));
    const bool chosen = dialog.Execute();
    // The dialog is shared with the ordinary Save As command, so its title goes back before the
    // result is looked at, on cancel as well.
    dialog.Title = title;
    if (!chosen)
        return;
    const std::string name = ExpandToLongPath(dialog.FileName);
    if (RefuseOpenDocumentName(name, doc, TOwnName::Refused))
        return;
    const int32_t chosenFormat = SaveFilterIndexToFormat(dialog.FilterIndex);
    const TFragment range = doc.Selection.GetSpan();
    // The warning runs before the document's password or properties are touched, so the nested run
    // starts from an unchanged document.
    if (WarnFormatLoss(doc, &range, chosenFormat)) {
        SaveSelectionIn(doc, DefaultDocumentFormat());
        doc.SetFlag(kFlagFormatWarningShown, false);
        return;
    }

    TSecretText password;
    CopyPassword(password, doc.Password);
    const TDocProps props = doc.Props;
    // Puts the password and properties back on every way out below: cancelled prompts, a failed
    // write, an exception. It holds references to the two copies, so it must be declared after
    // them in order to be destroyed first.
    struct TRestore {
        TDoc& Doc;
        const TSecretText& Password;
        const TDocProps& Props;
        ~TRestore() {
            CopyPassword(Doc.Password, Password);
            Doc.Props = Props;
            FileServices().ClipLibraryChanged();
            DocShellServices().InvalidateUI();
        }
    } restore{doc, password, props};
    if (chosenFormat == kFormatEncrypted && !AskPasswordForSaving(doc.Password))
        return;
    // A contiguous selection may still consist of several fragments. Without the merge, First()
    // would cover just the first of them and the rest would be missing from the file.
    doc.MergeAdjacentFragments(doc.Selection);
    TFragment sentence;
    doc.SentenceAt(doc.Selection.First().Start, sentence);
    std::string title16;
    doc.FragmentText(sentence, title16);
    while (!title16.empty() && (title16.back() == '.' || title16.back() == '!' || title16.back() == '?'))
        title16.pop_back();
    title16 = SanitizeTitleText(title16, TTitleUse::Title);
    // The saved part is titled after the sentence at its start, without closing punctuation; if
    // nothing is left, the document's own title stays. The properties prompt comes after this, so
    // it already works with the new title.
    doc.Props.Title = title16.empty() ? props.Title : title16;
    if (!OfferDocProperties(doc, true))
        return;
    if (WriteRangeToFile(doc, doc.Selection.First(), name, chosenFormat)) {
        // The format becomes the next default after a successful write, so a cancelled or failed
        // save does not change what is proposed.
        Options().Internal.SaveSelAs_DefDocFmt = chosenFormat;
        PlayEvent(kEventSaveDocument);
    }
}

} // namespace

void SaveSelectionAs(TDoc& doc) {
    if (RefuseMultipleSelection(doc, "save selection to file"))
        return;
    SaveSelectionIn(doc, WritableFormatOrRtf(Options().Internal.SaveSelAs_DefDocFmt));
}

// Without the dialog it saves under the next free number, in the folder and type the dialog last
// held. False comes back just when the user cancels, and that leaves the numbering untouched.
bool SavePictureAs(TDoc& doc, TDocObject& picture, bool showDialog) {
    TCurrentFolderScope folderScope;
    TSavePictureDialog& dialog = SavePictureDialog();
    dialog.Filter = PictureFileFilter();
    // An index outside the filter list means no valid choice is held yet, so the type remembered
    // in the options is used, clamped in case the stored value is out of range.
    if (dialog.FilterIndex < 1 || dialog.FilterIndex > kPictureFileTypeCount)
        dialog.FilterIndex = std::clamp(Options().Loose.SavePictDlgFilter, 1, kPictureFileTypeCount);
    std::string folder = dialog.FileName.empty() ? std::string() : platform::FolderOf(dialog.FileName);
    if (folder.empty() || !FolderExists(folder))
        folder = GetSpecialFolderPath(TSpecialFolder::Pictures);
    if (folder.empty())
        folder = GetCurrentFolder();
    folder = WithSlash(folder);
    dialog.InitialDir = folder;
    TInternalOptions& o = Options().Internal;
    // With the dialog there is one pass. Without it, the loop steps over names already taken: if
    // Picture8.png exists, the number moves to 9 and the name is built again.
    for (;;) {
        const std::string ext = PictureFileExt(ClampedPictureType(dialog.FilterIndex));
        dialog.FileName = folder + FillMessage(o.SavePict_Template.c_str(), {PictureNumberText(), ext});
        if (showDialog && !dialog.Execute())
            return false;
        LearnPictureName(doc, dialog.FileName, showDialog);
        // Must follow LearnPictureName, which sets the index to the number just used. After
        // INT_MAX the count restarts at 1 instead of overflowing.
        o.SavePict_Index = o.SavePict_Index >= INT_MAX ? 1 : o.SavePict_Index + 1;
        if (showDialog || !FileExists(dialog.FileName))
            break;
    }
    Options().Loose.SavePictDlgFilter = dialog.FilterIndex;
    ExportPictureFile(doc, picture, dialog.FileName, ClampedPictureType(dialog.FilterIndex));
    return true;
}

void SavePictures(TDoc& doc) {
    const std::vector<TDocObject*> pictures = CollectSelectedObjects(doc);
    if (pictures.empty())
        return;
    const bool progress = pictures.size() > 1;
    if (progress) {
        DocShellServices().SetStatusText("Saving pictures...");
        DocShellServices().StartProgress(static_cast<int32_t>(pictures.size()));
    }
    // The first picture asks for the name, folder and type, and the others follow from that answer
    // without a dialog. Cancelling the first one saves none, and the progress display is still
    // ended.
    const bool first = SavePictureAs(doc, *pictures.front(), true);
    if (first) {
        for (size_t i = 1; i < pictures.size(); ++i) {
            SavePictureAs(doc, *pictures[i], false);
            if (progress)
                DocShellServices().UpdateProgress(static_cast<int32_t>(i + 1));
        }
    }
    if (progress)
        FileServices().EndProgress(first);
}

void AddToClipLibrary(TDoc& doc) {
    if (RefuseMultipleSelection(doc, "Add to Clip Library"))
        return;
    const std::string root = ClipLibraryFolder();
    // The folders are created before any dialog opens, because the library root and its Images
    // subfolder serve as starting folders below.
    CreateFolderTree(root);
    CreateFolderTree(root + "Images");
    TCurrentFolderScope folderScope;
    doc.MergeAdjacentFragments(doc.Selection);
    TClipLibraryOptions& clips = Options().ClipLib;

    if (doc.IsObjectSelected()) {
        const std::vector<TDocObject*> pictures = CollectSelectedObjects(doc);
        if (pictures.empty())
            return;
        TSavePictureDialog& dialog = SavePictureDialog();
        const std::string oldName = dialog.FileName, oldTitle = dialog.Title;
        dialog.Title = "Add To Clip Library";
        dialog.Filter = PictureFileFilter();
        if (dialog.FilterIndex < 1 || dialog.FilterIndex > kPictureFileTypeCount)
            dialog.FilterIndex = kPicturePng + 1;
        std::string folder = root + clips.AddGraphicClip_RecentFolder;
        if (clips.AddGraphicClip_RecentFolder.empty() || !FolderExists(folder))
            folder = root + "Images";
        folder = WithSlash(folder);
        dialog.InitialDir = folder;
        dialog.FileName =
            FirstFreeNumberedName(folder + "Clip %d." + PictureFileExt(ClampedPictureType(dialog.FilterIndex)));
        for (;;) {
            if (!dialog.Execute())
                break;
            const std::string name = ExpandToLongPath(dialog.FileName);
            // The check uses the expanded path, since the user can type or browse to any folder. A
            // place outside the library explains itself and opens the dialog again; cancelling is
            // the way out.
            if (!IsInsideFolder(name, root)) {
                ShowInfo(FillMessage(kOutsideClipLibrary, {root}));
                continue;
            }
            // A clip is one file, so just the first selected picture is added. The recent clip and
            // folder are remembered after a successful export.
            if (ExportPictureFile(doc, *pictures.front(), name, ClampedPictureType(dialog.FilterIndex))) {
                clips.RecentClip = name;
                clips.AddGraphicClip_RecentFolder = RelativeClipFolder(name);
            }
            FileServices().UpdateUI();
            break;
        }
        dialog.FileName = oldName;
        dialog.Title = oldTitle;
        return;
    }

    TExSaveDialog& dialog = SaveAsDialog();
    const std::string oldName = dialog.FileName, oldTitle = dialog.Title;
    TSecretText password;
    CopyPassword(password, doc.Password);
    dialog.Title = "Add To Clip Library";
    dialog.Filter = SaveAsFilter();
    dialog.FilterIndex = FormatToSaveFilterIndex(WritableFormatOrRtf(Options().Internal.SaveSelAs_DefDocFmt));
    // A remembered subfolder that has since been deleted is forgotten, and the proposal falls back
    // to the library's root.
    if (!clips.AddTextClip_RecentFolder.empty() && !FolderExists(root + clips.AddTextClip_RecentFolder))
        clips.AddTextClip_RecentFolder.clear();
    std::string folder = WithSlash(root + clips.AddTextClip_RecentFolder);
    const TFragment range = doc.Selection.GetSpan();
    // Each round proposes a fresh name, so the extension follows the filter index left by the
    // round before. Every exit is a break, because the password and the dialog's name and title
    // are restored after the loop.
    for (;;) {
        const int32_t proposedFormat = SaveFilterIndexToFormat(dialog.FilterIndex);
        dialog.InitialDir = folder;
        dialog.FileName = TextClipName(doc, folder, DocumentFormatExt(proposedFormat));
        if (!dialog.Execute())
            break;
        const std::string name = ExpandToLongPath(dialog.FileName);
        const int32_t format = SaveFilterIndexToFormat(dialog.FilterIndex);
        if (!IsInsideFolder(name, root)) {
            ShowInfo(FillMessage(kOutsideClipLibrary, {root}));
            continue;
        }
        if (RefuseOpenDocumentName(name, doc, TOwnName::Refused))
            continue;
        if (WarnFormatLoss(doc, &range, format)) {
            // The next round proposes the default format but stays in the folder the user had just
            // picked, which is inside the library, as checked above.
            dialog.FilterIndex = FormatToSaveFilterIndex(DefaultDocumentFormat());
            clips.AddTextClip_RecentFolder = RelativeClipFolder(name);
            folder = WithSlash(root + clips.AddTextClip_RecentFolder);
            doc.SetFlag(kFlagFormatWarningShown, false);
            continue;
        }
        if (format == kFormatEncrypted && !AskPasswordForSaving(doc.Password))
            break;
        if (WriteRangeToFile(doc, range, name, format)) {
            PlayEvent(kEventSaveDocument);
            clips.RecentClip = name;
            clips.AddTextClip_RecentFolder = RelativeClipFolder(name);
            FileServices().UpdateUI();
        }
        break;
    }
    // A password entered for an encrypted clip belongs to that clip alone, so the document gets
    // its own back.
    CopyPassword(doc.Password, password);
    dialog.FileName = oldName;
    dialog.Title = oldTitle;
}
