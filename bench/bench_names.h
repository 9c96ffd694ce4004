// Deterministic 8.3 names shaped like those of the generated file bases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Names such as QWERT001.ZIP: a five-letter family prefix, a member
// number and an extension, drawn from a fixed seed.
inline std::vector<std::string> bench_names(std::size_t count) {
  static constexpr const char* kExtensions[] = {"ZIP", "ZIP", "ARJ", "LZH",
                                                "TXT", "7Z"};
  uint64_t state = 20240601;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state >> 33);
  };
  std::vector<std::string> names;
  names.reserve(count);
  while (names.size() < count) {
    std::string name;
    for (int i = 0; i < 5; ++i) name += static_cast<char>('A' + next() % 26);
    name += "00";
    name += static_cast<char>('1' + next() % 4);
    name += '.';
    name += kExtensions[next() % 6];
    names.push_back(name);
  }
  return names;
}
