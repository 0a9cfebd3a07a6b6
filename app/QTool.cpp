// Developer driver for whole-document work: one verb per task.
#include <cstdio>
#include <string>

namespace {
int Usage() {
    std::fprintf(stderr, "usage: qtool VERB ARGS...\n");
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    std::string verb = argv[1];
    return Usage();
}
