/*
 * Opens shared libraries whose bytes are linked into the program and looks up functions in them.
 * EmbeddedModuleEntry picks the module's slot and byte range, and its first call has OpenBytes
 * write the bytes to a file that the dynamic linker can open. Later calls for that module use the
 * stored handle, which is never closed here.
 */
#include "platform/EmbeddedModule_p.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

// The modules' bytes, put into the program by the build (platform/CMakeLists.txt).
extern "C" const uint8_t qul_module_sound_device_begin[];
extern "C" const uint8_t qul_module_sound_device_end[];
extern "C" const uint8_t qul_module_network_begin[];
extern "C" const uint8_t qul_module_network_end[];

namespace platform {
namespace {

struct TOpened {
    std::once_flag Once;
    void* Handle = nullptr;
};

// A write may take fewer bytes than asked, so the loop continues from where it stopped; a result
// of zero or less fails the whole copy.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// Takes over `fd` and closes it on success and failure alike. The close has to follow dlopen,
// because a /proc/self/fd path works only while the descriptor is open; the mapped library doesn't
// need it afterwards.
void* OpenFile(int fd, const std::string& path, const uint8_t* begin, const uint8_t* end) {
    void* handle = nullptr;
    if (WriteAll(fd, begin, static_cast<size_t>(end - begin)))
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    return handle;
}

// The dynamic linker opens files only: the bytes go to an anonymous file,
// or where that cannot be opened by its name (no /proc), to a temporary file
// removed once it is mapped.
void* OpenBytes(const char* name, const uint8_t* begin, const uint8_t* end) {
    const int anonymous = ::memfd_create(name, MFD_CLOEXEC);
    if (anonymous >= 0) {
        // Descriptor 5, for example, is opened as "/proc/self/fd/5". A failed write or load falls
        // through to the temporary file too.
        if (void* handle = OpenFile(anonymous, "/proc/self/fd/" + std::to_string(anonymous), begin, end))
            return handle;
    }
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/" + name + "-XXXXXX";
    // Replaces the X's inside `path` itself, so the load and the unlink below use the real file
    // name.
    const int temporary = ::mkstemp(path.data());
    if (temporary < 0)
        return nullptr;
    void* handle = OpenFile(temporary, path, begin, end);
    ::unlink(path.c_str());
    return handle;
}

} // namespace

void* EmbeddedModuleEntry(TEmbeddedModule module, const char* entry) {
    static TOpened soundDevice, network;
    TOpened* opened = nullptr;
    const char* name = nullptr;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    switch (module) {
    case TEmbeddedModule::SoundDevice:
        opened = &soundDevice;
        name = "quillane-sound-device";
        begin = qul_module_sound_device_begin;
        end = qul_module_sound_device_end;
        break;
    case TEmbeddedModule::Network:
        opened = &network;
        name = "quillane-network";
        begin = qul_module_network_begin;
        end = qul_module_network_end;
        break;
    }
    // A failed open also uses up the once flag: the handle stays null and later calls return null
    // without another try.
    std::call_once(opened->Once, [&] { opened->Handle = OpenBytes(name, begin, end); });
    return opened->Handle ? ::dlsym(opened->Handle, entry) : nullptr;
}

} // namespace platform
