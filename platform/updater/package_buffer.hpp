#pragma once

// The downloaded package: one growing byte buffer. Large blocks grow in place
// (realloc of mapped memory moves pages instead of copying), so the package
// never exists twice in memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmor {

class PackageBuffer {
 public:
  PackageBuffer() = default;
  ~PackageBuffer();
  PackageBuffer(PackageBuffer&& other) noexcept;
  PackageBuffer& operator=(PackageBuffer&& other) noexcept;
  PackageBuffer(const PackageBuffer&) = delete;
  PackageBuffer& operator=(const PackageBuffer&) = delete;

  // Capacity hint; false when the memory is not available.
  bool reserve(std::size_t capacity);
  // False when the memory is not available; the buffer is then unchanged.
  bool append(std::string_view bytes);

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace velmor
