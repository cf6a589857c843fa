/*
 * Owns one block from malloc that realloc grows; a move hands the block over and leaves the source
 * empty, and the destructor frees it.
 */
#include "platform/updater/package_buffer.hpp"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace velmor {

PackageBuffer::~PackageBuffer() { std::free(data_); }

PackageBuffer::PackageBuffer(PackageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

PackageBuffer& PackageBuffer::operator=(PackageBuffer&& other) noexcept {
  // Without this check a self-move would free the block it is about to keep.
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool PackageBuffer::reserve(std::size_t capacity) {
  // Never shrinks. When realloc fails the old block remains valid and unchanged.
  if (capacity <= capacity_) return true;
  void* grown = std::realloc(data_, capacity);
  if (grown == nullptr) return false;
  data_ = static_cast<std::uint8_t*>(grown);
  capacity_ = capacity;
  return true;
}

bool PackageBuffer::append(std::string_view bytes) {
  // capacity_ - size_ cannot wrap because size_ never exceeds capacity_.
  if (bytes.size() > capacity_ - size_) {
    const std::size_t needed = size_ + bytes.size();
    // A sum that wrapped past SIZE_MAX ends up smaller than size_.
    if (needed < size_) return false;
    // Growth starts at 64 KiB and doubles: needing 100 KiB from empty gives 128 KiB. Near the top
    // of size_t it jumps straight to the exact need.
    std::size_t capacity = capacity_ < 64 * 1024 ? 64 * 1024 : capacity_;
    while (capacity < needed) capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
    if (!reserve(capacity)) return false;
  }
  // Skipped for empty input, since data_ may still be null.
  if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

}  // namespace velmor
