// What the front-end asked for: the two folders (kept across requests) and one stream
// request (rebuilt for every "stream").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kFolderCapacity = 259;  // streamFolder, saveFolder
inline constexpr std::size_t kNameCapacity = 259;    // name shown in the stream lines
inline constexpr std::size_t kSaveAsCapacity = 259;  // file name to create
inline constexpr std::size_t kUrlCapacity = 1023;
inline constexpr std::size_t kMidCapacity = 63;
inline constexpr std::size_t kParamNameCapacity = 23;
inline constexpr std::size_t kParamValueCapacity = 999;  // after percent-encoding
inline constexpr std::size_t kMaxParameters = 64;

struct TransferFolders {
  std::string stream;
  std::string save;
};

struct FormParameter {
  std::string name;   // as the front-end gave it; percent-encoded when sent
  std::string value;  // already percent-encoded
};

struct StreamRequest {
  std::string method;  // "GET" or "POST"
  bool progress = false;
  std::string name;
  std::string url;
  std::string save_as;
  std::vector<FormParameter> parameters;
};
