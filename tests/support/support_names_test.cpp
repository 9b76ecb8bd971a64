// Every support name is exported, and the library's own calls of them bind
// inside it: its dynamic relocations name none of them, so a program that
// defines a function of the same name cannot replace the library's.

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "kestle/support.h"

namespace {

// Holds each listed name to two conditions: dlsym must find it from the running program, and no
// dynamic relocation of the library may refer to it. The library's file is located through the
// address of __addq, read whole, and searched by its section headers for the symbol names its
// relocations use. Finding none of the names would also be the outcome of a failed read, so the
// test first requires a nonempty set that contains strlen.
const char *const names[] = {
    "__addq", "__subq", "__mulq", "__divq", "__negq", "__eqq", "__neq", "__gtq", "__geq", "__ltq", "__leq",
    "__compareq", "__dtoq", "__itoq", "__jtoq", "__ltoq", "__qtod", "__qtof", "__qtol", "__qtoi", "__qtoj",
    "__qtok", "a_addq", "a_subq", "a_mulq", "a_leq", "a_geq", "a_caddq", "a_csubq", "a_cmulq",
    "__zorva_sse2_strlen", "__zorva_sse2_strchr", "__zorva_sse2_strcspn", "__zorva_sse2_strtok",
    "__zorva_ssse3_strncpy", "for__fesetexceptflag", "__isinfd", "__isnand",
    "__acosq", "__acoshq", "__asinq", "__asinhq", "__atanq", "__atanhq", "__cbrtq", "__ceilq", "__cosq",
    "__coshq", "__erfq", "__erfcq", "__expq", "__exp2q", "__fabsq", "__floorq", "__gammaq", "__j0q", "__j1q",
    "__logq", "__log10q", "__log2q", "__nintq", "__rintq", "__roundq", "__sinq", "__sinhq", "__sqrtq",
    "__tanq", "__tanhq", "__truncq", "__y0q", "__y1q", "__atan2q", "__fmodq", "__nextafterq", "__powq",
    "__remainderq", "__jnq", "__ynq", "__ldexpq", "__scalbnq", "__frexpq", "__llrintq", "__cabsq", "__ccosq",
    "__ccoshq", "__cexpq", "__clogq", "__clog10q", "__csinq", "__csinhq", "__csqrtq", "__ctanq", "__ctanhq",
    "__cpowq",
    "sind", "cosd", "tand", "cotd", "asind", "acosd", "atand", "sindf", "cosdf", "tandf", "cotdf", "asindf",
    "acosdf", "atandf", "__sindq", "__cosdq", "__tandq", "__cotdq", "__asindq", "__acosdq", "__atandq",
    "__atand2q", "cotf", "cot", "__cotq", "__exp10q", "cexp10f", "cexp10", "__cexp10q", "__powiq",
};

std::string library_path() {
    Dl_info info{};
    // An empty path reports failure, and the test stops on it before trying to read the file.
    if (dladdr(reinterpret_cast<void *>(&__addq), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

// The names of the symbols the dynamic relocations of an ELF file refer to.
std::set<std::string> relocated_names(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> out;
    // A file that is missing or shorter than an ELF header gives an empty set, which the test
    // rejects.
    if (image.size() < sizeof(Elf64_Ehdr)) return out;
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(image.data());
    const auto *sh = reinterpret_cast<const Elf64_Shdr *>(image.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_RELA) continue;
        // The links lead from one section to the next: the relocation section names its symbol
        // table, and that table names the string table with its names.
        const Elf64_Shdr &symtab = sh[sh[i].sh_link];
        const Elf64_Shdr &strtab = sh[symtab.sh_link];
        // The image is the file as stored, not as loaded, so sections are found by file offset and
        // not by address.
        const auto *syms = reinterpret_cast<const Elf64_Sym *>(image.data() + symtab.sh_offset);
        const auto *rel = reinterpret_cast<const Elf64_Rela *>(image.data() + sh[i].sh_offset);
        for (size_t r = 0; r < sh[i].sh_size / sizeof(Elf64_Rela); ++r) {
            const size_t s = ELF64_R_SYM(rel[r].r_info);
            // Symbol index 0 means that the relocation has no symbol, as with relative ones. For
            // the others st_name is an offset into the string table.
            if (s != 0) out.insert(image.data() + strtab.sh_offset + syms[s].st_name);
        }
    }
    return out;
}

TEST(SupportNames, EveryNameIsExportedAndBoundInside) {
    // The handle for a null name searches the program and the libraries loaded with it, so a name
    // hidden inside the library is not found.
    void *self = dlopen(nullptr, RTLD_NOW);
    for (const char *n : names) EXPECT_NE(dlsym(self, n), nullptr) << n;

    const std::string path = library_path();
    ASSERT_FALSE(path.empty());
    const std::set<std::string> relocated = relocated_names(path);
    ASSERT_FALSE(relocated.empty()) << path;   // the file was read: the C library's calls are there
    EXPECT_TRUE(relocated.count("strlen") != 0) << path;
    for (const char *n : names) EXPECT_EQ(relocated.count(n), 0u) << n << " is bound through the symbol table";
}

}  // namespace
