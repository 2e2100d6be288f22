/*
 * Loads a module from bytes in memory into the running process and lets it register its types.
 * LoadModule checks the bytes, copies them into a sealed memory file, opens that file through its
 * /proc path, records the module and then calls its entry point with the type registry. A refused
 * module, a failed system call or a throwing entry point reaches the caller as a HotUpdateError
 * that names the module.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/hotupdate.h"
#include "platform/hotupdate/elf_image.h"
#include "platform/template.h"

namespace engine::hotupdate {
namespace {

// An anonymous memory file holding bytes, sealed so nothing can change them once the loader
// has checked them.
int SealedMemoryFile(std::string_view name, std::span<const std::uint8_t> bytes) {
    // Without MFD_ALLOW_SEALING the seals below would be refused. MFD_CLOEXEC keeps the descriptor
    // out of programs this process starts.
    const int file = memfd_create("hotupdate-module", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) {
        throw HotUpdateError("cannot make a memory file for " + std::string(name) + ": " +
                             std::strerror(errno));
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked, so each round goes on from written.
        const ssize_t step = write(file, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            close(file);
            throw HotUpdateError("cannot fill the memory file for " + std::string(name) + ": " +
                                 std::strerror(error));
        }
        written += static_cast<std::size_t>(step);
    }
    // Added after the fill, as F_SEAL_WRITE makes further writes fail. F_SEAL_SEAL fixes the set
    // of seals itself.
    if (fcntl(file, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        const int error = errno;
        close(file);
        throw HotUpdateError("cannot seal the memory file for " + std::string(name) + ": " +
                             std::strerror(error));
    }
    return file;
}

}  // namespace

HotUpdateRuntime& HotUpdateRuntime::Instance() {
    // Never destroyed: the registered types keep pointing into the modules' code.
    static HotUpdateRuntime& runtime = *new HotUpdateRuntime();
    return runtime;
}

void HotUpdateRuntime::LoadModule(std::string_view name, std::span<const std::uint8_t> bytes) {
    const std::string label(name);
    try {
        CheckSharedObject(bytes);
    } catch (const HotUpdateError& error) {
        throw HotUpdateError("cannot load " + label + ": " + error.what());
    }
    const int file = SealedMemoryFile(name, bytes);
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    dlerror();
    // RTLD_NOW makes an unresolved function fail the load here instead of a later call. RTLD_LOCAL
    // keeps the module's symbols out of the look-up for libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        close(file);
        throw HotUpdateError("cannot load " + label + ": " +
                             (why != nullptr ? why : "the dynamic loader gave no reason"));
    }
    // The descriptor stays open, so its number, and with it the path, is not reused for another
    // module. Recording comes before the entry call: a module whose entry point throws stays
    // loaded, and types it had registered by then keep their code.
    modules_.push_back({label, file, handle});

    dlerror();
    void* entry = dlsym(handle, kModuleEntryPoint);
    Dl_info owner{};
    // dlsym also searches the module's dependencies; only the module's own entry counts.
    if (entry == nullptr || dladdr(entry, &owner) == 0 || owner.dli_fname == nullptr ||
        path != owner.dli_fname) {
        throw HotUpdateError("cannot load " + label + ": it has no entry point " +
                             kModuleEntryPoint);
    }
    try {
        reinterpret_cast<ModuleEntry>(entry)(TypeRegistry::Instance());
    } catch (const std::exception& error) {
        throw HotUpdateError("entry point of " + label + " failed: " + error.what());
    } catch (...) {
        throw HotUpdateError("entry point of " + label + " failed");
    }
}

}  // namespace engine::hotupdate
