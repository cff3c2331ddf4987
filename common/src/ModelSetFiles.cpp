/*
 * Describes the model folder as a set for the shared journalled save and read code. Any file
 * ending in .mod, in any letter case, belongs to the set, and the journal is .models.unfinished.
 * Each save and each reading builds this description afresh from the folder.
 */
#include "common/ModelSetFiles.h"

namespace talvor {

namespace {

// Lowers only the last four characters (ASCII only), so one.MOD counts and a name shorter than
// four characters never does.
bool endsWithModNoCase(std::string_view s)
{
    if (s.size() < 4)
        return false;
    std::string tail(s.substr(s.size() - 4));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return tail == ".mod";
}

FileSetPlace modelSetPlace(const std::string& folder)
{
    FileSetPlace place;
    place.folder = folder;
    place.journal = ".models.unfinished";
    place.what = "the model set";
    place.programs = "the trainer or the HMM viewer";
    place.belongs = endsWithModNoCase;
    return place;
}

}  // namespace

void setModelSetRenameHookForTesting(ModelSetRenameHook hook) { setFileSetRenameHookForTesting(std::move(hook)); }

bool replaceModelSet(const std::string& folder, std::span<const ModelFileBytes> files, std::string* error)
{
    return replaceFileSet(modelSetPlace(folder), files, error);
}

ModelSetReading::ModelSetReading(const std::string& folder) : m_reading(modelSetPlace(folder)) {}

}  // namespace talvor
