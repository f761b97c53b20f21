#pragma once

#include "core/models.hpp"

namespace skarvelin {

// A private temporary directory, readable by the current user only. The real
// implementation is TempWorkspace.
class Workspace {
public:
    virtual ~Workspace() = default;
    // Empty when the workspace is made.
    virtual const Path& dir() const = 0;
    // Removes the directory and everything in it; safe to call more than once.
    virtual void cleanup() = 0;
};

}  // namespace skarvelin
