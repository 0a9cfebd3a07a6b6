#include "document/DocFlags.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// Two names for one number is how modules came to disagree on what a flag
// means; a number outside the array throws at the first use.
TEST(DocFlagsTest, EveryNumberHasOneNameInsideTheArray) {
    std::map<int, std::string> byNumber;
    for (const TDocFlagName& flag : kDocFlagNames) {
        SCOPED_TRACE(flag.Name);
        EXPECT_GE(flag.Number, 0);
        EXPECT_LT(flag.Number, kDocFlagCount);
        const auto [it, added] = byNumber.emplace(flag.Number, flag.Name);
        EXPECT_TRUE(added) << "flag " << flag.Number << " is also " << it->second;
    }
}
