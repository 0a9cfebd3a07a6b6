// Pictures of a WordprocessingML part: drawings and VML shapes.

#include "formats/docx/DocxReadState.h"

#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/TabManager.h"
#include "editing/Bookmarks.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/PackagePicture.h"
#include "foundation/base/Errors.h"
#include "foundation/pictures/Metafile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Gives the shown size as a percentage of the natural size, with 914400 EMU and 1440 twips to the
// inch. An extent of 1828800 over a natural 1440 twips gives 1828800 * 1440 / (1440 * 9144) = 200.
// The product is taken in 64 bits, and the result is held to 1..1000; a size that is zero or
// negative gives 100.
int32_t ScaleFor(int64_t emu, int32_t naturalTwips) {
    if (emu <= 0 || naturalTwips <= 0)
        return 100;
    return static_cast<int32_t>(std::clamp<int64_t>(emu * 1440 / (int64_t{naturalTwips} * 9144), 1, 1000));
}

// A VML length: "72pt", "1in"; anything but inches is points.
bool VmlLengthToEmu(std::string_view text, int64_t& emu) {
    std::string number(text);
    // The unit is tested before the loop below strips the letters: "1in" and "72pt" both come to
    // 914400.
    const bool inches = number.size() >= 2 && number.substr(number.size() - 2) == "in";
    while (!number.empty() && (std::isalpha(static_cast<unsigned char>(number.back())) || number.back() == ' '))
        number.pop_back();
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // What remains must be a number to its last character, so "50%" fails. The range test keeps
    // the cast, and the later product in ScaleFor, within 64 bits.
    if (number.empty() || !end || *end != 0 || !(value > -1e9 && value < 1e9))
        return false;
    emu = static_cast<int64_t>(value * (inches ? 914400.0 : 12700.0));
    return true;
}

} // namespace

TObjectHandle TDocxReader::HandleOf(const TDocObject* picture) const {
    // The object was just added: the search ends at once.
    for (TObjectHandle h = m_doc.Objects.End() - 1; h >= 1; --h)
        if (m_doc.Objects.Get(h) == picture)
            return h;
    return kNoObject;
}

void TDocxReader::AppendPicture(TDocObject* picture) {
    // A null picture appends nothing, so callers may pass on a failed read unchecked.
    if (const TObjectHandle handle = picture ? HandleOf(picture) : kNoObject; handle != kNoObject)
        AppendChar(kItemPicture, handle, kCodePicture);
}

// Serves both kinds of picture: a:blip names its relationship by r:embed or r:link, any other
// element by r:id. The id is looked up in m_part, so a picture in a header uses the header's own
// relationships. Null means the caller has nothing to append or scale.
TDocObject* TDocxReader::ReadBlipPicture(const TXML& e) {
    std::u16string id;
    const bool blip = e.Name() == "a:blip";
    if (!(blip ? (e.FindAttribute("r:embed", id) || e.FindAttribute("r:link", id)) : e.FindAttribute("r:id", id)))
        return nullptr;
    const TXML& rel = RelationshipById(*m_part, Narrow(id));
    std::u16string target, mode;
    if (!rel.FindAttribute("Target", target))
        return nullptr;
    if (rel.FindAttribute("TargetMode", mode) && mode == u"External") {
        // A linked picture is never fetched: it stays a field naming it.
        std::string name = Narrow(target);
        // Turns "my%20photo.png" into "my photo.png"; other escapes stay as written.
        for (size_t at = name.find("%20"); at != std::string::npos; at = name.find("%20", at + 1))
            name.replace(at, 3, 1, ' ');
        auto field = std::make_unique<TField>();
        field->Kind = kFieldOrdinary;
        field->Type = kFieldTypeIncludePicture;
        field->Instruction = "INCLUDEPICTURE \"" + name + "\"";
        const TObjectHandle handle = AddField(std::move(field));
        // The field encloses a single blank, and the null returned afterwards keeps the caller
        // from adding a picture as well.
        AppendItem(kItemRangeStart, handle);
        AppendBytes(" ", 1);
        AppendItem(kItemRangeEnd, handle);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    // With the part word/document.xml, the target "media/a.png" becomes "word/media/a.png". An
    // empty name means that the target cannot be an entry of this package.
    const std::string name = ResolvePackageName(FolderOf(m_part->FileName()), Narrow(target));
    if (name.empty() || !m_zip.Find(name) || !m_zip.ReadEntry(name, bytes) || bytes.size() < 8)
        return nullptr;
    return AddPackagePicture(m_c, bytes);
}

void TDocxReader::ReadDrawing(const TXML& drawing) {
    const TXML* frame = nullptr;
    for (size_t i = 0; i < drawing.Count() && !frame; ++i)
        if (drawing.Child(i).Name() == "wp:inline" || drawing.Child(i).Name() == "wp:anchor")
            frame = &drawing.Child(i);
    if (!frame)
        return;
    const TXML& extent = frame->FindChild("wp:extent");
    std::u16string value;
    int64_t cx = 0, cy = 0;
    if (extent.FindAttribute("cx", value))
        ParseNumber(Narrow(value), cx);
    value.clear();
    if (extent.FindAttribute("cy", value))
        ParseNumber(Narrow(value), cy);
    const TXML& blip = frame->FindChild("a:graphic").FindChild("a:graphicData").FindChild("pic:pic")
                           .FindChild("pic:blipFill").FindChild("a:blip");
    TDocObject* picture = ReadBlipPicture(blip);
    if (!picture)
        return;
    // A missing or unreadable extent stays 0 and leaves the picture's scale as AddPackagePicture
    // set it. Each direction is handled alone.
    if (cx != 0)
        picture->HorizontalScale = ScaleFor(cx, picture->Width);
    if (cy != 0)
        picture->VerticalScale = ScaleFor(cy, picture->Height);
    if (&frame->FindChild("qwp:zoomToFitPage") != &EmptyXMLElement())
        picture->Flag |= 4;
    AppendPicture(picture);
}

// Returns the picture scaled but not yet in the text; unlike ReadDrawing, it leaves appending to
// the caller.
TDocObject* TDocxReader::ReadVmlPicture(const TXML& e) {
    const TXML* shape = &e.FindChild("v:shape");
    if (shape == &EmptyXMLElement())
        shape = &e.FindChild("v:rect");
    std::u16string style;
    shape->FindAttribute("style", style);
    int64_t width = 0, height = 0;
    bool hasWidth = false, hasHeight = false;
    const std::string text = Narrow(style);
    size_t from = 0;
    // For "width:72pt;height:36pt" the pairs start at 0 and 11. The last pair ends at the text's
    // size, 22, so from becomes 23 and the loop stops.
    while (from <= text.size()) {
        const size_t semicolon = std::min(text.find(';', from), text.size());
        const std::string pair = text.substr(from, semicolon - from);
        const size_t colon = pair.find(':');
        if (colon != std::string::npos) {
            std::string key = pair.substr(0, colon);
            // Blanks after a semicolon would otherwise keep the key from matching. A key of blanks
            // alone becomes empty.
            key.erase(0, key.find_first_not_of(' '));
            const std::string value = pair.substr(colon + 1);
            if (key == "width")
                hasWidth = VmlLengthToEmu(value, width);
            else if (key == "height")
                hasHeight = VmlLengthToEmu(value, height);
        }
        from = semicolon + 1;
    }
    TDocObject* picture = ReadBlipPicture(shape->FindChild("v:imagedata"));
    if (!picture)
        return nullptr;
    // A height counts only together with a width; alone it changes nothing.
    if (hasWidth) {
        picture->HorizontalScale = ScaleFor(width, picture->Width);
        if (hasHeight)
            picture->VerticalScale = ScaleFor(height, picture->Height);
    }
    std::u16string aspect;
    if (shape->FindChild("o:lock").FindAttribute("aspectratio", aspect) && aspect == u"t") {
        // With the aspect locked, the horizontal scale becomes the common one, whatever the height
        // gave.
        picture->UniformScale = 1;
        picture->CommonScale = picture->HorizontalScale;
    }
    return picture;
}
