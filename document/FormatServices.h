#pragma once

// What the engine needs of the other document formats: two states that
// they set while they work.
struct TFormatServices {
    // Set while the batch conversion loop runs: pagination then shows no
    // progress text.
    bool BatchConversionRunning = false;
    // Set by the DOCX and OpenDocument readers only while they insert a
    // picture extracted into a temporary file of their own, so that the
    // picture takes that file over as its data file instead of copying it.
    bool TakeOverPictureFile = false;
};

TFormatServices& FormatServices();
