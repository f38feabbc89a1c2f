#pragma once

// Text for the programs' writer, handed over in blocks of many lines: a
// system write for each line would cost more than the computation when a
// tool writes millions of them.

#include <cstddef>
#include <string>
#include <string_view>

#include "output.hpp"

namespace helioloop::tools {

class Batched {
 public:
  static constexpr std::size_t block_bytes = 65536;

  explicit Batched(Output& out) : out_{out} {}
  Batched(const Batched&) = delete;
  Batched& operator=(const Batched&) = delete;
  ~Batched() { flush(); }

  void add(std::string_view text) {
    block_.append(text);
    if (block_.size() >= block_bytes) {
      flush();
    }
  }

  void flush() {
    out_.write(block_);
    block_.clear();
  }

 private:
  Output& out_;
  std::string block_;
};

}  // namespace helioloop::tools
