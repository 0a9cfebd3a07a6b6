#pragma once

#include "editing/Operations.h"

#include <cstdint>
#include <memory>

class TDoc;
class TDocObject;
class TDocObjectImage;

// The size and display values of a picture object, in the object's field
// order; compared and exchanged as a whole.
struct TObjectDisplayFormat {
    int32_t Width = 0;  // twips at 100 percent
    int32_t Height = 0;
    int32_t HorizontalScale = 100;
    int32_t VerticalScale = 100;
    uint8_t Flag = 1;         // set for a new object
    uint8_t UniformScale = 0;
    int32_t CommonScale = 100;
    friend bool operator==(const TObjectDisplayFormat&, const TObjectDisplayFormat&) = default;
};

TObjectDisplayFormat DisplayFormatOf(const TDocObject& object);
void SetDisplayFormat(TDocObject& object, const TObjectDisplayFormat& format);

// Exchanges the object's size and display values with Values; created with
// the object's own, which the creator replaces by the new ones before the
// first Redo.
class TFormatObjOperation : public TSubOperation {
public:
    TFormatObjOperation(TDoc& doc, int32_t paragraph, TDocObject& object);
    void Undo() override;

    TDocObject& Object;
    TObjectDisplayFormat Values;
    int32_t Paragraph = 0;
};

// Exchanges the object's picture with Image, the picture not in use.
class TChangeObjImageOperation : public TSubOperation {
public:
    TChangeObjImageOperation(TDoc& doc, int32_t paragraph, std::unique_ptr<TDocObjectImage> image,
                             TDocObject& object);
    void Undo() override;

    TDocObject& Object;
    std::unique_ptr<TDocObjectImage> Image;
    int32_t Paragraph = 0;
};
