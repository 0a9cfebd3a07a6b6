#include "platform/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    platform::StartApplication(argc, argv, platform::TDisplay::Offscreen);
    int result = RUN_ALL_TESTS();
    platform::StopApplication();
    return result;
}
