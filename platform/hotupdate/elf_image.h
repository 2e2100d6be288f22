#pragma once
// Reading an ELF shared object held in memory, for the module loader and the interface
// descriptors. Every offset and size the file declares is checked against the bytes before use.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::hotupdate {

// Throws HotUpdateError unless bytes are a whole shared object the dynamic loader of this process
// could map: the native class, byte order and machine, type ET_DYN, and the program headers, every
// loaded segment (one past the end would fault when first touched) and the section headers inside
// the bytes.
void CheckSharedObject(std::span<const std::uint8_t> bytes);

// The names of the dynamic symbols the object defines and offers to others (global, weak or
// unique binding, default or protected visibility), sorted and without repeats. Checks the object
// as CheckSharedObject does, and throws HotUpdateError for a symbol table outside the bytes.
std::vector<std::string> ExportedSymbols(std::span<const std::uint8_t> bytes);

}  // namespace engine::hotupdate
