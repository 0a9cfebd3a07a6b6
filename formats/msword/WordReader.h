#pragma once

struct TDocReadContext;

// Fills the context's document from an MS Word binary file (Word 97-2003 or
// Word 6/95) that the open driver recognised; false after the reader showed
// its own message.
bool ReadWordDoc(TDocReadContext& context);
