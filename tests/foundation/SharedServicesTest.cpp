#include "support/SharedServicesFixture.h"
#include "support/TestFiles.h"

#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/drawing/Kerning.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/text/Formats.h"
#include "foundation/text/Languages.h"
#include "foundation/ui/KeyboardLayouts.h"

#include <filesystem>

TEST_F(SharedServicesTest, ManagersExistWhileStarted) {
    EXPECT_TRUE(SharedServicesStarted());
    EXPECT_NE(ServiceDC(), nullptr);
    EXPECT_NE(CaretBitmap(), nullptr);
    TFontManager& fonts = FontManager();
    int32_t times = fonts.FindRegFontByName("Times New Roman");
    ASSERT_GE(times, 0);
    EXPECT_EQ(DefaultCharFormat()[0], times) << "the default format uses the Times New Roman entry";
    StartSharedServices(); // a second start changes nothing
    EXPECT_EQ(&FontManager(), &fonts);
}

TEST(SharedServicesOrderTest, LayoutManagerLivesWithTheServicesAndFreeingTwiceIsHarmless) {
    StartSharedServices();
    ASSERT_TRUE(LayoutManagerExists());
    EXPECT_TRUE(LayoutManager().Layouts().empty()) << "filled only when a caller refreshes it";
    FreeSharedServices();
    FreeSharedServices();
    EXPECT_FALSE(LayoutManagerExists());
    EXPECT_FALSE(SharedServicesStarted());
    EXPECT_EQ(ServiceDC(), nullptr);
}

TEST(SharedServicesOrderTest, ShutdownFreesTheLanguageManagerMadeOnFirstUse) {
    StartSharedServices();
    constexpr int32_t kUnusual = 0x0C0A;
    GetLangManager().AddToHistory(kUnusual);
    ASSERT_EQ(GetLangManager().History().front(), kUnusual);
    FreeSharedServices();
    StartSharedServices();
    // A new manager loads the stored history, which never held the id.
    EXPECT_NE(GetLangManager().History().front(), kUnusual);
    FreeSharedServices();
    // Never created since the last start: freeing has nothing to do.
    StartSharedServices();
    FreeSharedServices();
}

TEST(SharedServicesOrderTest, StartingUpHoldsFromTheStartUntilTheEndOfStartUpIsHandled) {
    // Nothing in the test program handles the end of start-up.
    EXPECT_TRUE(StartingUp());
    StartSharedServices();
    FreeSharedServices();
    EXPECT_TRUE(StartingUp()) << "starting and freeing the services leave it alone";
    SetStartingUp(false);
    StartSharedServices();
    EXPECT_FALSE(StartingUp()) << "it does not come back";
    FreeSharedServices();
    SetStartingUp(true);
}

TEST(SharedServicesOrderTest, TheFontListKeepsItsFaceTraitsInTheUsersCacheFolder) {
    const std::filesystem::path home = ScratchFolder() / "font-cache-home";
    const std::filesystem::path file = home / "quillane" / "font-list.cache";
    {
        TScopedEnv cache("XDG_CACHE_HOME", home.string());
        FreeSharedServices();
        StartSharedServices();
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
        const int32_t times = FontManager().FindRegFontByName("Times New Roman");
        EXPECT_GE(times, 0);
        // A cache home that cannot be made (a file stands in its way) keeps
        // nothing, and the fonts are listed all the same.
        TScopedEnv blocked("XDG_CACHE_HOME", (file / "home").string());
        FreeSharedServices();
        StartSharedServices();
        EXPECT_EQ(FontManager().FindRegFontByName("Times New Roman"), times);
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
    }
    FreeSharedServices();
}
