#include "foundation/system/FoundationServices.h"

#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/drawing/Kerning.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/pictures/ResourcePictures.h"
#include "foundation/system/Files.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Formats.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/Languages.h"
#include "foundation/ui/KeyboardLayouts.h"
#include "foundation/ui/RichViewer.h"
#include "platform/FontEngine.h"

namespace {
bool g_started = false;
bool g_startingUp = true;
} // namespace

bool SharedServicesStarted() { return g_started; }
void SetSharedServicesStarted(bool started) { g_started = started; }

bool StartingUp() { return g_startingUp; }
void SetStartingUp(bool startingUp) { g_startingUp = startingUp; }

void StartFoundationServices() {
    // The font substitution table is a constant of the font manager's module
    // and the layout and drawing code keep their own work buffers, so the
    // shared services start with the service bitmaps.
    CreateServiceBitmaps();
    InitUserCodePage();
    CreateCaretBitmap();
    InitDefaultFormats(UserDefaultLangId());
    const std::string cacheFolder = GetCacheFolder();
    platform::SetFontListCacheFile(cacheFolder.empty() ? std::string() : cacheFolder + "font-list.cache");
    CreateFontManager();
    CreateColorManager();
    CreateKerningManager();
    CreateLayoutManager();
    // Optional messages explain their answers in the marked-up viewer.
    InstallRichViewerInMessageWindow();
}

void FreeFoundationServices() {
    FreeServiceBitmaps();
    FreeCaretBitmap();
    FreeColorManager();
    FreeKerningManager();
    FreeLayoutManager();
    FreeFontManager();
    // Created on first use; nothing happens when it never was.
    FreeLangManager();
    FreeStatusBarIcons();
    FreeParFormatIconsDC();
}
