/*
 * Explains why a file cannot be read. It checks the file's kind with stat before trying to open
 * it, and closes it at once if the open succeeds.
 */
#include "ReadableFile.h"

#include "RenderError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

juce::String readableFileProblem (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info {};

    if (::stat (path, &info) != 0)
        return errno == ENOENT ? juce::String ("no such file") : systemReason (errno);

    if (S_ISDIR (info.st_mode))
        return "it is a directory";

    // This is checked before opening, since opening a FIFO for reading waits for a writer.
    if (! S_ISREG (info.st_mode))
    {
        const auto kind = S_ISCHR (info.st_mode)    ? "a character device"
                          : S_ISBLK (info.st_mode)  ? "a block device"
                          : S_ISFIFO (info.st_mode) ? "a FIFO"
                          : S_ISSOCK (info.st_mode) ? "a socket"
                                                    : "a special file";
        return juce::String ("it is ") + kind + ", not a regular file";
    }

    const auto descriptor = ::open (path, O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        return systemReason (errno);

    ::close (descriptor);
    return {};
}
