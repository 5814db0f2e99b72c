#pragma once
#include <filesystem>
#include <optional>
#include <vector>

#include "Foundation/Files.hpp"
#include "Settings/WriterCopies.hpp"

namespace ostrel {

// The copies kept for writers (WriterCopy) are looked at again at each launch and each store, each only where the
// record's entry names a copy the program keeps (WriterCopy::standing): any other entry is forgotten with one line, its
// file left as it is. A copy that no process has open for writing and that holds just what the save had read keeps
// nothing of its writer's and goes; one whose name no longer leads to the file kept (moved, removed, replaced) in the
// folder it was kept in, there on its volume, is no longer this program's to look after and is forgotten, left as it
// is; one that holds more stays for the user, named by one "OSTREL:" line; one still open for writing, that cannot be
// looked at, or out of sight (its folder missing or another volume's place, its settings path leading nowhere), stays
// as it is.
//
// A copy goes without losing a write that comes while it goes: it is first moved out of reach, into a folder of this
// run's own beside it (".tmp-<copy>.ostrel-" and six letters or digits, held while it is there), and only there is the
// last look taken, for writers and at its text. Where anything changed by then (a process opened it for writing, or
// wrote into it), it is put back under its name, or where that name was taken meanwhile, under the first free
// kept-copy name beside the file it was kept of, with a line. Such a folder goes only once empty; one that a look cut
// short left empty goes at the next look, once no live look holds it.

// What came of the look at one copy.
struct CopySwept {
    enum class Outcome {
        forgotten,  // the name no longer leads to the file kept: left as it is
        notOurs,    // the entry names no copy the program keeps: left as it is
        removed,    // it held just what the save had read, and nobody had it open for writing
        stays,      // it stays, under `at`
    } outcome = Outcome::stays;
    // Where it stays: its own name, or the one it was put back under.
    std::filesystem::path at;
    // It holds more than the save had read, and nobody has it open for writing: the user's to look at.
    bool holdsMore = false;
};
CopySwept sweepWriterCopy(FileSystem& files, const WriterCopy& copy);

// Looks at each of `copies` (sweepWriterCopy), keeps `record` in step where there is one (a copy removed or forgotten
// is forgotten there too, one put back under another name is remembered under it), and names each copy that holds more,
// and each entry that names no copy of the program's, in one line, once per process. Gives the copies that stay, as
// they are named now.
std::vector<WriterCopy> sweepWriterCopies(FileSystem& files, const std::vector<WriterCopy>& copies,
                                          std::optional<WriterCopies>& record);

// The launch's look at every copy the process's record remembers (processWriterCopies), of any settings file: made
// before anything reads the record, never waiting for another process. Nothing where the process keeps no record, or
// its record cannot be read.
void sweepRememberedWriterCopies(FileSystem& files = FileSystem::real());

}  // namespace ostrel
