/*
 * Writes an output out of sight and moves it onto its target only when asked. The constructor
 * opens a nameless file in the nearest existing folder, or a hidden named one where the file
 * system cannot make nameless files. The Stream writes straight to that descriptor and records the
 * first error in writeError, which throwIfWriteFailed() and finish() turn into RenderError.
 * putInPlace() then makes missing folders, gives each file a hidden name and swaps it onto its
 * target. If any step fails, it puts back what it had moved. The destructor removes a hidden name
 * that is still left.
 */
#include "PendingFile.h"

#include "RenderError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Short, whatever the target's name, so that a name that fits its folder never grows too long.
juce::File hiddenNameIn (const juce::File& folder)
{
    // nextInt64 gives at most 16 hex digits, so the name stays a fixed, short length.
    return folder.getChildFile (".spindrel-render-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

const char* raw (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}
} // namespace

class PendingFile::Stream : public juce::OutputStream
{
public:
    explicit Stream (PendingFile& fileIn) : file (fileIn) {}

    void flush() override {}

    juce::int64 getPosition() override { return position; }

    // The descriptor is moved first, and the stream's own position is updated only once the seek
    // has succeeded.
    bool setPosition (juce::int64 newPosition) override
    {
        if (::lseek (file.descriptor, (off_t) newPosition, SEEK_SET) < 0)
            return failed();

        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t size) override
    {
        // write() may take only part of the buffer, so the loop keeps going until every byte is
        // written. A call interrupted by a signal is retried, and a zero-byte write counts as a
        // failure.
        for (auto* bytes = static_cast<const char*> (data); size > 0;)
        {
            const auto written = ::write (file.descriptor, bytes, size);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return failed();

            bytes += written;
            size -= (size_t) written;
            position += written;
        }

        return true;
    }

private:
    // Only the first error is kept. EIO stands in when errno was left at 0.
    bool failed()
    {
        if (file.writeError == 0)
            file.writeError = errno != 0 ? errno : EIO;

        return false;
    }

    PendingFile& file;
    juce::int64 position = 0;
};

juce::File PendingFile::nearestExisting (juce::File path)
{
    // The loop stops at the root, whose parent is itself, so it ends even when nothing on the path
    // exists.
    while (! path.exists() && path.getParentDirectory() != path)
        path = path.getParentDirectory();

    return path;
}

PendingFile::PendingFile (const juce::File& targetIn)
    : target (targetIn), folder (nearestExisting (targetIn.getParentDirectory()))
{
    const auto cannotWrite = "cannot write " + target.getFullPathName() + ": ";

    if (! folder.isDirectory())
        throw RenderError (cannotWrite + folder.getFullPathName() + " is a file, not a folder");

    // The file is created nameless in the folder it will finally live in, so the later rename
    // stays on one file system.
    descriptor = ::open (raw (folder), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);

    // File systems without nameless files refuse them in one of these ways.
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
    {
        do
        {
            // The guard is emplaced before the name can exist, and it is reset if the open fails.
            const auto candidate = hiddenNameIn (folder);
            nameGuard.emplace (candidate);
            // O_EXCL makes an existing name fail with EEXIST, and the loop then tries another
            // random name.
            descriptor = ::open (raw (candidate), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);

            if (descriptor >= 0)
                name = candidate;
            else
                nameGuard.reset();
        } while (descriptor < 0 && errno == EEXIST);
    }

    if (descriptor < 0)
        throw RenderError (cannotWrite + "no file can be created in " + folder.getFullPathName() + " (" + systemReason (errno) + ")");
}

PendingFile::~PendingFile()
{
    // A hidden name still held here is a file that never reached its target, or an old file that
    // was swapped out, so it is removed.
    if (name)
        ::unlink (raw (*name));

    if (descriptor >= 0)
        ::close (descriptor);
}

std::unique_ptr<juce::OutputStream> PendingFile::createStream()
{
    ::lseek (descriptor, 0, SEEK_SET);
    return std::make_unique<Stream> (*this);
}

void PendingFile::throwIfWriteFailed() const
{
    if (writeError != 0)
        throw RenderError ("cannot write " + target.getFullPathName() + ": " + systemReason (writeError));
}

void PendingFile::finish()
{
    // fsync is skipped after an earlier error, so the first error is the one reported.
    if (writeError == 0 && ::fsync (descriptor) != 0)
        writeError = errno;

    throwIfWriteFailed();
}

// A nameless file is linked into its folder through /proc, which needs no privilege, or else
// directly, which does.
void PendingFile::giveName()
{
    // A file made under a hidden name in the constructor already has one.
    if (name)
        return;

    const auto procPath = "/proc/self/fd/" + juce::String (descriptor);

    for (;;)
    {
        const auto candidate = hiddenNameIn (folder);
        nameGuard.emplace (candidate);

        // The second way is tried only when the first failed for a reason other than a name clash.
        // A clash on either way loops round to a new random name.
        if (::linkat (AT_FDCWD, procPath.toRawUTF8(), AT_FDCWD, raw (candidate), AT_SYMLINK_FOLLOW) == 0
            || (errno != EEXIST && ::linkat (descriptor, "", AT_FDCWD, raw (candidate), AT_EMPTY_PATH) == 0))
        {
            name = candidate;
            return;
        }

        const auto error = errno;
        nameGuard.reset();

        if (error != EEXIST)
            throw RenderError ("cannot write " + target.getFullPathName() + ": " + systemReason (error));
    }
}

void PendingFile::putInPlace (const std::vector<PendingFile*>& files)
{
    // Kept for the whole function, so that folders and names made here are kept or removed below
    // before anything else happens.
    const RemovedIfInterrupted::Deferred deferred;

    struct Moved
    {
        PendingFile* file;
        bool replaced;   // the old file now has the pending file's name
        bool reversible; // false where the file system could only overwrite the old file
    };

    std::vector<Moved> moved;
    std::vector<juce::File> madeFolders; // no signal is handled before they are kept or removed

    const auto putBack = [&] (const juce::String& problem)
    {
        juce::StringArray written, notWritten;

        for (auto m = moved.rbegin(); m != moved.rend(); ++m)
        {
            const auto& t = m->file->target;
            // An exchanged file is swapped back, so the old file regains its target name. A new
            // file is unlinked. A plain rename that overwrote cannot be undone, so its target is
            // reported as written.
            const bool undone = m->reversible
                                && (m->replaced ? ::renameat2 (AT_FDCWD, raw (*m->file->name), AT_FDCWD, raw (t), RENAME_EXCHANGE) == 0
                                                : ::unlink (raw (t)) == 0);
            (undone ? notWritten : written).add (t.getFullPathName());
        }

        for (auto* file : files)
            if (std::none_of (moved.begin(), moved.end(), [file] (const Moved& m) { return m.file == file; }))
                notWritten.add (file->target.getFullPathName());

        // Folders are made from the top down, so going in reverse removes the deepest first, while
        // each is still empty.
        for (auto f = madeFolders.rbegin(); f != madeFolders.rend(); ++f)
            ::rmdir (raw (*f));

        return RenderError (problem + "; "
                            + (written.isEmpty() ? juce::String ("no file was changed")
                                                 : "wrote " + written.joinIntoString (", ") + " but not "
                                                       + notWritten.joinIntoString (", ")));
    };

    for (auto* file : files)
    {
        juce::Array<juce::File> missing;

        // Inserting at the front lists the outermost missing folder first. For example, with only
        // /a existing, /a/b/c/out.wav gives /a/b and then /a/b/c.
        for (auto f = file->target.getParentDirectory(); ! f.exists(); f = f.getParentDirectory())
            missing.insert (0, f);

        for (const auto& f : missing)
        {
            if (::mkdir (raw (f), 0777) != 0)
                throw putBack ("cannot create the folder " + f.getFullPathName() + ": " + systemReason (errno));

            madeFolders.push_back (f);
        }

        // A replaced file keeps its owner (where that may be set) and its permissions.
        struct stat old {};

        // fchown may fail without privilege, so its result is ignored. Masking with 07777 copies
        // the permission, setuid, setgid and sticky bits.
        if (::stat (raw (file->target), &old) == 0 && S_ISREG (old.st_mode))
        {
            juce::ignoreUnused (::fchown (file->descriptor, old.st_uid, old.st_gid));
            ::fchmod (file->descriptor, old.st_mode & 07777);
        }

        try
        {
            file->giveName();
        }
        catch (const RenderError& error)
        {
            throw putBack (juce::String::fromUTF8 (error.what()));
        }
    }

    for (auto* file : files)
    {
        const auto from = raw (*file->name);
        const auto to = raw (file->target);

        // With an exchange, the old file takes the hidden name and can be swapped back. ENOENT
        // means there is no target yet, so the file is moved without replacing. EINVAL means the
        // flags are not supported, so a plain rename overwrites the target.
        if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0)
            moved.push_back ({ file, true, true });
        else if (errno == ENOENT && ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            moved.push_back ({ file, false, true });
        else if (errno == EINVAL && ::rename (from, to) == 0)
            moved.push_back ({ file, false, false });
        else
            throw putBack ("cannot move " + file->target.getFullPathName() + " into place: " + systemReason (errno));

        // Once the file is moved rather than exchanged, its hidden name no longer exists, so it is
        // not unlinked later.
        if (! moved.back().replaced)
            file->name.reset();
    }

    // Done: the old files go, and what was made stays.
    for (auto* file : files)
    {
        // What is left under a hidden name is now an old, replaced file.
        if (file->name)
            ::unlink (raw (*file->name));

        file->name.reset();
        file->nameGuard.reset();
    }
}
