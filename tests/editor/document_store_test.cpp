// The document store: loading and saving LF, CR LF and lone-CR files with or without an end mark,
// lines across chunk boundaries, swap files, the backup file and saves that cannot be written.
#include "test_app.h"

#include "editor/document_store.h"
#include "editor/editor_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using zolva::editor::FileExists;
using zolva::editor::IsFileReadOnly;
using zolva::editor::IsValidDosFileName;
using zolva::editor::MakeBackupFileName;
using zolva::editor::MakeFullPath;
using zolva::editor::MakeTempFileName;
using zolva::editor::TWpFile;

using zolva::editor::kChunkReadBytes;

namespace {

// Reads the document from front to back with a cursor placed before the first line; GetNextLine
// moves it on and gives null after the last. Each line is copied, so the result does not depend on
// chunks staying in memory.
std::vector<std::string> allLines(TWpFile& document)
{
    std::vector<std::string> lines;
    std::int32_t cursor = TWpFile::CursorFromIndex(0, document.GetLineCount());
    while (const std::string* line = document.GetNextLine(cursor)) {
        lines.push_back(*line);
    }
    return lines;
}

// The last line gets a line end too, so the result matches a file that closes with one. Tests of a
// missing last line end spell out their bytes instead.
std::string joined(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n")
{
    std::string text;
    for (const auto& line : lines) {
        text += line + lineEnd;
    }
    return text;
}

// Numbered lines of varied length: about `bytes` bytes in all.
std::vector<std::string> numberedLines(std::size_t bytes, unsigned seed)
{
    // A fixed seed repeats the same lines on each run of a build, so a failure can be reproduced.
    std::minstd_rand random(seed);
    std::vector<std::string> lines;
    std::size_t total = 0;
    while (total < bytes) {
        std::string line = "line " + std::to_string(lines.size()) + " ";
        line.append(random() % 120, static_cast<char>('a' + random() % 26));
        // The 2 stands for CR LF, so bytes is reached for the text as joined writes it by default.
        // With LF or a lone CR the file is one byte shorter per line.
        total += line.size() + 2;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

TEST(DocumentStoreTest, LoadReadsLinesUpToTheEndMark)
{
    EditorTestPlace place;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // An empty file gives one empty line, while two CR LF give two and not three, since a closing
    // line end starts no further line. In the run of LF and CR, the bytes LF, LF, CR, CR, CR LF,
    // LF make six empty lines. The text after the end mark is a separate literal because a b right
    // after \x1A would be read as another hex digit.
    const std::vector<Case> cases = {
        {"empty file", "", {""}},
        {"last line without CR LF", "a\r\nb", {"a", "b"}},
        {"CR LF and end mark", "a\r\nb\r\n\x1A", {"a", "b"}},
        {"text after the end mark",
         "a\r\n\x1A"
         "b\r\nc\r\n",
         {"a"}},
        {"end mark inside the last line", "a\r\nb\x1Ajunk", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"mixed line ends", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"empty LF and CR lines", "\n\n\r\r\r\n\n", {"", "", "", "", "", ""}},
        {"CR before the end mark", "a\r\x1A\n", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = place.file("load.txt");
        writeBytes(path, c.bytes);
        TWpFile document;
        ASSERT_TRUE(document.Load(path, false));
        EXPECT_EQ(allLines(document), c.lines);
        EXPECT_EQ(document.GetName(), path);
    }
}

// The second argument asks for the file to be deleted on close. With no file loaded that request
// is dropped, so closing cannot remove a file that appears under the name later.
TEST(DocumentStoreTest, MissingFileGivesOneEmptyLineAndKeepsNothingToDelete)
{
    EditorTestPlace place;
    TWpFile document;
    ASSERT_TRUE(document.Load(place.file("absent.zex"), true));
    EXPECT_EQ(allLines(document), std::vector<std::string>{""});
    EXPECT_EQ(document.GetByteCount(), 1);  // one LF
    EXPECT_FALSE(document.GetDeleteOnClose());
}

// A folder cannot be read as a file whoever runs the test, while permission bits would not stop
// root. Unlike a missing file, which gives one empty line, a failed read leaves a document without
// lines.
TEST(DocumentStoreTest, UnreadableFileShowsTheBoxAndLeavesNoLine)
{
    EditorTestPlace place;
    const std::string directory = place.file("a-directory");
    std::filesystem::create_directory(directory);
    TWpFile document;
    EXPECT_FALSE(document.Load(directory, false));
    EXPECT_EQ(document.GetLineCount(), 0);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text.toStdString(), "Can't open that file for reading");
    EXPECT_EQ(place.boxes[0].caption.toStdString(), "Error, Error.");
}

// Open and save, untouched and after an edit: an unedited file comes back byte for byte, edited
// lines take the file's line end (its first one when it mixes them), and the end mark and a
// missing last line end stay as they were.
TEST(DocumentStoreTest, SaveKeepsTheFilesLineEndsAndEndMark)
{
    EditorTestPlace place;
    struct Case {
        const char* name;
        std::optional<std::string> loaded;  // none: no file
        std::string untouched;
        std::string edited;  // line 1 replaced by "X", then "c" appended
    };
    // These files fit in one chunk, so a single edit rewrites the whole text with the first line
    // end found: LF, CR LF, CR becomes LF throughout. Where the last line had no end, appending c
    // gives b one and leaves c without. Text after the end mark is dropped even without an edit,
    // but the mark stays. An empty file and a file of one LF both load as one empty line, yet come
    // back as zero bytes and one byte.
    const std::vector<Case> cases = {
        {"LF", "a\nb\n", "a\nb\n", "X\nb\nc\n"},
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n", "X\r\nb\r\nc\r\n"},
        {"lone CR", "a\rb\r", "a\rb\r", "X\rb\rc\r"},
        {"mixed, LF first", "a\nb\r\nd\r", "a\nb\r\nd\r", "X\nb\nd\nc\n"},
        {"mixed, CR LF first", "a\r\nb\nd\r", "a\r\nb\nd\r", "X\r\nb\r\nd\r\nc\r\n"},
        {"CR LF and end mark", "a\r\nb\r\n\x1A", "a\r\nb\r\n\x1A", "X\r\nb\r\nc\r\n\x1A"},
        {"LF and end mark", "a\nb\n\x1A", "a\nb\n\x1A", "X\nb\nc\n\x1A"},
        {"last line without line end", "a\nb", "a\nb", "X\nb\nc"},
        {"last line without line end, end mark", "a\r\nb\x1A", "a\r\nb\x1A", "X\r\nb\r\nc\x1A"},
        {"text after the end mark", "a\nb\x1Ajunk\n", "a\nb\x1A", "X\nb\nc\x1A"},
        {"empty file", "", "", "X\nc\n"},
        {"new file", std::nullopt, "", "X\nc\n"},
        {"one empty line", "\n", "\n", "X\nc\n"},
    };
    for (const auto& c : cases) {
        for (const bool edit : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (edit ? ", edited" : ", untouched"));
            const std::string path = place.file("save.txt");
            const std::string copy = place.file("copy.txt");
            // Both names are cleared because rounds share them. A file left from the round before
            // would be loaded by the new-file case.
            std::filesystem::remove(path);
            std::filesystem::remove(copy);
            if (c.loaded) {
                writeBytes(path, *c.loaded);
            }
            TWpFile document;
            ASSERT_TRUE(document.Load(path, false));
            if (edit) {
                document.ReplaceLine(1, "X");
                document.AppendLine("c");
            }
            ASSERT_TRUE(document.Save(copy)) << document.lastError();
            EXPECT_EQ(readBytes(copy), edit ? c.edited : c.untouched);
            // A save under another name moves the document to that name. The next save, back to
            // the first path, therefore starts from the copy and has to give the same bytes again.
            EXPECT_EQ(document.GetName(), copy);
            // Saved again from the saved file: the same bytes.
            ASSERT_TRUE(document.Save(path)) << document.lastError();
            EXPECT_EQ(readBytes(path), readBytes(copy));
        }
    }
}

// Files of many chunks: an unedited save copies every byte; edits keep every line.
TEST(DocumentStoreTest, LargeFilesKeepTheirLineEnds)
{
    EditorTestPlace place;
    const auto lines = numberedLines(150 * 1024, 9);
    // A lone-CR file whose later lines end in any of the three ways, with many empty lines.
    std::minstd_rand random(11);
    std::string mixed;
    std::vector<std::string> mixedLines;
    const char* const ends[] = {"\r", "\n", "\r\n"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // About half the lines are made empty, because empty lines are where a CR and a following
        // LF can run together.
        const std::string line = random() % 2 == 0 ? std::string() : lines[i];
        mixedLines.push_back(line);
        // The first line end is fixed as CR, since it decides what changed chunks are written
        // with; the later ones are drawn at random.
        std::string end = i == 0 ? "\r" : ends[random() % 3];
        if (line.empty() && mixed.ends_with('\r') && end == "\n") {
            end = "\r\n";  // a lone CR and an LF would read as one CR LF
        }
        mixed += line + end;
    }
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        std::string lineEnd;
    };
    const std::vector<Case> cases = {
        {"LF", joined(lines, "\n"), lines, "\n"},
        {"lone CR", joined(lines, "\r"), lines, "\r"},
        {"mixed", mixed, mixedLines, "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = place.file("big.txt");
        writeBytes(path, c.bytes);
        TWpFile document;
        ASSERT_TRUE(document.Load(path, false));
        // The rest of the test relies on several chunks, so the file must really be cut into many.
        EXPECT_GT(document.chunkCount(), 10);
        EXPECT_EQ(allLines(document), c.lines);
        ASSERT_TRUE(document.Save(place.file("untouched.txt")));
        EXPECT_EQ(readBytes(place.file("untouched.txt")), c.bytes);
        // The first line of every other chunk changed: changed chunks, written with the file's
        // line end, lie between unchanged ones.
        auto expected = c.lines;
        std::vector<std::int32_t> firstLines;
        for (std::int32_t i = 0, n = 1; i < document.chunkCount(); n += document.chunk(i).lineCount, ++i) {
            firstLines.push_back(n);
        }
        for (std::size_t i = 0; i < firstLines.size(); i += 2) {
            document.ReplaceLine(firstLines[i], "changed");
            expected[static_cast<std::size_t>(firstLines[i] - 1)] = "changed";
        }
        ASSERT_TRUE(document.Save(place.file("edited.txt")));
        // For the mixed file the exact bytes depend on where the chunks were cut, since unchanged
        // chunks keep their own line ends and changed ones take CR. Its lines are compared after
        // the reload instead.
        if (c.lines == lines) {
            EXPECT_EQ(readBytes(place.file("edited.txt")), joined(expected, c.lineEnd));
        }
        TWpFile reloaded;
        ASSERT_TRUE(reloaded.Load(place.file("edited.txt"), false));
        EXPECT_EQ(allLines(reloaded), expected);
        // The document that was saved must still give the same lines, now that the new file has
        // become its source.
        EXPECT_EQ(allLines(document), expected);
        // Merging chunks after deletions keeps the lines too.
        for (int i = 0; i < 400; ++i) {
            // Line numbers start at 1, so the draw is shifted by one and the list index is n - 1.
            // The list is far longer than the 400 deletions and does not run empty.
            const std::int32_t n = 1 + static_cast<std::int32_t>(random() % static_cast<unsigned>(expected.size()));
            document.DeleteLine(n);
            expected.erase(expected.begin() + (n - 1));
        }
        ASSERT_TRUE(document.Save(place.file("shrunk.txt")));
        ASSERT_TRUE(reloaded.Load(place.file("shrunk.txt"), false));
        EXPECT_EQ(allLines(reloaded), expected);
    }
}

// A lone-CR file whose first chunk ends on an LF line with an empty LF line next: once the first
// chunk is written with CR, its last CR and that LF must not read back as one CR LF.
TEST(DocumentStoreTest, LoneCrBeforeAnLfAtAChunkCutKeepsBothLines)
{
    EditorTestPlace place;
    std::vector<std::string> lines{"a"};
    std::string bytes = "a\r";
    // Each round adds 71 bytes and starts only if at least 73 are still free. At least two bytes
    // therefore remain, and the y line below has from 1 to 71 characters before its LF fills the
    // chunk read exactly.
    while (bytes.size() + 72 < static_cast<std::size_t>(kChunkReadBytes)) {
        lines.push_back(std::string(70, 'x'));
        bytes += lines.back() + "\r";
    }
    lines.push_back(std::string(static_cast<std::size_t>(kChunkReadBytes) - bytes.size() - 1, 'y'));
    bytes += lines.back() + "\n";  // the first chunk read ends here
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kChunkReadBytes));
    // The empty line comes first, so the second chunk begins with a bare LF. That is the byte
    // which could join a CR written at the end of the first chunk.
    for (const char* line : {"", "b", "c"}) {
        lines.push_back(line);
        bytes += std::string(line) + "\n";
    }
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged after deletions" : "saved after an edit");
        const std::string path = place.file("cut.txt");
        writeBytes(path, bytes);
        TWpFile document;
        ASSERT_TRUE(document.Load(path, false));
        // The case exists only if the cut falls right behind the y line; any other number of
        // chunks would mean the file no longer tests it.
        ASSERT_EQ(document.chunkCount(), 2);
        auto expected = lines;
        // One edit marks the first chunk as changed, so it is written with CR, the file's first
        // line end, in place of the LF after the y line. The second chunk is untouched and would
        // be copied with its LF.
        document.ReplaceLine(1, "A");
        expected[0] = "A";
        if (merge) {
            // Deletes from the first chunk until the store joins the two. The number of deletions
            // is left to the store, and the plain list follows each one.
            while (document.chunkCount() > 1) {
                document.DeleteLine(2);
                expected.erase(expected.begin() + 1);
            }
        }
        // Checked before the save as well, so that a line lost while merging can be told from one
        // lost while writing.
        EXPECT_EQ(allLines(document), expected);
        ASSERT_TRUE(document.Save(place.file("cut-saved.txt")));
        TWpFile reloaded;
        ASSERT_TRUE(reloaded.Load(place.file("cut-saved.txt"), false));
        EXPECT_EQ(allLines(reloaded), expected);
    }
}

TEST(DocumentStoreTest, LargeFileIsCutIntoChunksAtLineEnds)
{
    EditorTestPlace place;
    const auto lines = numberedLines(200 * 1024, 1);
    const std::string path = place.file("large.txt");
    writeBytes(path, joined(lines));
    TWpFile document;
    ASSERT_TRUE(document.Load(path, false));
    EXPECT_EQ(document.GetLineCount(), static_cast<std::int32_t>(lines.size()));
    EXPECT_GT(document.chunkCount(), 20);
    for (std::int32_t i = 0; i < document.chunkCount(); ++i) {
        // The lines here are much shorter than one read, so a chunk can end at a line end within
        // it. Longer lines have a test of their own.
        EXPECT_LE(document.chunk(i).sourceLength, kChunkReadBytes);
    }
    EXPECT_EQ(allLines(document), lines);
    // Walking backwards from the last line meets every line again.
    std::vector<std::string> backwards;
    // Starting from the line count makes GetPrevLine give the last line first; it gives null once
    // the first has been passed.
    std::int32_t cursor = document.GetLineCount();
    while (const std::string* line = document.GetPrevLine(cursor)) {
        backwards.insert(backwards.begin(), *line);
    }
    EXPECT_EQ(backwards, lines);
    // Only the chunks around the current one are held in memory.
    EXPECT_LE(document.chunksInMemory(), 2 * zolva::editor::kChunksKeptEachSide + 2);
    // A line number past the end is taken as the last line.
    ASSERT_NE(document.GoToLine(document.GetLineCount() + 100), nullptr);
    EXPECT_EQ(*document.GoToLine(document.GetLineCount() + 100), lines.back());
}

// Random insertions, deletions and replacements over a document of many chunks, checked
// against a plain list of lines: chunks are cut, merged and swapped out on the way.
TEST(DocumentStoreTest, EditsAcrossChunkBoundariesMatchAPlainList)
{
    EditorTestPlace place;
    auto expected = numberedLines(120 * 1024, 2);
    const std::string path = place.file("edit.txt");
    writeBytes(path, joined(expected));
    TWpFile document;
    ASSERT_TRUE(document.Load(path, false));
    std::minstd_rand random(7);
    // Swap files can come and go while editing, so their presence is noted at each step and not
    // just looked up at the end.
    bool sawSwapFile = false;
    const std::int32_t startChunks = document.chunkCount();
    std::int32_t mostChunks = startChunks;
    std::int32_t fewestChunks = startChunks;
    for (int step = 0; step < 6000; ++step) {
        const auto count = static_cast<std::int32_t>(expected.size());
        // Draws a line from 1 to count. With no lines left n would be 1, which keeps the remainder
        // from dividing by zero.
        const std::int32_t n = count > 0 ? 1 + static_cast<std::int32_t>(random() % count) : 1;
        // Grow in the first third, shrink in the second, mix in the last.
        const unsigned phase = static_cast<unsigned>(step) / 2000;
        // The 6000 steps fall into three phases of 2000. The first draws 0 to 2, which insert or
        // append; the second 3 or 4, which delete; the third 0 to 5, where 5 replaces a line.
        const unsigned op = phase == 0 ? random() % 3 : phase == 1 ? 3 + random() % 2 : random() % 6;
        std::string text = "new " + std::to_string(step) + std::string(random() % 300, 'x');
        switch (op) {
            case 0:
                // The inserting calls answer the number of the new line: n before line n, n + 1
                // after it, and count + 1 at the end.
                EXPECT_EQ(document.InsertLineBefore(n, text), n);
                expected.insert(expected.begin() + (n - 1), text);
                break;
            case 1:
                EXPECT_EQ(document.InsertLineAfter(n, text), n + 1);
                expected.insert(expected.begin() + n, text);
                break;
            case 2:
                EXPECT_EQ(document.AppendLine(text), count + 1);
                expected.push_back(text);
                break;
            case 3:
            case 4:
                // The last line is never deleted, so the list stays in step with a document that
                // has something to edit.
                if (count > 1) {
                    EXPECT_EQ(document.DeleteLine(n), expected[static_cast<std::size_t>(n - 1)]);
                    expected.erase(expected.begin() + (n - 1));
                }
                break;
            default:
                EXPECT_EQ(document.ReplaceLine(n, text), expected[static_cast<std::size_t>(n - 1)]);
                expected[static_cast<std::size_t>(n - 1)] = text;
                break;
        }
        sawSwapFile = sawSwapFile || document.swapFileCount() > 0;
        mostChunks = std::max(mostChunks, document.chunkCount());
        fewestChunks = std::min(fewestChunks, document.chunkCount());
        ASSERT_EQ(document.GetLineCount(), static_cast<std::int32_t>(expected.size())) << "step " << step;
        // The line count is compared at each step, but a full comparison walks the whole document,
        // so it is made every 500 steps. The walk also moves chunks in and out between edits.
        if (step % 500 == 0) {
            ASSERT_EQ(allLines(document), expected) << "step " << step;
        }
    }
    // These three checks prove that the run did what it is for: changed chunks went to swap files,
    // chunks were cut beyond the starting number, and some were merged again. Without them a
    // larger chunk size could turn the test into one on a single chunk.
    EXPECT_TRUE(sawSwapFile);
    EXPECT_GT(mostChunks, startChunks);
    EXPECT_LT(fewestChunks, mostChunks);
    EXPECT_EQ(allLines(document), expected);
    // The byte count includes two bytes for each line end, the last one too, and is kept right
    // through the edits without a save.
    EXPECT_EQ(document.GetByteCount(), static_cast<std::int64_t>(joined(expected).size()));

    const std::string saved = place.file("edited.txt");
    ASSERT_TRUE(document.Save(saved)) << document.lastError();
    EXPECT_EQ(readBytes(saved), joined(expected));
    // After a save the new file holds the whole text, so the swap files are no longer needed.
    // Reading the lines again shows that the chunks now point into that file.
    EXPECT_EQ(document.swapFileCount(), 0);
    // The document goes on from the saved file.
    EXPECT_EQ(allLines(document), expected);
}

TEST(DocumentStoreTest, FirstLineOperations)
{
    EditorTestPlace place;
    TWpFile document;
    // An empty path loads as one empty line, which is the blank found between a and b below.
    ASSERT_TRUE(document.Load({}, false));
    document.AppendLine("b");
    document.InsertFirstLine("a");
    EXPECT_EQ(allLines(document), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(document.RemoveFirstLine(), "a");
    EXPECT_EQ(document.RemoveFirstLine(), "");
    EXPECT_EQ(*document.GetLastLine(), "b");
    // Reset leaves no lines, unlike a load without a file, so GetLastLine has nothing to point to
    // and gives null. The first line appended afterwards is number 1.
    document.Reset();
    EXPECT_EQ(document.GetLineCount(), 0);
    EXPECT_EQ(document.GetLastLine(), nullptr);
    // A reset document takes lines again.
    EXPECT_EQ(document.AppendLine("x"), 1);
    EXPECT_EQ(allLines(document), std::vector<std::string>{"x"});
}

// Lines longer than a chunk read stay whole through load, edits and save.
TEST(DocumentStoreTest, LongLinesAreKeptWhole)
{
    EditorTestPlace place;
    // Three reads and 11 bytes more, so a line's end is found only in the fourth read and the
    // parts must be put together.
    const std::string longLine(3 * kChunkReadBytes + 11, 'L');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // In the third case the c characters fill all but one byte of the first read, so the CR is its
    // last byte and the LF opens the next. They must count as one line end, with no empty line
    // between c and d. In the last case the end mark is met only after several reads and still
    // hides the junk.
    const std::vector<Case> cases = {
        {"only line, no CR LF", longLine, {longLine}},
        {"between short lines", "a\r\n" + longLine + "\r\nb\r\n", {"a", longLine, "b"}},
        {"CR LF across the read size",
         std::string(kChunkReadBytes - 1, 'c') + "\r\nd\r\n",
         {std::string(kChunkReadBytes - 1, 'c'), "d"}},
        {"end mark after it", longLine + "\x1A" + "junk", {longLine}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = place.file("long.txt");
        writeBytes(path, c.bytes);
        TWpFile document;
        ASSERT_TRUE(document.Load(path, false));
        EXPECT_EQ(allLines(document), c.lines);
        // The expected length is worked out from the case's lines, since the last case's file is
        // longer than its one line.
        std::size_t longest = 0;
        for (const auto& line : c.lines) {
            longest = std::max(longest, line.size());
        }
        EXPECT_EQ(document.GetLongestLine(), static_cast<std::int32_t>(longest));
        // Edits around the long line make the store cut and merge chunks.
        for (int i = 0; i < 300; ++i) {
            // Adds 300 lines of 100 characters at the end and then takes the last line away 300
            // times. The document must come back to the loaded lines, whatever cutting and merging
            // happened meanwhile.
            document.AppendLine(std::string(100, 'z'));
        }
        for (int i = 0; i < 300; ++i) {
            document.DeleteLine(document.GetLineCount());
        }
        EXPECT_EQ(allLines(document), c.lines);
        ASSERT_TRUE(document.Save(place.file("long-saved.txt")));
        TWpFile reloaded;
        ASSERT_TRUE(reloaded.Load(place.file("long-saved.txt"), false));
        EXPECT_EQ(allLines(reloaded), c.lines);
    }
}

TEST(DocumentStoreTest, SavingOverTheSourceKeepsTheOldFileAsBackup)
{
    EditorTestPlace place;
    const auto lines = numberedLines(100 * 1024, 3);
    const std::string path = place.file("PROC.ZEX");
    const std::string backup = place.file("PROC.BAK");
    writeBytes(path, joined(lines));
    // A backup already present must not stop the save, and its text must be gone afterwards.
    writeBytes(backup, "an older backup\r\n");
    TWpFile document;
    ASSERT_TRUE(document.Load(path, false));
    // Change one line in the middle; the chunks never read must come from the old file.
    const auto middle = static_cast<std::int32_t>(lines.size() / 2);
    // Only the chunk around this line changes. The target is also the source, so the old file has
    // to stay readable until the unchanged chunks have been copied from it.
    document.ReplaceLine(middle, "changed");
    ASSERT_TRUE(document.Save()) << document.lastError();
    auto expected = lines;
    expected[static_cast<std::size_t>(middle - 1)] = "changed";
    EXPECT_EQ(readBytes(path), joined(expected));
    EXPECT_EQ(readBytes(backup), joined(lines));
    EXPECT_EQ(document.GetSourcePath(), path);
    // A second save replaces the backup by the first save's file.
    document.ReplaceLine(1, "first");
    // The backup now equals the first save, so it goes back one save at a time and not to the file
    // first loaded.
    ASSERT_TRUE(document.Save());
    EXPECT_EQ(readBytes(backup), joined(expected));
    // Nothing else is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted. The exact pair also shows
    // that no temporary file stayed behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PROC.BAK", "PROC.ZEX"}));
}

TEST(DocumentStoreTest, SavingOverAnotherFileBacksThatFileUp)
{
    EditorTestPlace place;
    const auto lines = numberedLines(60 * 1024, 4);
    const std::string source = place.file("mine.zex");
    const std::string other = place.file("other.zex");
    writeBytes(source, joined(lines));
    writeBytes(other, "other text\r\n");
    TWpFile document;
    ASSERT_TRUE(document.Load(source, false));
    ASSERT_TRUE(document.Save(other));
    EXPECT_EQ(readBytes(other), joined(lines));
    // The backup is named after the file written over, not after the document's source: other.zex
    // gives other.BAK. The source keeps its bytes.
    EXPECT_EQ(readBytes(place.file("other.BAK")), "other text\r\n");
    EXPECT_EQ(readBytes(source), joined(lines));
}

// A save that cannot be written leaves the target, its backup and the document as they were.
TEST(DocumentStoreTest, FailedSaveLeavesEverythingAsItWas)
{
    EditorTestPlace place;
    const auto lines = numberedLines(64 * 1024, 5);
    struct Case {
        const char* name;
        // prepare puts the obstacle in place just before the save and undo takes it away right
        // after it, so loading and checking run under normal conditions.
        std::function<void(const std::string& target)> prepare;
        std::function<void()> undo;
    };
    const std::string target = place.file("target.zex");
    const std::string backupName = place.file("target.BAK");
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    const std::vector<Case> cases = {
        {"disk full while writing",
         [&](const std::string&) {
             // Ignoring the signal turns a write past the limit into an error that Save can
             // report; otherwise the test program would be killed. It stays ignored afterwards, as
             // undo restores just the limit.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = oldLimit;
             // Only the soft limit is lowered. The hard limit stays as it was, so undo can raise
             // the soft one again without privilege. The text is about 64 KB, so the save meets
             // the limit of 16 KB partway.
             small.rlim_cur = 16 * 1024;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &oldLimit); }},
        {"backup name taken by a folder",
         [&](const std::string&) {
             // The file inside keeps the folder from being removed or replaced as an empty one, so
             // the old target cannot be moved to its backup name.
             std::filesystem::create_directory(backupName);
             writeBytes(backupName + "/inside", "x");
         },
         [&] { std::filesystem::remove_all(backupName); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(target, "the original\r\n");
        const std::string source = place.file("source.zex");
        writeBytes(source, joined(lines));
        TWpFile document;
        ASSERT_TRUE(document.Load(source, false));
        document.ReplaceLine(3, "edited");
        c.prepare(target);
        const bool saved = document.Save(target);
        // Undone before the first expectation, because the checks below write files of their own
        // and the folder must be cleared before the next case.
        c.undo();
        EXPECT_FALSE(saved);
        EXPECT_NE(document.lastError().find("target.zex"), std::string::npos) << document.lastError();
        EXPECT_EQ(readBytes(target), "the original\r\n");
        EXPECT_FALSE(std::filesystem::is_regular_file(backupName));
        EXPECT_EQ(document.GetName(), source);
        // No temporary file is left beside the target.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(target).parent_path())) {
            // rfind with position 0 looks only at the start of the name, so this fails for an
            // entry that begins with .target; the target itself has no leading dot.
            EXPECT_EQ(entry.path().filename().string().rfind(".target", 0), std::string::npos) << entry.path();
        }
        // The edit is still there and can be saved elsewhere.
        auto expected = lines;
        expected[2] = "edited";
        EXPECT_EQ(allLines(document), expected);
        // The same document saves under another name once the obstacle is gone, so the failed try
        // has cost it neither its lines nor its source.
        ASSERT_TRUE(document.Save(place.file("elsewhere.zex")));
        EXPECT_EQ(readBytes(place.file("elsewhere.zex")), joined(expected));
    }
}

TEST(DocumentStoreTest, SourceChangedBehindTheDocumentIsNotSavedAsGood)
{
    EditorTestPlace place;
    const auto lines = numberedLines(100 * 1024, 6);
    const std::string path = place.file("shrinks.zex");
    writeBytes(path, joined(lines));
    TWpFile document;
    ASSERT_TRUE(document.Load(path, false));
    // Another program cuts the file short; the far chunks can no longer be read back.
    std::filesystem::resize_file(path, 1000);
    // The line count comes from the load and does not notice the change. Going to the last line
    // needs a part beyond byte 1000 read back, and that is where the error is recorded.
    EXPECT_EQ(document.GetLineCount(), static_cast<std::int32_t>(lines.size()));
    document.GoToLine(document.GetLineCount());
    EXPECT_FALSE(document.lastError().empty());
    // Writing the lines still at hand would give a short file that looks complete, so the save is
    // refused and no copy appears.
    EXPECT_FALSE(document.Save(place.file("copy.zex")));
    EXPECT_FALSE(std::filesystem::exists(place.file("copy.zex")));
}

TEST(DocumentStoreTest, SwapFilesAreRemovedOnResetAndClose)
{
    EditorTestPlace place;
    const std::string path = place.file("swap.zex");
    writeBytes(path, joined(numberedLines(150 * 1024, 8)));
    // The two rounds cover both ways a document lets go of its swap files: Reset while it lives
    // on, and its destructor at the end of the inner block.
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "destroyed");
        {
            TWpFile document;
            ASSERT_TRUE(document.Load(path, false));
            // Change lines all through the document, so that changed chunks go to swap files.
            for (std::int32_t n = 1; n < document.GetLineCount(); n += 40) {
                document.ReplaceLine(n, "changed");
            }
            // Without a swap file at this point the later checks for an empty folder would pass
            // with nothing to remove.
            ASSERT_GT(document.swapFileCount(), 0);
            EXPECT_FALSE(place.tempFiles().empty());
            if (reset) {
                document.Reset();
                EXPECT_TRUE(place.tempFiles().empty());
            }
        }
        EXPECT_TRUE(place.tempFiles().empty());
    }
}

TEST(DocumentStoreTest, DeleteOnCloseRemovesTheSource)
{
    EditorTestPlace place;
    const std::string path = place.file("scratch.zex");
    writeBytes(path, "a\r\n");
    {
        // The block ends the document's life before the check, since the file is removed when the
        // document closes.
        TWpFile document;
        ASSERT_TRUE(document.Load(path, true));
        EXPECT_TRUE(document.GetDeleteOnClose());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DocumentStoreTest, FileNames)
{
    EditorTestPlace place;
    struct BackupCase {
        std::string path;
        std::string extension;
        std::string backup;
    };
    // An empty extension means .BAK. Only a dot in the last part of the path counts, so the folder
    // a.b keeps its name, and /d/../e is resolved to /e first.
    const std::vector<BackupCase> backups = {
        {"/d/PROC.ZEX", "", "/d/PROC.BAK"},
        {"/d/PROC", ".BAK", "/d/PROC.BAK"},
        {"/d/a.b/PROC.ZEX", ".OLD", "/d/a.b/PROC.OLD"},
        {"/d/../e/x.zex", "", "/e/x.BAK"},
    };
    for (const auto& c : backups) {
        EXPECT_EQ(MakeBackupFileName(c.path, c.extension), c.backup) << c.path;
    }
    struct NameCase {
        std::string path;
        bool valid;
    };
    // Blanks and relative paths are accepted. A name is refused when it is empty, when it is just
    // two dots, when it holds a line break or when its last part is as long as 300 characters.
    const std::vector<NameCase> names = {
        {"/d/NAME.EXT", true},
        {"/d/a name with blanks.zex", true},
        {"relative.zex", true},
        {"", false},
        {"/d/..", false},
        {"/d/bad\nname", false},
        {"/d/" + std::string(300, 'n'), false},
    };
    for (const auto& c : names) {
        EXPECT_EQ(IsValidDosFileName(c.path), c.valid) << c.path;
    }
    EXPECT_EQ(MakeFullPath("x.zex"), (std::filesystem::current_path() / "x.zex").string());
    // MakeTempFileName only proposes a path; no file exists under it until someone writes one.
    const std::string temp = MakeTempFileName();
    EXPECT_NE(temp.find("/wyd"), std::string::npos);
    EXPECT_FALSE(FileExists(temp));
    writeBytes(place.file("present"), "");
    EXPECT_TRUE(FileExists(place.file("present")));
    EXPECT_FALSE(IsFileReadOnly(place.file("present")));
    // A file that does not exist counts as not read-only, so this answer does not show that the
    // file is there.
    EXPECT_FALSE(IsFileReadOnly(place.file("absent")));
}
