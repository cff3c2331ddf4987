#pragma once
// The model files (*.mod) of a work folder replaced as one set.
//
// The trainer writes one model per word; a reader takes every model of the
// folder.  A set half old and half new would rank words against models of two
// trainings, so the set changes as a whole (FileSetJournal.h): the new models
// are staged as ".<name>.new", the replaced ones kept as ".<name>.old", and
// the journal ".models.unfinished" (".models.unfinished.rollback" once a
// roll-back has begun) says which way a replacement cut off by a kill goes.
// The next writer or reader completes it that way before it looks at the
// models; one that cannot (it may not write into the folder, or the journal
// is damaged) changes nothing and refuses the set with what to do.  So a
// reader sees the old set or the new one, never a mix.

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "common/FileSetJournal.h"

namespace talvor {

// A model file: its name in the folder (no folder part) and its bytes.
using ModelFileBytes = FileSetMember;

// Replaces (or adds) the named model files of `folder` as one set; files of
// the folder not named stay.  False with a reason when any step fails; then
// the folder's models are as they were (a damaged or unfinished set that
// cannot be completed is refused, and left as it is).
bool replaceModelSet(const std::string& folder, std::span<const ModelFileBytes> files, std::string* error = nullptr);

// Tests: called before the writer's rename k (step 4 of FileSetJournal.h); a
// non-zero errno makes that rename fail.  An empty hook removes it.
using ModelSetRenameHook = FileSetRenameHook;
void setModelSetRenameHookForTesting(ModelSetRenameHook hook);

// Held while a reader reads the models of a folder: completes a replacement a
// killed writer left, then keeps writers out until it goes.  When ok() is
// false the models must not be read: error() says why and what to do.
class ModelSetReading {
public:
    explicit ModelSetReading(const std::string& folder);

    bool ok() const { return m_reading.ok(); }
    const std::string& error() const { return m_reading.error(); }

private:
    FileSetReading m_reading;
};

}  // namespace talvor
