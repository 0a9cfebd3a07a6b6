#include "foundation/SharedServices.h"

#include "document/Formats.h"
#include "document/PaperSizes.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "foundation/Bitmaps.h"
#include "foundation/CodePages.h"
#include "foundation/Colors.h"
#include "foundation/FontManager.h"
#include "foundation/KeyboardLayouts.h"
#include "foundation/Kerning.h"
#include "foundation/LanguageTags.h"
#include "foundation/Languages.h"
#include "foundation/OptionsHolder.h"
#include "foundation/RichViewer.h"

namespace {
bool g_started = false;
bool g_startingUp = true;
} // namespace

bool SharedServicesStarted() { return g_started; }

bool StartingUp() { return g_startingUp; }
void SetStartingUp(bool startingUp) { g_startingUp = startingUp; }

void StartSharedServices() {
    if (g_started)
        return;
    // The font substitution table is a constant of the font manager's module
    // and the layout and drawing code keep their own work buffers, so the
    // shared services start with the service bitmaps.
    CreateServiceBitmaps();
    InitUserCodePage();
    CreateCaretBitmap();
    InitDefaultFormats(UserDefaultLangId());
    CreateFontManager();
    CreateColorManager();
    CreateKerningManager();
    CreateStyleManager();
    CreateTabManager();
    CreateLayoutManager();
    // Optional messages explain their answers in the marked-up viewer.
    InstallRichViewerInMessageWindow();
    g_started = true;
}

void FreeSharedServices() {
    if (!g_started)
        return;
    g_started = false;
    FreeServiceBitmaps();
    FreeCaretBitmap();
    FreeColorManager();
    FreeKerningManager();
    FreeStyleManager();
    FreeTabManager();
    FreeLayoutManager();
    FreeFontManager();
    // Created on first use; nothing happens when it never was.
    FreeLangManager();
}
