#pragma once

// Parts of the platform layer that need a large library which one feature
// alone uses (sound devices, the network) are built as modules of their own
// and carried inside the program: the program maps the library, and the
// libraries that it pulls in, only the first time the feature is used, and a
// copy of the program alone still has every feature.
namespace platform {

enum class TEmbeddedModule { SoundDevice, Network };

// The module's entry point, `entry` (an extern "C" function without
// arguments); the module is opened on the first call and kept until the
// program ends. Null when it cannot be opened.
void* EmbeddedModuleEntry(TEmbeddedModule module, const char* entry);

} // namespace platform
