/*
 * Feeds compiled modules to the hot-update runtime as byte vectors and compares interface
 * descriptors with the libraries loaded in this process. The files come from the build tree, so
 * the probe modules and the descriptors must be built before the tests run. A loaded module
 * registers types in the process-wide registry, and a template naming such a type then shows that
 * the module's code is usable. Descriptor tests write an interface as text with a digest, damage
 * or alter it, and check which result code comes back. Refused modules answer with a
 * HotUpdateError, whereas refused descriptors answer with a code and a detail text.
 */
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/engine.h"
#include "platform/hotupdate.h"
#include "platform/hotupdate/elf_image.h"
#include "platform/template.h"
#include "support/test_paths.h"

namespace {

namespace hu = engine::hotupdate;
using Bytes = std::vector<std::uint8_t>;

// The test binary sits one directory below the build root; lib/ and descriptors/ are looked up
// beside that directory.
std::filesystem::path BuildDir() {
    return test_paths::BinaryDir().parent_path();
}

// A file that cannot be opened is reported and yields an empty vector, and the caller carries on.
// EXPECT is used because the ASSERT macros need a function returning void.
Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The target name becomes a library file name: hotupdate_probe is read from
// lib/libhotupdate_probe.so.
Bytes ModuleBytes(const std::string& target) {
    return ReadAll(BuildDir() / "lib" / ("lib" + target + ".so"));
}

// Copies just the characters of the view, so no terminating zero gets into the bytes.
Bytes TextBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

class HotUpdateTest : public ::testing::Test {
  protected:
    // The framework library is what the third descriptor describes; the game's module brings it.
    static void SetUpTestSuite() {
        // RTLD_GLOBAL offers the library's symbols to objects loaded later, and RTLD_NOW makes an
        // unresolved function fail here instead of in the middle of a test. The handle is not
        // kept, so the library stays loaded until the process ends.
        ASSERT_NE(dlopen((BuildDir() / "lib/libframework.so").c_str(), RTLD_NOW | RTLD_GLOBAL),
                  nullptr)
            << dlerror();
    }

    // GoogleTest builds a new fixture for each test, so this engine lives for one test, while the
    // registry and the runtime are reached through Instance() and are not tied to it.
    engine::Engine engine;
};

// Runs a one-component template through parsing and instantiation and returns the resulting
// object's name. The template calls it "Probe", but the tests expect names such as "HotUpdateProbe
// level 7", so a match shows that the component received its field and renamed the object. A
// failed instantiation gives an empty string, which matches none of them.
std::string InstantiatedName(const std::string& type, int level) {
    const std::string json = R"({"name": "Probe", "components": [{"type": ")" + type +
                             R"(", "fields": {"level": )" + std::to_string(level) + "}}]}";
    auto source = engine::Template::Parse("probe", json);
    auto probe = engine::Instantiate(*source);
    return probe ? probe->name() : "";
}

}  // namespace

TEST_F(HotUpdateTest, ModuleLoadedFromBytesRegistersTypesThatTemplatesInstantiate) {
    // The module name is a label and need not match the file: ELF bytes are loaded here under a
    // .dll name. Failure is signalled by an exception, so there is no result to check.
    hu::HotUpdateRuntime::Instance().LoadModule("HotUpdate.dll", ModuleBytes("hotupdate_probe"));

    // Fatal on purpose, since instantiating a template makes no sense while its component type is
    // unknown.
    ASSERT_NE(engine::TypeRegistry::Instance().Find("HotUpdateProbe"), nullptr);
    EXPECT_EQ(InstantiatedName("HotUpdateProbe", 7), "HotUpdateProbe level 7");
}

// Each load is its own module, even after others: the loader must not hand back an earlier one.
TEST_F(HotUpdateTest, EveryLoadRunsItsOwnModule) {
    // The first and third loads carry the same bytes under different names, so a repeated module
    // has to be accepted. The names are checked after the last load, which shows that the second
    // module's type outlives the load that follows it.
    auto& runtime = hu::HotUpdateRuntime::Instance();
    runtime.LoadModule("first", ModuleBytes("hotupdate_probe"));
    runtime.LoadModule("second", ModuleBytes("hotupdate_probe_second"));
    runtime.LoadModule("first again", ModuleBytes("hotupdate_probe"));

    EXPECT_EQ(InstantiatedName("HotUpdateProbeSecond", 3), "HotUpdateProbeSecond level 3");
    EXPECT_EQ(InstantiatedName("HotUpdateProbe", 4), "HotUpdateProbe level 4");
}

// Each case must be refused with a HotUpdateError that tells the specific reason and names the
// module.
TEST_F(HotUpdateTest, RefusesBytesThatAreNotAWholeModuleWithAnEntryPoint) {
    const Bytes module = ModuleBytes("hotupdate_probe");
    // The cases below cut the module at 40 bytes and write into its ELF header, so it has to be
    // longer than that header.
    ASSERT_GT(module.size(), sizeof(Elf64_Ehdr));
    // Works on a copy, so each case differs from the sound module by its own edit alone.
    const auto edited = [&](std::function<void(Bytes&)> edit) {
        Bytes bytes = module;
        edit(bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        // A fragment that must occur in the exception's message, not the whole message.
        const char* error;
    };
    // The damage goes from coarse to fine. Forty bytes keep the signature but not the 64-byte
    // header; half a file and a file one byte short keep the header but not what it describes. The
    // single-field edits leave the size intact: ET_REL is 1, hence "ELF type 1", and flipping a
    // bit of e_machine gives a different machine whichever one the build targets. The last two are
    // whole modules that fail only at their entry point.
    const Case cases[] = {
        {"empty", {}, "no ELF signature"},
        {"text", TextBytes("not a module at all"), "no ELF signature"},
        {"header cut off", Bytes(module.begin(), module.begin() + 40), "header is cut off"},
        {"cut in half", Bytes(module.begin(), module.begin() + module.size() / 2), "truncated"},
        {"last byte missing", Bytes(module.begin(), module.end() - 1), "truncated"},
        {"relocatable object", edited([](Bytes& b) { b[offsetof(Elf64_Ehdr, e_type)] = ET_REL; }),
         "ELF type 1"},
        {"program headers past the end", edited([](Bytes& b) {
             // An offset equal to the file size puts the first program header directly after the
             // last byte, the smallest offset that is wholly outside.
             const std::uint64_t far = b.size();
             std::memcpy(b.data() + offsetof(Elf64_Ehdr, e_phoff), &far, sizeof(far));
         }),
         "program headers outside"},
        {"other machine", edited([](Bytes& b) { b[offsetof(Elf64_Ehdr, e_machine)] ^= 0x40; }),
         "another machine"},
        {"refused by the loader", edited([](Bytes& b) { b[EI_VERSION] = 0; }), "version"},
        {"no entry point", ModuleBytes("hotupdate_probe_no_entry"),
         "no entry point RfHotUpdateModuleEntry"},
        {"entry point throws", ModuleBytes("hotupdate_probe_failing"),
         "entry point of HotUpdate.dll failed: the probe refuses to start"},
    };
    // Failures inside the loop are non-fatal, so one bad case does not hide the rest. An exception
    // of another type is not caught and ends the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            hu::HotUpdateRuntime::Instance().LoadModule("HotUpdate.dll", c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const hu::HotUpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("HotUpdate.dll"), std::string::npos);
        }
    }
    // A module refused for its missing entry point must not leave its type behind in the registry.
    EXPECT_EQ(engine::TypeRegistry::Instance().Find("HotUpdateProbeNoEntry"), nullptr);
}

TEST_F(HotUpdateTest, ExportedSymbolsAreTheModulesOwnDefinitions) {
    const auto withEntry = hu::ExportedSymbols(ModuleBytes("hotupdate_probe"));
    const auto withoutEntry = hu::ExportedSymbols(ModuleBytes("hotupdate_probe_no_entry"));
    // Binary search is valid only on sorted lists, an order the last check of this test confirms
    // for one of them.
    const auto has = [](const std::vector<std::string>& symbols, const char* name) {
        return std::binary_search(symbols.begin(), symbols.end(), std::string(name));
    };
    EXPECT_TRUE(has(withEntry, "RfHotUpdateModuleEntry"));
    EXPECT_FALSE(has(withoutEntry, "RfHotUpdateModuleEntry"));
    // Shows that the second list is not simply empty, which would make the check above it pass for
    // the wrong reason.
    EXPECT_TRUE(has(withoutEntry, "RfHotUpdateProbeWithoutEntry"));
    // Called by the module, defined by the engine.
    EXPECT_FALSE(has(withEntry, "_ZN6engine12TypeRegistry8InstanceEv"));
    // The same mangled name is found in the library that defines it, so its absence from the
    // module's list is not due to a misspelling.
    EXPECT_TRUE(
        has(hu::RunningInterface("libplatform.so").symbols, "_ZN6engine12TypeRegistry8InstanceEv"));
    EXPECT_TRUE(std::is_sorted(withEntry.begin(), withEntry.end()));
}

// A freshly built descriptor must list exactly the running library's symbols, because Consistent
// mode accepts neither more nor fewer.
TEST_F(HotUpdateTest, TheBuildsOwnDescriptorsMatchTheRunningLibrariesInBothModes) {
    for (const auto& library : hu::kInterfaceLibraries) {
        const Bytes descriptor =
            ReadAll(BuildDir() / "descriptors" / (std::string(library.descriptorName) + ".bytes"));
        for (const auto mode : {hu::DescriptorMode::Superset, hu::DescriptorMode::Consistent}) {
            SCOPED_TRACE(std::string(library.descriptorName) + " " + hu::ModeName(mode));
            const auto check = hu::CheckInterfaceDescriptor(descriptor, mode);
            EXPECT_EQ(hu::ResultName(check.result), "Ok") << check.detail;
        }
    }
}

TEST_F(HotUpdateTest, SupersetNeedsEverySymbolConsistentNeedsExactlyThem) {
    // The running interface serves as the base, so each variant differs from the real library by
    // one symbol.
    const auto running = hu::RunningInterface("libplatform.so");
    ASSERT_GT(running.symbols.size(), 2u);
    const auto withExtra = [&] {
        auto descriptor = running;
        // The writer rejects unsorted symbols; the "zz" prefix is there to sort last, so that
        // appending keeps the order.
        descriptor.symbols.push_back("zzRfNoSuchSymbol");
        return descriptor;
    }();
    const auto withoutOne = [&] {
        auto descriptor = running;
        // Removing an entry keeps the rest sorted. The library then has one symbol more than the
        // descriptor, which Superset allows and Consistent does not.
        descriptor.symbols.erase(descriptor.symbols.begin() + 1);
        return descriptor;
    }();
    struct Case {
        const char* name;
        // A reference avoids copying long symbol lists. The two variants outlive the array, and
        // the temporary in the last case lives as long as the array because it is bound in a
        // braced initializer.
        const hu::InterfaceDescriptor& descriptor;
        hu::DescriptorMode mode;
        hu::DescriptorResult expected;
    };
    // A missing symbol is reported as MissingSymbols in both modes, so NotIdentical is left for a
    // library that has everything asked for and more. An empty list asks for nothing and passes as
    // Superset.
    const Case cases[] = {
        {"extra symbol, superset", withExtra, hu::DescriptorMode::Superset,
         hu::DescriptorResult::MissingSymbols},
        {"extra symbol, consistent", withExtra, hu::DescriptorMode::Consistent,
         hu::DescriptorResult::MissingSymbols},
        {"one symbol fewer, superset", withoutOne, hu::DescriptorMode::Superset,
         hu::DescriptorResult::Ok},
        {"one symbol fewer, consistent", withoutOne, hu::DescriptorMode::Consistent,
         hu::DescriptorResult::NotIdentical},
        {"no symbols, superset",
         {"libplatform.so", {}},
         hu::DescriptorMode::Superset,
         hu::DescriptorResult::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the variant anew gives it a matching digest, so the outcome depends on the
        // symbols and not on DigestMismatch.
        const auto check = hu::CheckInterfaceDescriptor(
            TextBytes(hu::WriteInterfaceDescriptor(c.descriptor)), c.mode);
        EXPECT_EQ(hu::ResultName(check.result), hu::ResultName(c.expected)) << check.detail;
        // The detail text is empty exactly when the result is Ok.
        EXPECT_EQ(check.detail.empty(), c.expected == hu::DescriptorResult::Ok) << check.detail;
    }
}

TEST_F(HotUpdateTest, MalformedDescriptorsAnswerClearResultCodes) {
    const std::string valid = hu::WriteInterfaceDescriptor({"libplatform.so", {"a", "b", "c"}});
    // Edits a copy of the valid text. If the searched part is absent, the expectation reports it
    // and replace then throws, so a case cannot silently run on unedited text.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = valid;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Seven characters of "digest " and 64 of the digest itself, 71 in total, without the line
    // break.
    const auto digestLine = valid.substr(valid.find("digest "), 7 + 64);
    using R = hu::DescriptorResult;
    struct Case {
        const char* name;
        std::string text;
        R expected;
    };
    // Most edits leave the old digest in place yet expect MalformedDescriptor, so the format is
    // judged before the digest. Turning b into bb keeps a, bb, c in order, which leaves the digest
    // as the only fault. The unknown library goes through the writer and has a correct digest, so
    // it gets as far as the library check. The over-long symbol is one c plus kMaxSymbolLength
    // more, just one over the limit.
    const Case cases[] = {
        {"empty", "", R::MalformedDescriptor},
        {"other format", replaced("interface-descriptor 1", "interface-descriptor 2"),
         R::MalformedDescriptor},
        {"no final line break", valid.substr(0, valid.size() - 1), R::MalformedDescriptor},
        {"carriage returns", replaced("\na\n", "\na\r\n"), R::MalformedDescriptor},
        {"count too small", replaced("symbols 3", "symbols 2"), R::MalformedDescriptor},
        {"count too large", replaced("symbols 3", "symbols 99999999999999999999999"),
         R::MalformedDescriptor},
        {"count with a sign", replaced("symbols 3", "symbols +3"), R::MalformedDescriptor},
        {"count with a leading zero", replaced("symbols 3", "symbols 03"), R::MalformedDescriptor},
        {"out of order", replaced("\na\nb\n", "\nb\na\n"), R::MalformedDescriptor},
        {"repeated", replaced("\nb\n", "\na\n"), R::MalformedDescriptor},
        {"blank in a symbol", replaced("\nb\n", "\nb x\n"), R::MalformedDescriptor},
        {"empty symbol line", replaced("\nb\n", "\n\n"), R::MalformedDescriptor},
        {"over-long symbol",
         replaced("\nc\n", "\nc" + std::string(hu::kMaxSymbolLength, 'c') + "\n"),
         R::MalformedDescriptor},
        {"library with a slash", replaced("libplatform.so", "../libplatform.so"),
         R::MalformedDescriptor},
        {"upper-case digest", replaced(digestLine, "digest " + std::string(64, 'A')),
         R::MalformedDescriptor},
        {"short digest", replaced(digestLine, "digest abc"), R::MalformedDescriptor},
        {"missing digest line", replaced(digestLine + "\n", ""), R::MalformedDescriptor},
        {"over the size bound", valid + std::string(hu::kMaxDescriptorBytes, 'x'),
         R::MalformedDescriptor},
        {"wrong digest", replaced(digestLine, "digest " + std::string(64, '0')), R::DigestMismatch},
        {"symbols changed under the digest", replaced("\nb\n", "\nbb\n"), R::DigestMismatch},
        {"unknown library", hu::WriteInterfaceDescriptor({"libother.so", {"a"}}),
         R::UnknownLibrary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These faults lie in the descriptor, so the mode must make no difference.
        for (const auto mode : {hu::DescriptorMode::Superset, hu::DescriptorMode::Consistent}) {
            const auto check = hu::CheckInterfaceDescriptor(TextBytes(c.text), mode);
            EXPECT_EQ(hu::ResultName(check.result), hu::ResultName(c.expected)) << check.detail;
            EXPECT_FALSE(check.detail.empty());
        }
    }
    // The text is well formed here, so the mode value outside the enumeration is what decides the
    // answer.
    EXPECT_EQ(
        hu::CheckInterfaceDescriptor(TextBytes(valid), static_cast<hu::DescriptorMode>(2)).result,
        R::InvalidMode);
}

TEST(HotUpdateNames, ModesAndResultsHaveDistinctNames) {
    EXPECT_EQ(hu::ModeName(hu::DescriptorMode::Superset), "Superset");
    EXPECT_EQ(hu::ModeName(hu::DescriptorMode::Consistent), "Consistent");
    EXPECT_EQ(hu::ModeName(static_cast<hu::DescriptorMode>(9)), "Unknown(9)");
    EXPECT_EQ(hu::ResultName(hu::DescriptorResult::Ok), "Ok");
    std::vector<std::string> names;
    // Walks the codes from 0 up to InvalidMode, so it relies on the enumerators being contiguous
    // and InvalidMode being the last; a result added after it would go unchecked.
    for (int code = 0; code <= static_cast<int>(hu::DescriptorResult::InvalidMode); ++code) {
        names.push_back(hu::ResultName(static_cast<hu::DescriptorResult>(code)));
        EXPECT_EQ(names.back().find("Unknown("), std::string::npos) << code;
    }
    // Sorting brings equal names together, which adjacent_find needs to detect a duplicate.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// What the writer produces must parse to the same library and symbols.
TEST(HotUpdateDescriptorFormat, WritesWhatItReadsBack) {
    const hu::InterfaceDescriptor descriptor{"libframework.so", {"_Z1av", "_Z1bv", "zeta"}};
    const std::string text = hu::WriteInterfaceDescriptor(descriptor);
    const auto parsed = hu::ParseInterfaceDescriptor(TextBytes(text));
    ASSERT_EQ(parsed.check.result, hu::DescriptorResult::Ok) << parsed.check.detail;
    EXPECT_EQ(parsed.descriptor.library, descriptor.library);
    EXPECT_EQ(parsed.descriptor.symbols, descriptor.symbols);
    // The writer throws on input that the parser would call malformed: first symbols out of order,
    // then a blank inside a symbol.
    EXPECT_THROW(hu::WriteInterfaceDescriptor({"libframework.so", {"b", "a"}}),
                 std::invalid_argument);
    EXPECT_THROW(hu::WriteInterfaceDescriptor({"libframework.so", {"a b"}}), std::invalid_argument);
}
