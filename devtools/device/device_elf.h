// Finds a function in a 32-bit ELF program's symbol table (the handheld
// programs are static ARM executables that keep their symbols).
#ifndef DEVICE_ELF_H
#define DEVICE_ELF_H

#include <elf.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct DeviceSymbol {
    unsigned long long address = 0, size = 0;
};

// Reads the whole file into memory, then walks every SHT_SYMTAB section with the string table it
// links to; the first STT_FUNC entry with the given name and a nonzero size wins. On failure, why
// holds the message.
inline bool DeviceFindSymbol(const char *path, const char *name, DeviceSymbol *out, std::string &why)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf32_Ehdr eh;
    if (f.size() < sizeof eh || memcmp(f.data(), ELFMAG, SELFMAG) != 0 || f[EI_CLASS] != ELFCLASS32) {
        why = std::string("device: ") + path + " is not a 32-bit ELF program";
        return false;
    }
    memcpy(&eh, f.data(), sizeof eh);
    // Copies section header index into sh after checking the index, the header's place and the
    // section's data against the file's size.
    auto section = [&](unsigned index, Elf32_Shdr *sh) {
        const unsigned long long at = eh.e_shoff + (unsigned long long)index * eh.e_shentsize;
        // Checking the index against e_shnum also rejects an sh_link that points past the section
        // table.
        if (index >= eh.e_shnum || at + sizeof *sh > f.size())
            return false;
        memcpy(sh, f.data() + at, sizeof *sh);
        return (unsigned long long)sh->sh_offset + sh->sh_size <= f.size();
    };
    for (unsigned s = 0; s < eh.e_shnum; s++) {
        Elf32_Shdr symtab, strtab;
        if (!section(s, &symtab) || symtab.sh_type != SHT_SYMTAB || !section(symtab.sh_link, &strtab))
            continue;
        for (unsigned long long at = symtab.sh_offset; at + sizeof(Elf32_Sym) <= symtab.sh_offset + symtab.sh_size;
             at += sizeof(Elf32_Sym)) {
            Elf32_Sym sym;
            memcpy(&sym, f.data() + at, sizeof sym);
            if (ELF32_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_name >= strtab.sh_size)
                continue;
            const char *n = (const char *)f.data() + strtab.sh_offset + sym.st_name;
            // The name must end with a NUL inside the string table before strcmp is allowed to
            // read it.
            if (strnlen(n, strtab.sh_size - sym.st_name) < strtab.sh_size - sym.st_name && strcmp(n, name) == 0 &&
                sym.st_size > 0) {
                // For example, an st_value of 0x8235 gives the address 0x8234.
                out->address = sym.st_value & ~1ull; // the Thumb bit is not part of the address
                out->size = sym.st_size;
                return true;
            }
        }
    }
    why = std::string("device: ") + path + " has no function " + name + " (a program with the real access layer and its symbols)";
    return false;
}

#endif
