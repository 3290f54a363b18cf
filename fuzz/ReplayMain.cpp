// Stands in for libFuzzer's own main where the compiler has no libFuzzer: feeds
// every file named on the command line, or found in a folder named there, to
// the target once, in name order. A broken property aborts the process, so a
// saved corpus replayed under CTest fails the test run. With libFuzzer the
// same corpus is replayed by the fuzzer binary itself (-runs=0).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

namespace fs = std::filesystem;

bool ReadBytes(const fs::path& Path, std::vector<char>& Bytes)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return false;
    Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    return !In.bad();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> Inputs;
    for (int I = 1; I < argc; ++I) {
        const fs::path Arg = argv[I];
        std::error_code Error;
        if (fs::is_directory(Arg, Error)) {
            std::vector<fs::path> Files;
            for (const auto& Entry : fs::directory_iterator(Arg, Error))
                if (Entry.is_regular_file())
                    Files.push_back(Entry.path());
            std::sort(Files.begin(), Files.end());
            Inputs.insert(Inputs.end(), Files.begin(), Files.end());
        } else if (fs::is_regular_file(Arg, Error)) {
            Inputs.push_back(Arg);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[I]);
            return 2;
        }
    }
    // A corpus that went missing or came out empty would otherwise pass
    // without testing anything.
    if (Inputs.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 2;
    }
    for (const fs::path& Path : Inputs) {
        std::vector<char> Bytes;
        if (!ReadBytes(Path, Bytes)) {
            std::fprintf(stderr, "%s: cannot be read\n", Path.c_str());
            return 2;
        }
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", Path.c_str(), Bytes.size());
        // A buffer of exactly the input's size, as libFuzzer gives it, so that
        // AddressSanitizer sees a read past the end.
        const std::unique_ptr<uint8_t[]> Copy(new uint8_t[Bytes.size() ? Bytes.size() : 1]);
        std::copy(Bytes.begin(), Bytes.end(), Copy.get());
        LLVMFuzzerTestOneInput(Copy.get(), Bytes.size());
    }
    std::printf("%zu inputs replayed\n", Inputs.size());
    return 0;
}
