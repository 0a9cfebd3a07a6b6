#include "support/SharedServicesFixture.h"

#include "document/Formats.h"
#include "foundation/Bitmaps.h"
#include "foundation/Colors.h"
#include "foundation/FontManager.h"
#include "foundation/Kerning.h"

#include <vector>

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

TEST(SharedServicesOrderTest, HooksRunInOrderAndFreeingTwiceIsHarmless) {
    std::vector<int> calls;
    SetSharedManagerHooks(TSharedManager::Layout, [&] { calls.push_back(1); }, [&] { calls.push_back(-1); });
    StartSharedServices();
    FreeSharedServices();
    FreeSharedServices();
    EXPECT_EQ(calls, (std::vector<int>{1, -1}));
    EXPECT_FALSE(SharedServicesStarted());
    EXPECT_EQ(ServiceDC(), nullptr);
    SetSharedManagerHooks(TSharedManager::Layout, {}, {});
}
