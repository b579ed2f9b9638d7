#pragma once

#include <cstdint>
#include <filesystem>

namespace zarvel::bench {

// The shape of a generated collection. The defaults are the size of the largest real archives.
struct CollectionShape {
    int questions = 100000;
    int subjects = 3000;
    int topLevelSubjects = 12;
    int maxDepth = 6;                   // a top-level subject is depth 1
    int bigSubjectQuestions = 5000;     // one subject holds this many questions
    int scopedSubtreeQuestions = 3000;  // the whole subtree of one top-level subject holds these
    int answerBytes = 1500;             // about this much HTML an answer
    std::uint64_t seed = 0x5a617276656cULL;
};

// Where the two subjects that the shape asks for ended up.
struct CollectionFacts {
    int bigSubject = 0;      // the subject with bigSubjectQuestions questions
    int scopedTopLevel = 0;  // the top-level subject with scopedSubtreeQuestions below it
};

// Writes `<folder>/settings.ini` and the SQLite database it names, `<folder>/large.sqlite`
// (replaced if present): a subject tree with its totalSubMenus and totalQuestions counts, and
// questions with answers in HTML that link to other questions on the source site. Persian text
// with both forms of yeh and of kaf, some Latin words; the same shape and seed always give the
// same bytes. The database carries the indexes that an Access snapshot carries.
CollectionFacts writeCollection(const std::filesystem::path& folder, const CollectionShape& shape);

}  // namespace zarvel::bench
