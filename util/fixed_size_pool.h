// Storage for many objects of one size, carved from large blocks, with the
// slots freed kept for reuse. One allocation per object would round its size
// up to the allocator's next size class (136 bytes cost 160) and spread the
// objects over the heap; here each costs exactly its size. Blocks go back to
// the system only with the pool. Safe to share between threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

template <std::size_t Size, std::size_t Align>
class fixed_size_pool {
  static_assert(Size >= sizeof(void*) && Align >= alignof(void*) && Size % Align == 0);

 public:
  void* allocate() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_ != nullptr) {
      free_slot* s = free_;
      free_ = s->next;
      return s;
    }
    if (used_ == slots_) {
      // Blocks double from 16 KiB to 1 MiB: a small circuit takes little,
      // and no block is rounded up by the allocator.
      const std::size_t bytes = std::size_t{1} << (14 + std::min<std::size_t>(blocks_.size(), 6));
      slots_ = std::clamp<std::size_t>(bytes / Size, 1, kMaxSlots);
      void* block = ::operator new (slots_* Size, std::align_val_t{Align});
      blocks_.emplace_back(static_cast<std::byte*>(block));
      used_ = 0;
    }
    return blocks_.back().get() + Size * used_++;
  }
  // Takes back a slot given by allocate().
  void release(void* p) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    free_ = new (p) free_slot{free_};
  }

 private:
  static constexpr std::size_t kMaxSlots = (std::size_t{1} << 20) / Size;
  struct free_slot {
    free_slot* next;
  };
  struct block_release {
    void operator()(std::byte* b) const { ::operator delete (b, std::align_val_t{Align}); }
  };
  std::mutex mutex_;
  std::vector<std::unique_ptr<std::byte, block_release>> blocks_;
  std::size_t slots_ = 0;  // of the last block
  std::size_t used_ = 0;   // in the last block
  free_slot* free_ = nullptr;
};
