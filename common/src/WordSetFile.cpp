/*
 * Reads and writes word sets. A word set is a text label file, listing each word's number, label,
 * frame count and first frame, plus a binary feature file of little-endian 32-bit floats, with
 * each word's frames laid end to end. A whole set is written through the file-set journal as one
 * save, feature file before label file. readWordSet first lets that journal complete or refuse a
 * save cut off earlier. A single recorded token is instead written with two plain whole-file
 * writes that share one random stamp: an item after the label words, and a trailer after the
 * features. This lets a reader refuse a label file and a feature file that come from two different
 * recordings.
 */
#include "common/WordSetFile.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <random>

#include "common/FileNames.h"
#include "common/FileSetJournal.h"
#include "common/NumberText.h"

namespace talvor {

namespace {

// The conversions below copy float bits straight into 32-bit words, which gives the file format
// only when float is a 4-byte IEEE type.
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "feature files hold IEEE floats");

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Commas separate items just as white space does, so "3,5" and "3 5" read alike.
bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

// Free-format items of a label file.
class ItemReader {
public:
    explicit ItemReader(std::string_view text) : m_text(text) {}

    // The next item; false at the end of the text.
    bool next(std::string_view* item)
    {
        // Skips a whole run of separators, so ",," never yields an empty item. m_pos carries over
        // between calls.
        while (m_pos < m_text.size() && isSeparator(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= m_text.size())
            return false;
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !isSeparator(m_text[m_pos]))
            ++m_pos;
        *item = m_text.substr(start, m_pos - start);
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// On big-endian hosts it reverses the four bytes. The same swap works in both directions, so
// parseFeatureFile also uses it for reading.
std::uint32_t toLittleEndian(std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        return v;
    else
        return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

// The token's stamp: the label file's item before it, and the feature file's
// trailer ("TKST", the stamp in 64 bits, the values before it in 32 bits, and
// the trailer's own length in one byte).  The trailer's odd length keeps it
// apart from feature values: a file of whole 4-byte values is never one
// byte longer than a multiple of 4.
constexpr std::string_view kStampItem = "stamp";
constexpr std::string_view kTrailerMagic = "TKST";
// Offsets from the trailer's start: magic at 0..3, stamp at 4..11, value count at 12..15 and the
// length byte at 16, so 4 + 8 + 4 + 1 = 17.
constexpr std::size_t kTrailerBytes = 17;
static_assert(kTrailerBytes % 4 != 0, "a token trailer must not look like whole feature values");

// Accepts decimal digits only, with no sign, up to 20 of them (the length of UINT64_MAX). The
// check inside the loop refuses any value that would wrap, for example 18446744073709551616.
bool parseStamp(std::string_view item, std::uint64_t* stamp)
{
    if (item.empty() || item.size() > 20)
        return false;
    std::uint64_t v = 0;
    for (char c : item) {
        if (c < '0' || c > '9')
            return false;
        const std::uint64_t d = std::uint64_t(c - '0');
        if (v > (UINT64_MAX - d) / 10)
            return false;
        v = v * 10 + d;
    }
    *stamp = v;
    return true;
}

// Appends the low n bytes of v, lowest first; n is 8, 4 or 1 here.
void appendLittleEndian(std::string* bytes, std::uint64_t v, int n)
{
    for (int k = 0; k < n; ++k)
        bytes->push_back(char((v >> (8 * k)) & 0xFFu));
}

// Reads n bytes starting at `at`, lowest first; callers keep at + n within bytes.
std::uint64_t readLittleEndian(std::string_view bytes, std::size_t at, int n)
{
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k)
        v |= std::uint64_t(static_cast<unsigned char>(bytes[at + std::size_t(k)])) << (8 * k);
    return v;
}

// The stamp of a feature file that ends in a token trailer.
bool trailerStamp(std::string_view bytes, std::uint64_t* stamp)
{
    if (bytes.size() < kTrailerBytes)
        return false;
    const std::size_t at = bytes.size() - kTrailerBytes;
    // All three must agree: the magic, a value count that times 4 equals the bytes before the
    // trailer, and a length byte of 17. For example, with 10 values the trailer starts at 40, its
    // count is 10, and the file is 57 bytes long.
    if (bytes.substr(at, 4) != kTrailerMagic || readLittleEndian(bytes, at + 12, 4) * 4 != at ||
        readLittleEndian(bytes, at + 16, 1) != kTrailerBytes)
        return false;
    *stamp = readLittleEndian(bytes, at + 4, 8);
    return true;
}

// A whole file of a word set; false with the reason ("cannot read ...", or
// the reader's own for a file over the limit).
bool readSetFile(std::string_view path, std::size_t limit, std::string* bytes, std::string* error)
{
    std::string why;
    if (readFileWhole(path, bytes, limit, &why))
        return true;
    // readFileWhole's own reason is kept only for an oversized file (its text holds "larger
    // than"); every other failure becomes "cannot read PATH".
    setError(error, why.find("larger than") != std::string::npos ? why : "cannot read " + normalizeSeparators(path));
    return false;
}

// The values of a feature file's bytes; false when they do not fit in memory.
bool featureValues(std::string_view bytes, std::string_view path, std::vector<float>* values, std::string* error)
{
    // parseFeatureFile allocates one float per four bytes, so a large file can throw. The
    // exception becomes an error message and a false return.
    try {
        *values = parseFeatureFile(bytes);
    } catch (const std::bad_alloc&) {
        setError(error, "not enough memory to read " + normalizeSeparators(path));
        return false;
    }
    return true;
}

// Lowers ASCII letters only, so file names compare without regard to case.
std::string lowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The folder and the name of a path as it is on disk.
void splitPath(const std::string& path, std::string* folder, std::string* name)
{
    // A bare name gets the folder "." and a name directly under the root gets "/".
    const std::size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The two files of a word set as one set of their folder (FileSetJournal.h),
// named as they are on disk; false when they lie in two folders.
bool wordSetPlace(std::string_view labelPath, std::string_view featurePath, FileSetPlace* place,
                  std::string* labelName, std::string* featureName)
{
    std::string labelFolder, featureFolder;
    // Both paths pass through resolveFileName, so folders and names are compared and stored as
    // they are on disk.
    splitPath(resolveFileName(labelPath), &labelFolder, labelName);
    splitPath(resolveFileName(featurePath), &featureFolder, featureName);
    // A set needs two distinct members in one folder. Two folders, an empty name, or two names
    // equal apart from case are refused.
    if (labelFolder != featureFolder || labelName->empty() || featureName->empty() ||
        lowerCase(*labelName) == lowerCase(*featureName))
        return false;
    std::string journalFolder, journal;
    // The journal is named after the label file, for example .us1.LB.unfinished beside us1.LB. It
    // passes through resolveFileName just like the two files.
    splitPath(resolveFileName(joinPath(labelFolder, "." + *labelName + ".unfinished")), &journalFolder, &journal);
    place->folder = labelFolder;
    place->journal = journal;
    place->what = "the word set " + *labelName + " / " + *featureName;
    place->programs = "the workbench or the HMM trainer or recogniser";
    // The predicate captures lowered copies of both names, so it does not depend on the caller's
    // strings and matches either file in any case.
    place->belongs = [label = lowerCase(*labelName), feature = lowerCase(*featureName)](std::string_view name) {
        const std::string n = lowerCase(name);
        return n == label || n == feature;
    };
    return true;
}

// A new stamp for every token, also across processes and runs.
std::uint64_t newStamp()
{
    // All calls share one generator, and the mutex serialises them. The seed mixes random_device,
    // the process id shifted into the high half, and the steady clock.
    static std::mutex mutex;
    static std::mt19937_64 rng{std::random_device{}() ^ (std::uint64_t(::getpid()) << 32) ^
                               std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::lock_guard lock(mutex);
    return rng();
}

}  // namespace

bool labelFileFits(std::span<const WordSetEntry> words, std::string* error)
{
    // offset is the first frame of word k. It is held in 64 bits so it can pass the int32 maximum
    // without wrapping and be caught below. Frame counts 3 and 2 give offsets 0 and 3.
    std::int64_t offset = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (words[k].frames < 0) {
            setError(error, "word " + std::to_string(k + 1) + ": negative frame count " +
                                std::to_string(words[k].frames));
            return false;
        }
        // The reader takes every number of a line as a 32-bit whole number.
        if (offset > std::numeric_limits<std::int32_t>::max()) {
            setError(error, "word " + std::to_string(k + 1) + " would start at frame " + std::to_string(offset) +
                                ", beyond the " + std::to_string(std::numeric_limits<std::int32_t>::max()) +
                                " a label file can hold");
            return false;
        }
        offset += words[k].frames;
    }
    // The word count on the first line is read back as an int32 as well.
    if (words.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        setError(error, "too many words for a label file");
        return false;
    }
    return true;
}

std::string labelFileText(std::span<const WordSetEntry> words, LabelFileSpacing spacing)
{
    // spacing sets only what goes between a line's four numbers: a space for WordSet, nothing for
    // Token.
    const char* between = spacing == LabelFileSpacing::WordSet ? " " : "";
    // The first line is the word count. Each word then gets a line of number, label, frame count
    // and starting offset, each ending in CRLF.
    std::string text = printNumber(std::int64_t(words.size())) + "\r\n";
    std::int64_t offset = 0;
    for (const WordSetEntry& w : words) {
        text += printNumber(std::int64_t(w.number));
        text += between;
        text += printNumber(std::int64_t(w.label));
        text += between;
        text += printNumber(std::int64_t(w.frames));
        text += between;
        text += printNumber(offset);
        text += "\r\n";
        offset += w.frames;
    }
    return text;
}

// A negative wordsWanted reads every word; otherwise at most that many are read. The stamp is
// looked for only when every word was read.
bool parseLabelFile(std::string_view text, LabelFileContents* out, std::string* error, std::int32_t wordsWanted)
{
    ItemReader items(text);
    std::string_view item;
    LabelFileContents result;
    if (!items.next(&item)) {
        setError(error, "the label file holds no word count");
        return false;
    }
    if (!parseInt32(item, &result.count) || result.count < 0) {
        setError(error, "the word count \"" + std::string(item) + "\" is not a number of words");
        return false;
    }
    // For example, a count of 5 with wordsWanted 1 reads one word; with wordsWanted -1 it reads
    // all five.
    const std::int32_t wanted = wordsWanted < 0 ? result.count : std::min(wordsWanted, result.count);
    static const char* const kFieldNames[4] = {"number", "label", "frame count", "offset"};
    for (std::int32_t k = 1; k <= wanted; ++k) {
        std::int32_t fields[4];
        // Each word takes the next four items, wherever the line breaks fall, since ItemReader
        // treats CR and LF like spaces.
        for (int f = 0; f < 4; ++f) {
            if (!items.next(&item)) {
                setError(error, "the label file ends in word " + std::to_string(k) + " of "
                                    + std::to_string(result.count));
                return false;
            }
            if (!parseInt32(item, &fields[f])) {
                setError(error, "word " + std::to_string(k) + ": the " + kFieldNames[f] + " \""
                                    + std::string(item) + "\" is not a whole number");
                return false;
            }
        }
        // Only the frame count is checked for sign. Number, label and offset are kept as read.
        if (fields[2] < 0) {
            setError(error, "word " + std::to_string(k) + ": negative frame count " + std::to_string(fields[2]));
            return false;
        }
        result.words.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    // The token's stamp follows its words.
    if (wanted == result.count && items.next(&item) && item == kStampItem) {
        if (!items.next(&item) || !parseStamp(item, &result.stamp)) {
            setError(error, "the stamp \"" + std::string(item) + "\" is not a number");
            return false;
        }
        result.stamped = true;
    }
    *out = std::move(result);
    return true;
}

bool writeLabelFile(std::string_view path, std::span<const WordSetEntry> words, LabelFileSpacing spacing,
                    std::string* error)
{
    // The check runs before anything is written, so a list that could not be read back is never
    // put on disk.
    if (!labelFileFits(words, error))
        return false;
    // A plain whole-file write of the label file alone, without the file-set journal.
    return writeFileWhole(path, labelFileText(words, spacing), error);
}

bool readLabelFile(std::string_view path, LabelFileContents* out, std::string* error, std::int32_t wordsWanted)
{
    std::string text, why;
    if (!readSetFile(path, kLabelFileLimit, &text, error))
        return false;
    // Parse errors get the path in front; readSetFile's errors already name the path or the size
    // limit.
    if (!parseLabelFile(text, out, &why, wordsWanted)) {
        setError(error, normalizeSeparators(path) + ": " + why);
        return false;
    }
    return true;
}

std::string featureFileBytes(std::span<const float> values)
{
    // Four bytes per value: 10 values give 40 bytes.
    std::string bytes(values.size() * 4, '\0');
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::uint32_t v = toLittleEndian(std::bit_cast<std::uint32_t>(values[k]));
        std::memcpy(bytes.data() + 4 * k, &v, 4);
    }
    return bytes;
}

std::vector<float> parseFeatureFile(std::string_view bytes)
{
    // The count rounds down, so 1 to 3 bytes beyond a multiple of four are ignored.
    std::vector<float> values(bytes.size() / 4);
    for (std::size_t k = 0; k < values.size(); ++k) {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + 4 * k, 4);
        values[k] = std::bit_cast<float>(toLittleEndian(v));
    }
    return values;
}

std::vector<float> selectedFeatureValues(std::span<const float> frames, const FeatureSelection& features)
{
    // A trailing part of a frame is dropped. Each value whose index j is selected is kept in
    // order, so every output frame holds selectedFeatureCount values.
    const std::size_t count = frames.size() / kFeaturesPerFrame;
    std::vector<float> out;
    out.reserve(count * std::size_t(selectedFeatureCount(features)));
    for (std::size_t f = 0; f < count; ++f)
        for (std::size_t j = 0; j < std::size_t(kFeaturesPerFrame); ++j)
            if (features[j])
                out.push_back(frames[f * kFeaturesPerFrame + j]);
    return out;
}

bool writeFeatureFile(std::string_view path, std::span<const float> values, std::string* error)
{
    // A plain whole-file write of the feature file alone, without the file-set journal.
    return writeFileWhole(path, featureFileBytes(values), error);
}

bool readFeatureFile(std::string_view path, std::vector<float>* values, std::string* error)
{
    std::string bytes;
    // Values are parsed only when the whole read succeeded.
    return readSetFile(path, kReadFileWholeLimit, &bytes, error) && featureValues(bytes, path, values, error);
}

bool readWordSet(std::string_view labelPath, std::string_view featurePath, std::int32_t featuresPerFrame,
                 WordSet* out, std::string* error, std::int32_t wordsWanted)
{
    if (featuresPerFrame < 0) {
        setError(error, "negative number of features per frame");
        return false;
    }
    // A save of the pair cut off by a kill is completed first (or, when this
    // process cannot complete it, the pair is refused); writers wait meanwhile.
    FileSetPlace place;
    std::string labelName, featureName;
    std::optional<FileSetReading> reading;
    // When the two paths are not one set in one folder, no journal is consulted and both files are
    // read as they stand.
    if (wordSetPlace(labelPath, featurePath, &place, &labelName, &featureName)) {
        // The reading is kept in the optional until the function returns, so it covers both file
        // reads below.
        reading.emplace(place);
        if (!reading->ok()) {
            setError(error, reading->error());
            return false;
        }
    }
    LabelFileContents labels;
    if (!readLabelFile(labelPath, &labels, error, wordsWanted))
        return false;
    std::string bytes;
    if (!readSetFile(featurePath, kReadFileWholeLimit, &bytes, error))
        return false;
    // The two files of a stamped token must carry one stamp.
    std::uint64_t featureStamp = 0;
    // A file counts as stamped only when its last 17 bytes form a valid trailer.
    const bool featureStamped = trailerStamp(bytes, &featureStamp);
    // Two unstamped files pass with both stamps at 0. One stamped and one not, or two different
    // stamps, refuse the pair.
    if (labels.stamped != featureStamped || featureStamp != labels.stamp) {
        setError(error, normalizeSeparators(featurePath) + " and " + normalizeSeparators(labelPath) +
                            " are of two different recordings (their stamps differ): the token is refused; "
                            "record the word again");
        return false;
    }
    if (featureStamped)
        bytes.resize(bytes.size() - kTrailerBytes);
    std::vector<float> values;
    if (!featureValues(bytes, featurePath, &values, error))
        return false;
    WordSet set;
    set.count = labels.count;
    std::int64_t next = 0;
    for (std::size_t k = 0; k < labels.words.size(); ++k) {
        // need is word k's share of values, for example 2 features × 3 frames = 6. It is 64-bit so
        // the product cannot overflow.
        const std::int64_t need = std::int64_t(featuresPerFrame) * labels.words[k].frames;
        if (next + need > std::int64_t(values.size())) {
            setError(error, normalizeSeparators(featurePath) + " ends in word " + std::to_string(k + 1) + ": "
                                + std::to_string(values.size() * 4) + " bytes, the label file announces "
                                + std::to_string((next + need) * 4));
            return false;
        }
        // Each word's first value comes from the running total of frame counts; the offset column
        // of the label file is not used here.
        set.firstValue.push_back(next);
        next += need;
    }
    // The writer makes a word set's feature file exactly as long as the label
    // file's words need.  When the whole set is read, a longer feature file
    // belongs to another save (a crash between the two writes) or to another
    // feature selection: refused rather than read as wrong features.  (The
    // recorded token, read by its first word alone, may run longer.)
    if (wordsWanted < 0 && next != std::int64_t(values.size())) {
        setError(error, normalizeSeparators(featurePath) + " does not belong to " + normalizeSeparators(labelPath) +
                            ": it holds " + std::to_string(4 * std::int64_t(values.size())) +
                            " bytes, the label file's words take " + std::to_string(4 * next) +
                            "; make the word set again (the wizard makes its working copies when a mode starts)");
        return false;
    }
    // When only some words were read, values past the last of them are dropped.
    values.resize(std::size_t(next));
    set.values = std::move(values);
    set.words = std::move(labels.words);
    *out = std::move(set);
    return true;
}

bool writeTokenWordSet(std::string_view labelPath, std::string_view featurePath, const WordSetEntry& word,
                       std::int32_t featuresPerFrame, std::span<const float> values, std::string* error)
{
    // A one-word span over the caller's entry, so the same checks and text builder serve a token.
    const std::span<const WordSetEntry> words(&word, 1);
    if (!labelFileFits(words, error))
        return false;
    // The 4-byte count field of the trailer caps the number of values at UINT32_MAX.
    if (featuresPerFrame < 0 || std::int64_t(featuresPerFrame) * word.frames != std::int64_t(values.size()) ||
        values.size() > UINT32_MAX) {
        setError(error, std::to_string(values.size()) + " feature values do not make " + std::to_string(word.frames)
                            + " frames of " + std::to_string(featuresPerFrame) + " features");
        return false;
    }
    // Each call draws a fresh stamp, which goes into both files.
    const std::uint64_t stamp = newStamp();
    std::string bytes = featureFileBytes(values);
    bytes += kTrailerMagic;
    appendLittleEndian(&bytes, stamp, 8);
    // The trailer stores a count of values, not of bytes; trailerStamp multiplies it by 4.
    appendLittleEndian(&bytes, values.size(), 4);
    appendLittleEndian(&bytes, kTrailerBytes, 1);
    // The label text ends with "stamp N", which parseLabelFile reads after the words.
    const std::string label = labelFileText(words, LabelFileSpacing::Token) + std::string(kStampItem) + " " +
                              std::to_string(stamp) + " \r\n";
    // The feature file is written first, and the label file only if that write succeeds. If the
    // label write then fails, the new feature stamp matches no label file, so readWordSet refuses
    // the pair.
    return writeFileWhole(featurePath, bytes, error, FileFlush::Skip) &&
           writeFileWhole(labelPath, label, error, FileFlush::Skip);
}

bool writeWordSet(std::string_view labelPath, std::string_view featurePath, std::span<const WordSetEntry> words,
                  std::int32_t featuresPerFrame, std::span<const float> values, LabelFileSpacing spacing,
                  std::string* error)
{
    if (!labelFileFits(words, error))
        return false;
    // The total of frame counts is summed in 64 bits, so many large counts cannot overflow.
    std::int64_t frames = 0;
    for (const WordSetEntry& w : words)
        frames += w.frames;
    if (featuresPerFrame < 0 || std::int64_t(featuresPerFrame) * frames != std::int64_t(values.size())) {
        setError(error, std::to_string(values.size()) + " feature values do not make " + std::to_string(frames)
                            + " frames of " + std::to_string(featuresPerFrame) + " features");
        return false;
    }
    // labelFileFits has already run; writeWordSetFiles replaces both files as one journalled save.
    return writeWordSetFiles(labelPath, featurePath, labelFileText(words, spacing), featureFileBytes(values), error);
}

bool writeWordSetFiles(std::string_view labelPath, std::string_view featurePath, std::string_view labelText,
                       std::string_view featureBytes, std::string* error)
{
    FileSetPlace place;
    std::string labelName, featureName;
    // A writer refuses paths that are not one set in one folder, whereas readWordSet then reads
    // them without a journal.
    if (!wordSetPlace(labelPath, featurePath, &place, &labelName, &featureName)) {
        setError(error, normalizeSeparators(labelPath) + " and " + normalizeSeparators(featurePath) +
                            " are not the two files of one word set in one folder");
        return false;
    }
    // The feature file first, then the label file that describes it.
    const FileSetMember files[] = {{featureName, std::string(featureBytes)}, {labelName, std::string(labelText)}};
    // Both files are replaced as one journalled save, so a reader sees either both new files or
    // both old ones.
    return replaceFileSet(place, files, error);
}

}  // namespace talvor
