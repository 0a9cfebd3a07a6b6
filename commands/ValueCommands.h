#pragma once

#include "commands/CommandManager.h"

#include <memory>
#include <string>

// The handler of the value commands (200000 to 214999): the zoom, style,
// font and underline boxes, links, favourites, pasting in one format, Go To
// and inserting pictures.
std::unique_ptr<TCommandHandler> MakeValueCommandHandler();

// Where the favourite documents' links are kept, ending in "/".
std::string FavoritesFolder();

// The link file that adding the document to the favourites writes:
// the favourites folder + the subfolder + the document's name + ".desktop".
// Empty when the subfolder would lead outside the favourites folder (an
// absolute path or a ".." component).
std::string FavoriteLinkFile(const std::string& fileName, const std::string& subfolder);
