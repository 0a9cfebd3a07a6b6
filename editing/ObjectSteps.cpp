/*
 * Two undoable steps on a picture object, one for its size and display values and one for its
 * picture. Both refer to the object without owning it, exchange its values with the stored ones on
 * each run and lay its paragraph out again, so the object has to outlive the step.
 */
#include "editing/ObjectSteps.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "editing/ObjectMemory.h"

#include <climits>
#include <utility>

// The values are matched by position, so their order here has to follow the struct's.
TObjectDisplayFormat DisplayFormatOf(const TDocObject& object) {
    return {object.Width, object.Height,       object.HorizontalScale, object.VerticalScale,
            object.Flag,  object.UniformScale, object.CommonScale};
}

void SetDisplayFormat(TDocObject& object, const TObjectDisplayFormat& format) {
    object.Width = format.Width;
    object.Height = format.Height;
    object.HorizontalScale = format.HorizontalScale;
    object.VerticalScale = format.VerticalScale;
    object.Flag = format.Flag;
    object.UniformScale = format.UniformScale;
    object.CommonScale = format.CommonScale;
}

namespace {

constexpr int32_t kWholeParagraph = INT32_MIN;

void Reflow(TDoc& doc, int32_t paragraph) {
    // A paragraph number outside the document, such as -1, leaves the layout alone.
    if (paragraph >= 0 && paragraph < doc.ParCount())
        doc.ReflowParagraph(paragraph, kWholeParagraph);
}

} // namespace

TFormatObjOperation::TFormatObjOperation(TDoc& doc, int32_t paragraph, TDocObject& object)
    : TSubOperation(doc), Object(object), Values(DisplayFormatOf(object)), Paragraph(paragraph) {}

void TFormatObjOperation::Undo() {
    const TObjectDisplayFormat live = DisplayFormatOf(Object);
    SetDisplayFormat(Object, Values);
    Values = live;
    Reflow(Doc, Paragraph);
}

TChangeObjImageOperation::TChangeObjImageOperation(TDoc& doc, int32_t paragraph,
                                                   std::unique_ptr<TDocObjectImage> image, TDocObject& object)
    : TSubOperation(doc), Object(object), Image(std::move(image)), Paragraph(paragraph) {}

void TChangeObjImageOperation::Undo() {
    // The outgoing picture is released before it moves into the step, so that one kept only for
    // undo holds no decoded memory.
    if (Object.Picture)
        Object.Picture->SetReleased(true);
    std::swap(Object.Picture, Image);
    CountObjectMemory(Object);
    Reflow(Doc, Paragraph);
}
