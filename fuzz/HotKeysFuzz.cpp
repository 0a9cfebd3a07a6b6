// The hot-key values come from the settings file, which anyone may edit: the
// override block and the value-command and symbol lines must take any bytes.
#include "commands/HotKeys.h"
#include "foundation/settings/Options.h"

#include "FuzzerFlags.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddFuzzerFlags(argc, argv, {"-max_len=1024"});
    return 0;
}

// The input's first byte splits it: the block, then the lines of value kind
// 0 and the symbol lines, "||" between lines as stored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static THotKeyManager manager;
    if (size == 0)
        return 0;
    const size_t split = 1 + data[0] % size;
    TLooseSettings settings;
    settings.HotKeyOverridesEx.assign(data + 1, data + split);
    const std::string rest(reinterpret_cast<const char*>(data + split), size - split);
    const size_t half = rest.size() / 2;
    settings.ComplexCmdHotKeys[0] = rest.substr(0, half);
    settings.SymbolHotKeys = rest.substr(half);
    manager.LoadFromSettings(settings);

    // Every query walks the block; an edit keeps it well formed.
    for (uint32_t key : {0x5304u, 0x7100u, 0x4B04u, 0x594B04u})
        manager.FindCommandByKey(key);
    manager.GetCommandKeys(180);
    int kind = 0;
    TVarCommand_Param param;
    manager.FindComplexCommandByKey(0x5304, kind, param);
    int32_t character = 0;
    std::string font;
    manager.FindSymbolByKey(0x5304, character, font);
    int line = 0;
    manager.FindComplexHotKey(0, {"Arial", 0}, line);
    const TMemory& block = manager.Overrides().Block();
    if (block.Size() < 4)
        std::abort();
    return 0;
}
