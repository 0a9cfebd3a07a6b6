#pragma once

#include <cstdint>

class TCommandManager;

// The mouse modes of the main window (700-706, 750) and the language tools
// (800-890), part of the file block's handler.
bool IsLanguageCommand(int32_t id);
bool LanguageCommandBuilt(int32_t id);
void ExecuteLanguageCommand(TCommandManager& manager, int32_t id);

// The main window's mouse mode: 0 normal, 1 Viru Dodo, 2 Format Brush,
// 3 Magnifying Glass, 4 Highlight, 5 Font color, 6 pick a format.
int32_t CurrentMouseMode();

// Whether the thesaurus can look up the word at the active document's caret.
bool ThesaurusCommandEnabled();
