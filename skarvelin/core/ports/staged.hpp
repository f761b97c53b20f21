#pragma once

#include "core/models.hpp"

namespace skarvelin {

// A working copy that becomes the destination only on commit. Destroying it
// without a commit discards the copy. The real implementation is StagedFile.
class Staged {
public:
    virtual ~Staged() = default;
    // The working copy: a full copy of the source the caller may change in place.
    virtual const Path& path() const = 0;
    // Puts the copy's content at the destination in one step and returns it.
    // Throws FileAccessError (copy missing or empty, nothing written) or
    // FileAccessError / DestinationLockedError (replacement failed); the copy
    // is discarded in every failure.
    virtual Path commit() = 0;
    // Removes the working copy; nothing appears at the destination.
    virtual void discard() = 0;
};

}  // namespace skarvelin
