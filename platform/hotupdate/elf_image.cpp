/*
 * Validates an ELF shared object held in memory and lists the names it exports. CheckedHeader
 * settles the machine and the bounds of the header tables first, so the later loops can read
 * program and section headers without testing each one. Segments, the symbol table and the names
 * are checked as they are reached. ExportedSymbols runs CheckSharedObject itself, and rejected
 * bytes surface as HotUpdateError.
 */
#include "platform/hotupdate/elf_image.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "platform/hotupdate.h"

namespace engine::hotupdate {
namespace {

#if defined(__x86_64__)
constexpr std::uint16_t kNativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kNativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t kNativeMachine = EM_386;
#elif defined(__arm__)
constexpr std::uint16_t kNativeMachine = EM_ARM;
#else
#error "Unknown machine for the hot-update module loader"
#endif
// Follows the pointer size of this process, so a 32-bit build accepts only ELFCLASS32, even on a
// 64-bit system.
constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kNativeByteOrder =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// Subtracts instead of adding, because offset + length could wrap to a small number and pass. The
// first test keeps the subtraction from wrapping in turn. With 100 bytes, offset 90 and length 10
// pass, length 11 fails, and offset 100 with length 0 passes.
bool Inside(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t length) {
    return offset <= bytes.size() && length <= bytes.size() - offset;
}

// Copies a record out of the bytes: the file gives no alignment guarantee.
template <class Record>
Record ReadRecord(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    // Makes no bounds check: the caller must already know that the whole record lies inside the
    // bytes.
    Record record;
    std::memcpy(&record, bytes.data() + offset, sizeof(Record));
    return record;
}

ElfW(Ehdr) CheckedHeader(std::span<const std::uint8_t> bytes) {
    // Needs only the identification bytes, so a short file of another kind is told apart from an
    // ELF file cut off within its header.
    if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
        throw HotUpdateError("not an ELF shared object (no ELF signature)");
    }
    if (bytes.size() < sizeof(ElfW(Ehdr))) {
        throw HotUpdateError("truncated ELF shared object: the header is cut off");
    }
    // Read in this process's own layout, so fields such as e_phoff mean something only once class
    // and byte order have matched.
    const auto header = ReadRecord<ElfW(Ehdr)>(bytes, 0);
    if (header.e_ident[EI_CLASS] != kNativeClass || header.e_ident[EI_DATA] != kNativeByteOrder ||
        header.e_machine != kNativeMachine) {
        throw HotUpdateError("ELF object built for another machine");
    }
    if (header.e_type != ET_DYN) {
        throw HotUpdateError("not an ELF shared object (ELF type " + std::to_string(header.e_type) +
                             ")");
    }
    // The declared entry size must equal the struct, because later reads step by sizeof. The count
    // is widened to 64 bits before it is multiplied.
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        !Inside(bytes, header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)))) {
        throw HotUpdateError("truncated ELF shared object: program headers outside the file");
    }
    // The linker writes the section headers last, so any cut shows here even when the segments
    // survive it.
    if (header.e_shoff != 0 &&
        (header.e_shentsize != sizeof(ElfW(Shdr)) ||
         !Inside(bytes, header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr))))) {
        throw HotUpdateError("truncated ELF shared object: section headers outside the file");
    }
    return header;
}

}  // namespace

void CheckSharedObject(std::span<const std::uint8_t> bytes) {
    const auto header = CheckedHeader(bytes);
    bool loads = false;
    for (std::uint16_t index = 0; index < header.e_phnum; ++index) {
        const auto segment = ReadRecord<ElfW(Phdr)>(
            bytes, header.e_phoff + std::uint64_t{index} * sizeof(ElfW(Phdr)));
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) {
            continue;
        }
        loads = loads || segment.p_type == PT_LOAD;
        // Compares the size in the file, not p_memsz: a segment may take more memory than file
        // bytes, the rest being filled with zeros. PT_DYNAMIC is bounded too but does not count as
        // something to load.
        if (!Inside(bytes, segment.p_offset, segment.p_filesz)) {
            throw HotUpdateError("truncated ELF shared object: segment " + std::to_string(index) +
                                 " ends past the " + std::to_string(bytes.size()) + " bytes given");
        }
    }
    if (!loads) {
        throw HotUpdateError("not an ELF shared object (nothing to load)");
    }
}

std::vector<std::string> ExportedSymbols(std::span<const std::uint8_t> bytes) {
    CheckSharedObject(bytes);
    const auto header = ReadRecord<ElfW(Ehdr)>(bytes, 0);
    // CheckedHeader lets an object without section headers pass, since mapping needs only the
    // segments, but the symbol table is looked up by section here.
    if (header.e_shoff == 0 || header.e_shnum == 0) {
        throw HotUpdateError("ELF shared object without section headers");
    }
    // The index must be below e_shnum; that is what the header check covered.
    const auto section = [&](std::uint64_t index) {
        return ReadRecord<ElfW(Shdr)>(bytes, header.e_shoff + index * sizeof(ElfW(Shdr)));
    };
    for (std::uint16_t index = 0; index < header.e_shnum; ++index) {
        const auto table = section(index);
        if (table.sh_type != SHT_DYNSYM) {
            continue;
        }
        // sh_link is the section index of the string table that holds the names, so it is tested
        // before section() reads with it.
        if (table.sh_entsize != sizeof(ElfW(Sym)) || table.sh_link >= header.e_shnum ||
            !Inside(bytes, table.sh_offset, table.sh_size)) {
            throw HotUpdateError("ELF dynamic symbol table outside the file");
        }
        const auto strings = section(table.sh_link);
        if (strings.sh_type != SHT_STRTAB || !Inside(bytes, strings.sh_offset, strings.sh_size)) {
            throw HotUpdateError("ELF dynamic string table outside the file");
        }
        const std::string_view names(
            reinterpret_cast<const char*>(bytes.data()) + strings.sh_offset, strings.sh_size);
        std::vector<std::string> exported;
        // A partial record at the end is left out: with symbols of 24 bytes and a table of 50,
        // those at 0 and 24 are read, and 48 is not, as 72 exceeds 50.
        for (std::uint64_t offset = 0; offset + sizeof(ElfW(Sym)) <= table.sh_size;
             offset += sizeof(ElfW(Sym))) {
            const auto symbol = ReadRecord<ElfW(Sym)>(bytes, table.sh_offset + offset);
            // Both ELF classes pack these bytes alike, so the 64-bit macros serve 32-bit objects
            // too. An st_info of 0x12 gives binding 1, STB_GLOBAL.
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            // SHN_UNDEF marks a symbol the object imports rather than defines.
            if (symbol.st_shndx == SHN_UNDEF ||
                (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) ||
                (visibility != STV_DEFAULT && visibility != STV_PROTECTED)) {
                continue;
            }
            if (symbol.st_name >= names.size()) {
                throw HotUpdateError("ELF symbol name outside the string table");
            }
            // The search ends with the string table, so a name without a terminator cannot run on
            // into the bytes behind it.
            const auto end = names.find('\0', symbol.st_name);
            if (end == std::string_view::npos) {
                throw HotUpdateError("ELF symbol name not terminated");
            }
            if (end > symbol.st_name) {
                exported.emplace_back(names.substr(symbol.st_name, end - symbol.st_name));
            }
        }
        // The set differences of the interface check need this order. One name can occur several
        // times in the table, for instance once per symbol version.
        std::sort(exported.begin(), exported.end());
        exported.erase(std::unique(exported.begin(), exported.end()), exported.end());
        return exported;
    }
    throw HotUpdateError("ELF shared object without a dynamic symbol table");
}

}  // namespace engine::hotupdate
