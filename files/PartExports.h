#pragma once

#include "editing/PictureCommands.h"

#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TDocObject;
class TSavePictureDialog;

// Save Selection As, Save Pictures and Add To Clip Library: a part of a
// document written to a file of its own.

// The Save Picture dialog offers the first seven picture types
// (editing/PictureCommands.h), kPictureBmp to kPictureTiff, in that order.
constexpr int32_t kPictureFileTypeCount = kPictureTiff + 1;
// "bmp" ... "tif"; "bmp" outside the table.
std::string PictureFileExt(int32_t type);
// The seven filters joined with "|".
std::string PictureFileFilter();

// The main window's Save Picture dialog: it keeps its last file name and
// filter between commands.
TSavePictureDialog& SavePictureDialog();

// The clip library's root folder, ending in "/".
std::string ClipLibraryFolder();

void SaveSelectionAs(TDoc& doc);
void SavePictures(TDoc& doc);
bool SavePictureAs(TDoc& doc, TDocObject& picture, bool showDialog);
void AddToClipLibrary(TDoc& doc);

// Writes one picture as a file of the type; a failure is told and retried
// or given up (then false).
bool ExportPictureFile(TDoc& doc, TDocObject& picture, const std::string& fileName, int32_t type);

// The pattern (with one "%d") filled with 1, 2, 3 ... until it names no file.
std::string FirstFreeNumberedName(const std::string& pattern);
// The proposed file name (without extension) of a text clip.
std::string ClipNameFromSelection(TDoc& doc);

// The pictures and objects of the selection, in text order.
std::vector<TDocObject*> CollectSelectedObjects(TDoc& doc);
