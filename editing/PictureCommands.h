#pragma once

#include "editing/ObjectSteps.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;
class TDocObject;
class TDocPicture;

// Picture types: what a file is read as.
enum TPictureType : uint8_t {
    kPictureBmp = 0,
    kPictureEmf = 1,
    kPictureWmf = 2,
    kPictureJpeg = 3,
    kPictureGif = 4,
    kPicturePng = 5,
    kPictureTiff = 6,
    kPicturePhotoCd = 7,
    kPicturePcx = 8,
    kPictureTarga = 9,
    kPictureDetect = 10, // by the file's first bytes, then its extension
    kPictureDetectToo = 11,
    kPictureNone = 255,
};
constexpr uint8_t kPictureTypeCount = 10;

// Flags of LoadPictureFile.
constexpr uint8_t kLoadSilent = 1;        // no error messages
constexpr uint8_t kLoadFitAndInsert = 2;  // fit to the page and insert at the caret
constexpr uint8_t kLoadKeepReleased = 4;  // leave the picture undecoded in its data file

// The type that the bytes' signature names; kPictureNone when they carry
// none. Targa and Photo CD have no signature of their own.
uint8_t PictureTypeBySignature(const uint8_t* bytes, size_t size);
// Whether the bytes carry the signature of the type.
bool HasPictureSignature(uint8_t type, const uint8_t* bytes, size_t size);
// The type that the file name's extension names; kPictureNone for others.
uint8_t PictureTypeOfFileName(const std::string& fileName);

// Picture bytes go through the decoder that their signature names (or, for
// bytes without one, the given or detected type), and on failure only through
// decoders whose signature the bytes carry; nothing else ever sees them.
// Fills the picture's size, kind and data and returns whether a decoder read
// the bytes. `fileName`, when given, is kept as the data of a JPEG or PNG.
bool DecodePictureBytes(TDoc& doc, TDocPicture& picture, const std::vector<uint8_t>& bytes,
                        const std::string& fileName, uint8_t type, uint8_t flags);

// Reads a picture file into a new picture object of the document, registered
// with it; with kLoadFitAndInsert also fitted to the page and inserted at the
// caret or in place of every selected range, as one undoable operation.
// Null after "Cannot open file" or "Error opening picture", which
// kLoadSilent keeps quiet.
TDocPicture* LoadPictureFile(TDoc& doc, const std::string& fileName, uint8_t type, uint8_t flags);

// Scales the object (never above 100 percent) so that it fits the text width
// of the caret's column and the height between the page's margins.
void FitObjectToPage(TDoc& doc, TDocObject& object);

// Operation 23: each object gets the display format of the same place in
// `formats`; null objects means the selected pictures.
void FormatPictures(TDoc& doc, const std::vector<TObjectDisplayFormat>& formats,
                    const std::vector<TDocObject*>* objects);
// Operation 55: the selected pictures with more than 2^(level + 1) colours
// are reduced to that many.
void ReducePictureColors(TDoc& doc, int32_t level);

// The pictures and OLE objects in the selection's ranges, in text order.
std::vector<TDocObject*> SelectedPictures(TDoc& doc);

// What the picture commands ask of the document registry. Until it installs
// its own, no clip is being inserted and recent pictures are not kept.
struct TPictureCommandHooks {
    std::function<bool()> InsertingClip;
    std::function<void(const std::string& fileName)> AddRecentPicture;
};
TPictureCommandHooks& PictureCommandHooks();
void ResetPictureCommandHooks();

// Installs the routines of operations 23 and 55.
void InstallPictureCommands();
