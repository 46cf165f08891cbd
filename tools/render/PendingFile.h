#pragma once

#include "RemovedIfInterrupted.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// An output written out of sight and moved into place only once it is complete, so that a failed
// or interrupted render harms no file and leaves none behind. Where the file system allows
// (O_TMPFILE) the file has no name at all until it is put in place, so not even SIGKILL leaves
// it; elsewhere it has a short hidden name that a signal's handler removes. It lives in the
// nearest existing folder on the target's path: folders still missing are made when it is put
// in place.
class PendingFile
{
public:
    // Throws RenderError, naming the target and giving the system's reason, when no file can be
    // made there.
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    PendingFile (const PendingFile&) = delete;
    PendingFile& operator= (const PendingFile&) = delete;

    const juce::File& getTarget() const { return target; }

    // A stream that writes into the file from its start, unbuffered, so that every failure shows
    // where it happens; a writer may own it (the file stays open until this object goes).
    std::unique_ptr<juce::OutputStream> createStream();

    // Throws RenderError ("cannot write <target>: <the system's reason>") if a write has failed.
    void throwIfWriteFailed() const;

    // Makes sure that all that was written is on the disk; throws RenderError as above otherwise.
    void finish();

    // Moves finished files into place as one step: each replaces the file of its name (keeping
    // that file's permissions) or is new, its missing folders made. When the system refuses one,
    // those already moved are put back, so that no file is replaced; the RenderError then says
    // which file could not be moved and why (and, should putting one back fail, what was written).
    // Signals wait until this is over.
    static void putInPlace (const std::vector<PendingFile*>& files);

    // The path itself if it exists, else its nearest ancestor that does.
    static juce::File nearestExisting (juce::File path);

private:
    class Stream;

    void giveName();

    juce::File target;
    juce::File folder; // where the file lives until it is put in place
    int descriptor = -1;
    int writeError = 0;

    // The file's name while it has one.
    std::optional<juce::File> name;
    std::optional<RemovedIfInterrupted> nameGuard;
};
