#pragma once

#include <atomic>

// A value shared between threads where only whole reads and writes matter, never ordering:
// parameter mirrors written by whichever thread changed a parameter and read on the audio thread.
template <typename T>
class RelaxedAtomic
{
public:
    static_assert (std::atomic<T>::is_always_lock_free);

    constexpr RelaxedAtomic (T initial) noexcept : value (initial) {}

    operator T() const noexcept { return value.load (std::memory_order_relaxed); }

    RelaxedAtomic& operator= (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<T> value;
};
