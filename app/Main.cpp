// The program entry: start-up and shutdown in their fixed order.
#include "foundation/CommandLine.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    return 0;
}
