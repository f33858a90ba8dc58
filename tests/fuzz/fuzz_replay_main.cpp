// The entry of a fuzz target built without libFuzzer: runs the target once on
// every file named on the command line and on every file inside the folders
// named there (sorted by name, so runs repeat), the way libFuzzer replays a
// corpus. A fault in the target ends the program as it would under libFuzzer;
// a file or folder that cannot be read is an error (status 1).
//
//   fuzz_<name> tests/fuzz/regressions/<name> tests/fuzz/seeds/<name>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; i++) {
        // Folders and files given relative to where the program started, also
        // when the target's set-up changes the working folder.
        std::error_code ec;
        const fs::path p = fs::absolute(argv[i], ec);
        if (ec || !fs::exists(p, ec)) {
            printf("No such file or folder: %s\n", argv[i]);
            return 1;
        }
        if (fs::is_directory(p, ec)) {
            for (const auto &e : fs::recursive_directory_iterator(p, ec))
                if (e.is_regular_file())
                    files.push_back(e.path());
            if (ec) {
                printf("Could not read the folder %s: %s\n", argv[i], ec.message().c_str());
                return 1;
            }
        } else {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());

    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const fs::path &f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            printf("Could not read %s\n", f.c_str());
            return 1;
        }
        // A copy of exactly the input's size, so that a read past its end is
        // caught by the address sanitizer where one runs.
        std::vector<uint8_t> exact(data);
        exact.shrink_to_fit();
        printf("Running %s (%zu bytes)\n", f.c_str(), exact.size());
        fflush(stdout);
        LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    }
    printf("Executed %zu inputs.\n", files.size());
    return 0;
}
