/*
 * Repeats the sample's subjects table in code, so that tests can take the expected titles, order
 * and counts from here. sampleSubject finds a row by id through a map of pointers into the static
 * vector. A change to the sample has to be made here too.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

// What tests/data/sample holds, for tests that say what the reader must make of it.
namespace zarvel::testing {

struct SampleSubject {
    int id;
    int parent;
    std::string title;
    // Ranks the subjects under one parent, starting at 1.
    int priority;
    // Both counts cover the subject itself and not its branches: subject 12 has 2 children and 1
    // question, though 17 below it holds 45.
    int subMenus;   // totalSubMenus
    int questions;  // totalQuestions
};

// The subjects table in stored order.
inline const std::vector<SampleSubject>& sampleSubjectRows() {
    // Some titles use the Arabic yeh or kaf and others the Persian letters; the difference is part
    // of the data and must survive editing.
    static const std::vector<SampleSubject> rows = {
        {30, 0, "سلامت", 1, 3, 0},
        {31, 30, "تغذیه", 1, 0, 21},
        {32, 30, "ورزش", 2, 0, 20},
        {33, 30, "خواب", 3, 0, 1},
        {40, 0, "آشپزی", 2, 2, 0},
        {41, 40, "غذاهای ایرانی", 1, 0, 1},
        {42, 40, "شیرینی", 2, 0, 1},
        {10, 0, "رایانه و اینترنت", 3, 3, 0},
        {11, 10, "سخت‌افزار", 1, 2, 0},
        {12, 10, "نرم‌افزار", 2, 2, 1},
        {13, 10, "امنیت", 3, 0, 1},
        {14, 11, "پردازنده", 1, 0, 1},
        {15, 11, "حافظه", 2, 0, 1},
        {16, 12, "سیستم عامل", 1, 0, 2},
        {17, 12, "برنامه‌نویسی", 2, 5, 45},
        {18, 17, "پایتون", 1, 0, 1},
        {19, 17, "جاوا", 2, 0, 1},
        {20, 17, "سی پلاس پلاس", 3, 0, 1},
        {21, 17, "جاوااسکریپت", 4, 0, 0},
        {22, 17, "گو", 5, 0, 0},
        {60, 0, "باغبانی", 4, 2, 0},
        {61, 60, "گل و گیاه آپارتمانی", 1, 0, 1},
        {62, 60, "درختان میوه", 2, 0, 1},
        {50, 0, "اخترشناسی", 5, 0, 1},
        {70, 0, "تاريخ", 6, 1, 0},
        {71, 70, "ايران باستان", 1, 0, 1},
        {80, 0, "یادگیری زبان", 7, 0, 1},
        {90, 0, "يادداشت‌های سفر", 8, 0, 1},
        {95, 0, "كتاب و كتابخواني", 9, 0, 1},
        {96, 0, "کودکان", 10, 0, 1},
        {100, 0, "علوم", 11, 4, 0},
        {101, 100, "ژنتیک", 1, 0, 1},
        {102, 100, "ثبت اختراع", 2, 0, 0},
        {103, 100, "فیزیک", 3, 0, 2},
        {104, 100, "ثقل و گرانش", 4, 0, 0},
        {200, 999, "موضوع بی‌والد", 1, 0, 1},  // its parent does not exist
    };
    return rows;
}

inline const SampleSubject& sampleSubject(int id) {
    static const std::map<int, const SampleSubject*> byId = [] {
        std::map<int, const SampleSubject*> m;
        for (const SampleSubject& s : sampleSubjectRows()) m[s.id] = &s;
        return m;
    }();
    // An id that is not in the table throws std::out_of_range.
    return *byId.at(id);
}

}  // namespace zarvel::testing
