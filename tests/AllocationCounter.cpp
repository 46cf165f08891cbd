/*
 * Replaces the C allocation functions and every form of operator new and delete in the test
 * executable, forwarding each to glibc's internal __libc_ entry points while counting calls the
 * current thread makes between AllocationCounter::start and stop. The counters are thread-local,
 * so allocations on other threads are not counted. stop adds the calling thread's counts into the
 * AllocationCounter's totals and keeps the size of the first allocation seen. Calls are counted
 * before they are forwarded, so a failed allocation counts too.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <new>

extern "C"
{
// Calling glibc's internal allocators, rather than malloc and friends, keeps the replacements
// below from calling themselves.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
}

namespace
{
// Plain thread-local data of the executable: reading it never allocates.
thread_local bool counting = false;
// Reset by start; threadFirstSize holds the size of the first counted allocation.
thread_local long threadAllocations = 0;
thread_local long threadReleases = 0;
thread_local std::size_t threadFirstSize = 0;

void noteAllocation (std::size_t size)
{
    if (! counting)
        return;

    // The post-increment sees 0 only on the first allocation: allocations of 24 then 8 bytes leave
    // 24.
    if (threadAllocations++ == 0)
        threadFirstSize = size;
}

// Releasing a null pointer does nothing, so it is not counted.
void noteRelease (const void* pointer)
{
    if (counting && pointer != nullptr)
        ++threadReleases;
}

void* allocate (std::size_t size)
{
    noteAllocation (size);
    // A zero-size new still gets its own block by asking for one byte, while the counted size
    // stays 0.
    return __libc_malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation (size);
    return __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size);
}

void release (void* pointer)
{
    noteRelease (pointer);
    __libc_free (pointer);
}
} // namespace

void AllocationCounter::start()
{
    // Reset before counting is switched on, so nothing from before start is included.
    threadAllocations = 0;
    threadReleases = 0;
    threadFirstSize = 0;
    counting = true;
}

void AllocationCounter::stop()
{
    counting = false;

    // Taken only while the totals are still zero, so firstSize comes from the earliest window that
    // counted any allocation.
    if (allocationCount == 0)
        firstSize = threadFirstSize;

    allocationCount += threadAllocations;
    releaseCount += threadReleases;
}

extern "C"
{
void* malloc (std::size_t size) { noteAllocation (size); return __libc_malloc (size); }
void* calloc (std::size_t count, std::size_t size) { noteAllocation (count * size); return __libc_calloc (count, size); }
void free (void* pointer) { noteRelease (pointer); __libc_free (pointer); }
void* memalign (std::size_t alignment, std::size_t size) { noteAllocation (size); return __libc_memalign (alignment, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size) { noteAllocation (size); return __libc_memalign (alignment, size); }
void* valloc (std::size_t size) { noteAllocation (size); return __libc_valloc (size); }
void* pvalloc (std::size_t size) { noteAllocation (size); return __libc_pvalloc (size); }

// Counted as one release and one allocation even when the block grows in place; with a null
// pointer only the allocation counts.
void* realloc (void* pointer, std::size_t size)
{
    noteRelease (pointer);
    noteAllocation (size);
    return __libc_realloc (pointer, size);
}

// On failure returns ENOMEM and leaves *result untouched.
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation (size);
    void* pointer = __libc_memalign (alignment, size);

    if (pointer == nullptr)
        return ENOMEM;

    *result = pointer;
    return 0;
}
}

// The throwing forms throw std::bad_alloc on a null result; the nothrow forms below return null
// instead.
void* operator new (std::size_t size)
{
    if (auto* pointer = allocate (size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (auto* pointer = allocate (size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* pointer = allocateAligned (size, alignment))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* pointer = allocateAligned (size, alignment))
        return pointer;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }

// Every form of delete goes to release, ignoring the size and alignment arguments.
void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }
