// SPDX-License-Identifier: MIT
// replay_main.cpp: runs saved inputs through the fuzz target without
// libFuzzer, so that the target builds with any compiler and its corpus
// runs as an ordinary test.
//
// Usage: dercmp_fuzz_replay PATH...; a directory stands for the files in
// it. Fails when an input cannot be read or when no input was run at all,
// so an empty or misplaced corpus does not pass unnoticed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

static bool Replay(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fprintf(stderr, "cannot open %s\n", file.string().c_str());
    return false;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()),
                         bytes.size());
  return true;
}

int main(int argc, char **argv) {
  size_t runs = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(argv[i], ec)) {
      for (const auto &entry : fs::directory_iterator(argv[i], ec)) {
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
      }
    } else {
      files.push_back(argv[i]);
    }
    // Sorted, so that runs are repeatable.
    std::sort(files.begin(), files.end());
    if (ec) {
      fprintf(stderr, "cannot list %s: %s\n", argv[i], ec.message().c_str());
      return 1;
    }
    for (const auto &f : files) {
      if (!Replay(f)) return 1;
      ++runs;
    }
  }
  printf("replayed %zu inputs\n", runs);
  return runs == 0 ? 1 : 0;
}
