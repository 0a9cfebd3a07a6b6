#include "foundation/StoredFileNames.h"

// FIXME: the document-folder and portable-drive forms follow once the
// program's folders are known here.
std::string EncodeStoredFileName(const std::string& fileName) { return fileName; }
std::string DecodeStoredFileName(const std::string& stored) { return stored; }
