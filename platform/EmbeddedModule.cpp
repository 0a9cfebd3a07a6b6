#include "platform/EmbeddedModule_p.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// The modules' bytes, put into the program by the build (EmbeddedModules.cpp).
extern "C" const uint8_t qul_module_sound_device_begin[];
extern "C" const uint8_t qul_module_sound_device_end[];
extern "C" const uint8_t qul_module_network_begin[];
extern "C" const uint8_t qul_module_network_end[];

namespace platform {
namespace {

struct TOpened {
    std::once_flag Once;
    void* Handle = nullptr;
    std::string Error;
};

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

// The dynamic linker opens files only: the bytes go to an anonymous file
// (or, where there is none, a temporary file removed once it is mapped).
void* OpenBytes(const char* name, const uint8_t* begin, const uint8_t* end, std::string& error) {
    const size_t size = static_cast<size_t>(end - begin);
    int fd = ::memfd_create(name, MFD_CLOEXEC);
    std::string path;
    if (fd >= 0) {
        path = "/proc/self/fd/" + std::to_string(fd);
    } else {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/" + name + "-XXXXXX";
        fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            error = "no file for the module " + std::string(name);
            return nullptr;
        }
        path = pattern;
    }
    void* handle = nullptr;
    if (WriteAll(fd, begin, size))
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = reason ? reason : "the module " + std::string(name) + " could not be written";
    }
    if (path.rfind("/proc/", 0) != 0)
        ::unlink(path.c_str());
    ::close(fd);
    return handle;
}

} // namespace

void* EmbeddedModuleEntry(TEmbeddedModule module, const char* entry, std::string* error) {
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
    std::call_once(opened->Once, [&] { opened->Handle = OpenBytes(name, begin, end, opened->Error); });
    void* found = opened->Handle ? ::dlsym(opened->Handle, entry) : nullptr;
    if (error)
        *error = opened->Handle ? (found ? std::string() : "no " + std::string(entry) + " in " + name) : opened->Error;
    return found;
}

} // namespace platform
