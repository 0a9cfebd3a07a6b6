#pragma once

// Files whose first bytes name a format we read but whose inside is damaged:
// which reader they belong to, and why that reader refuses them. A damaged
// package is never offered as plain text: its bytes are no text.

#include "foundation/base/ZipDirectory.h"

#include <cstdint>
#include <string>

struct TDocReadContext;

// The format whose signature the file bears when no probe took it: DOCX or
// OpenDocument for a damaged ZIP package whose first parts name a
// word-processing document of either (or, where those parts are cut short
// themselves, whose name has its extension), DOCX for an encrypted OOXML
// package (a compound file holding "EncryptedPackage"), Word for a compound
// file holding a "WordDocument" stream of Word 6 or later or one the probe
// could not read, and for a damaged compound file named ".doc" or ".dot";
// -1 for any other file.
int32_t FormatBySignature(const TDocReadContext& context);

// A compound file with the streams of an encrypted OOXML package.
bool IsEncryptedPackage(const TByteSource& source);

// One sentence on what is wrong with a package of the format (DOCX or
// OpenDocument): cut short before its directory, a damaged directory, a part
// missing or damaged. Empty when nothing is found wrong.
std::string PackageDamage(const TByteSource& source, int32_t format);

// One sentence on what is wrong with the compound file of a Word document
// ahead of its text: the compound structure, or its "WordDocument" stream.
// Empty when nothing is found wrong there.
std::string StorageDamage(const TByteSource& source);

// The reader's failure message for the context's file: "Error opening
// document "%s"." followed by the reason when one is given or found; an
// encrypted OOXML package gets the information that encrypted Word documents
// are not supported instead.
void ShowReadFailure(const TDocReadContext& context, std::string reason = {});
