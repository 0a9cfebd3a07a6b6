#pragma once

// The HTML writer: a range of a document as one UTF-8 page, its pictures as
// files beside it.

#include "document/TextPos.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TDoc;
class TDocObject;
struct TDocWriteContext;

// What the page's picture files are called. Whoever asks for a page fills it
// first (NameWebPagePictures); the writer reads it.
struct THtmlPictureNames {
    // Relative to the page's folder: empty, or "Page_files/".
    std::string SubFolder;
    // Relative file names, sub-folder included; entry 0 is the background
    // picture when there is one.
    std::vector<std::string> Names;
    bool HasBackground = false;
    // Each picture's entry in Names.
    std::map<const TDocObject*, int32_t> Index;
};
THtmlPictureNames& HtmlPictureNames();

// The clipboard's form of the page: a fragment between the clipboard's
// comments, pictures referenced by absolute "file://" addresses, and no
// page background.
bool HtmlFragmentMode();
void SetHtmlFragmentMode(bool on);

// Names every picture the range's page will reference: the background
// picture first (when set and present), then each paragraph's bullet picture
// and embedded pictures, "Img" and a six-digit counter (with the tick count
// in front in fragment mode), ".jpg" for JPEG data and ".png" otherwise. A
// name whose file already exists beside the page is skipped. With a separate
// folder the names go into "<page name>_files/".
void NameWebPagePictures(TDoc& doc, const std::string& pageFileName, const TFragment& range, bool separateFolder);

// The writer of the save driver. 0 when written, 2 when anything failed.
int32_t WriteHtml(TDocWriteContext& context);

// Exposed for the tests and the eBook export.
uint32_t AdjustHtmlColor(uint32_t color);
std::string ParFormatToCss(const TParFormat& format, bool asAttribute);
struct THtmlTags {
    std::string Open;
    std::string Close;
};
enum class TCssMode { Rule, Run };
// The declarations (rule mode) or the open and close tags of a run. The
// default size is the page's, for the reduced size of super- and subscripts.
THtmlTags CharFormatToCss(const TCharFormat& format, TCssMode mode, int32_t defaultSize);
// Spaces become "%20" and backslashes "/"; characters that would end the
// attribute or the tag are escaped too.
std::string HtmlUrlPath(const std::string& path);
