#pragma once

#include <functional>

// Tool windows of the language tools that their commands open. The
// overused-words window fills its entry at the language tools' start-up; the
// command stays greyed while it is empty.
struct TLanguageToolServices {
    std::function<void()> ShowOverusedWordsForm;
};
TLanguageToolServices& LanguageToolServices();
