// Preloaded into a program (LD_PRELOAD), makes every file system refuse nameless files
// (O_TMPFILE) as some do, so that tests can see what the program does then.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>

namespace
{
using Open = int (*) (const char*, int, ...);

int openUnlessNameless (const char* symbol, const char* path, int flags, va_list arguments)
{
    if ((flags & O_TMPFILE) == O_TMPFILE)
    {
        errno = EOPNOTSUPP;
        return -1;
    }

    const auto real = reinterpret_cast<Open> (dlsym (RTLD_NEXT, symbol));
    return (flags & O_CREAT) != 0 ? real (path, flags, va_arg (arguments, int)) : real (path, flags);
}
} // namespace

extern "C" int open (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const auto result = openUnlessNameless ("open", path, flags, arguments);
    va_end (arguments);
    return result;
}
