// libFuzzer target for the config.txt reader: any file content must be read
// without faults, give a non-negative clock, and give 0 when no SPEED key
// (in any case) can be found.
//
//   fuzz_parseconfig -dict=tests/fuzz/parseconfig.dict -max_total_time=60 [corpus_dir]
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "zol_basictools.h"

static bool HasKey(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i + 5 <= size; i++) {
        static const char key[] = "SPEED";
        size_t k = 0;
        while (k < 5 && std::toupper(data[i + k]) == key[k])
            k++;
        if (k == 5)
            return true;
    }
    return false;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Work in a private folder: the reader always opens ./config.txt.
    static char s_dir[] = "/tmp/orv_fuzz_configXXXXXX";
    if (!mkdtemp(s_dir) || chdir(s_dir) != 0)
        std::abort();
    std::atexit([] {
        std::remove((std::string(s_dir) + "/config.txt").c_str());
        rmdir(s_dir);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = std::fopen("config.txt", "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    const int value = ZOL_ParseConfig("config.txt");
    if (value < 0)
        std::abort();
    if (value != 0 && !HasKey(data, size))
        std::abort();
    return 0;
}
