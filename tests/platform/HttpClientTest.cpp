#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

// The transfers live in a module of their own, so that the program does not
// map the network libraries until a connection is opened. Runs in a test
// process of its own (as ctest runs each test). The transfers themselves are
// tested against a local server in the download tests.
TEST(HttpClientTest, TheNetworkLibraryIsOpenedByTheFirstConnectionOpened) {
    const char* library = "libQt6Network";
    ASSERT_FALSE(Mapped(library)) << "mapped at start-up";

    platform::THttpConnection connection;
    EXPECT_TRUE(platform::IsHttpUrl("https://example.org/a"));
    EXPECT_FALSE(platform::IsHttpUrl("ftp://example.org/a"));
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.Refused());
    EXPECT_EQ(connection.ContentLength(), -1);
    EXPECT_FALSE(connection.SeekTo(10));
    char buffer[4];
    EXPECT_EQ(connection.Read(buffer, sizeof buffer), -1);
    connection.Close();
    EXPECT_FALSE(Mapped(library)) << "a connection never opened needs no network";

    EXPECT_FALSE(connection.Open("ftp://example.org/a", {})) << "only http and https are fetched";
    EXPECT_TRUE(Mapped(library));
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.Refused());
    EXPECT_EQ(connection.ContentLength(), -1);
    EXPECT_EQ(connection.Read(buffer, sizeof buffer), -1);
}

} // namespace
