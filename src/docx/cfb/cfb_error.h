#pragma once
// CfbError: why the compound-file facility refused a file or a write. Its
// text is inserted into the messages of the layers that use compound files
// (encrypted packages, binary Word files).

#include <string>

namespace brivel::docx::cfb {

struct CfbError {
  std::string text;
  friend bool operator==(const CfbError&, const CfbError&) = default;
};

}  // namespace brivel::docx::cfb
