#include "foundation/SharedServices.h"

#include "document/Formats.h"
#include "foundation/Bitmaps.h"
#include "foundation/CodePages.h"
#include "foundation/Colors.h"
#include "foundation/FontManager.h"
#include "foundation/Kerning.h"
#include "foundation/LanguageTags.h"

#include <array>

namespace {

struct THooks {
    std::function<void()> Create, Free;
};

std::array<THooks, 3>& Hooks() {
    static std::array<THooks, 3> hooks;
    return hooks;
}

bool g_started = false;

void RunCreate(TSharedManager which) {
    if (auto& f = Hooks()[static_cast<size_t>(which)].Create)
        f();
}

void RunFree(TSharedManager which) {
    if (auto& f = Hooks()[static_cast<size_t>(which)].Free)
        f();
}

} // namespace

void SetSharedManagerHooks(TSharedManager which, std::function<void()> create, std::function<void()> free) {
    Hooks()[static_cast<size_t>(which)] = {std::move(create), std::move(free)};
}

bool SharedServicesStarted() { return g_started; }

void StartSharedServices() {
    if (g_started)
        return;
    // The font substitution table is built by the font manager on first use.
    CreateServiceBitmaps();
    InitUserCodePage();
    CreateCaretBitmap();
    InitDefaultFormats(UserDefaultLangId());
    CreateFontManager();
    CreateColorManager();
    CreateKerningManager();
    RunCreate(TSharedManager::Style);
    RunCreate(TSharedManager::Tab);
    RunCreate(TSharedManager::Layout);
    g_started = true;
}

void FreeSharedServices() {
    if (!g_started)
        return;
    g_started = false;
    FreeCaretBitmap();
    FreeServiceBitmaps();
    FreeColorManager();
    FreeKerningManager();
    RunFree(TSharedManager::Style);
    RunFree(TSharedManager::Tab);
    RunFree(TSharedManager::Layout);
    FreeFontManager();
}
