/*
 * Checks the log of shown addresses and the position in it. One table of steps is walked through a
 * common interface twice, on plain strings with the history functions and on the reader with real
 * pages, and both must give the same log. A move back or forward that finds an entry yields its
 * address and sets historyJump; the fill that follows appends the address and clears the flag, and
 * because of the flag the position stays on the entry moved to. Other tests part the move from its
 * fill, or start from hand-made logs with addresses that cannot be shown.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/history.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::browser {
namespace {

enum class Action { Start, LinkA, LinkB, LinkC, Back, Forward, Search };

struct Step {
    Action action;
    std::string urls;  // the pages S, A, B, C of the log, in order
    // The position in urls, which need not be the last entry: "SABA" with 1 means the first A,
    // although going back has just appended another A at 3. A link or a search does go to the end,
    // so "SABASABAC" has 8.
    int index;
    // In each row this is both the last letter of urls and the letter at index, since a fill
    // appends the very address the position names.
    char shown;
};

// The worked sequence: each row is the state once the page is filled.
const std::vector<Step> kSequence = {
    {Action::Start, "S", 0, 'S'},
    {Action::LinkA, "SA", 1, 'A'},
    {Action::LinkB, "SAB", 2, 'B'},
    {Action::Back, "SABA", 1, 'A'},
    {Action::Back, "SABAS", 0, 'S'},
    {Action::Back, "SABAS", 0, 'S'},  // nothing happens
    {Action::Forward, "SABASA", 1, 'A'},
    {Action::Forward, "SABASAB", 2, 'B'},
    {Action::Forward, "SABASABA", 3, 'A'},  // the entry the first back added
    {Action::LinkC, "SABASABAC", 8, 'C'},
    {Action::Forward, "SABASABAC", 8, 'C'},  // nothing happens
    {Action::Search, "SABASABACC", 9, 'C'},
    {Action::Back, "SABASABACCC", 8, 'C'},
};

// Runs the actions on plain addresses, or on the reader with real pages.
class Browsing {
public:
    virtual ~Browsing() = default;
    virtual void link(char page) = 0;
    virtual bool back() = 0;
    virtual bool forward() = 0;
    virtual void search() = 0;
    virtual const ViewerState& state() = 0;
    virtual std::string address(char page) = 0;
    virtual std::string shown() = 0;
};

class PlainBrowsing : public Browsing {
public:
    // No jump is pending here, so recordHistory moves the position to the entry it appends.
    void link(char page) override {
        shown_ = address(page);
        recordHistory(state_, shown_);
    }
    bool back() override { return go(historyBack(state_)); }
    bool forward() override { return go(historyForward(state_)); }
    // A search fills the page already shown, so the same address is logged once more.
    void search() override { recordHistory(state_, shown_); }
    const ViewerState& state() override { return state_; }
    // These addresses are only compared, never opened, so a letter after the # is enough to tell
    // them apart.
    std::string address(char page) override { return std::string("c:/mTemp.html#") + page; }
    std::string shown() override { return shown_; }

private:
    // An empty result means there is no entry that way, and neither the page nor the log changes.
    // Otherwise recordHistory stands in for the fill of the page; without it historyJump would
    // stay set and the next link would not move to the end.
    bool go(const std::optional<std::string>& to) {
        if (!to) return false;
        shown_ = *to;
        recordHistory(state_, shown_);
        return true;
    }
    ViewerState state_;
    std::string shown_;
};

class ReaderBrowsing : public Browsing {
public:
    ReaderBrowsing() : page_(testing::shownPage(sample_.reader(), "")) {}
    void link(char page) override {
        // The address has to be set before the fill, which takes both the content and the new log
        // entry from it.
        page_.setAddress(address(page));
        sample_.reader().fillAfterLoad(page_, {});
    }
    bool back() override { return go(sample_.reader().back()); }
    bool forward() override { return go(sample_.reader().forward()); }
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only this function: the
    // walk goes on and compares the state all the same.
    void search() override { ASSERT_TRUE(sample_.reader().search(page_, {"زمان", false}, -1)); }
    const ViewerState& state() override { return sample_.state(); }
    std::string address(char page) override {
        const char* parameters = page == 'S'   ? ""
                                 : page == 'A' ? "?id=10"
                                 : page == 'B' ? "?id=12"
                                               : "?id=17";
        return sample_.reader().startPageAddress() + parameters;
    }
    std::string shown() override { return page_.address(); }

private:
    bool go(const std::optional<std::string>& to) {
        if (!to) return false;
        page_.setAddress(*to);
        sample_.reader().fillAfterLoad(page_, {});
        return true;
    }
    // The constructor makes page_ from this reader, so sample_ has to be declared first.
    testing::SampleReader sample_;
    MemoryDocument page_;
};

void walk(Browsing& b) {
    for (std::size_t i = 0; i < kSequence.size(); ++i) {
        const Step& step = kSequence[i];
        switch (step.action) {
            case Action::Start:
                b.link('S');
                break;
            case Action::LinkA:
                b.link('A');
                break;
            case Action::LinkB:
                b.link('B');
                break;
            case Action::LinkC:
                b.link('C');
                break;
            case Action::Back:
                // The result is not looked at: a step that goes nowhere shows in the table as a
                // row equal to the one before.
                b.back();
                break;
            case Action::Forward:
                b.forward();
                break;
            case Action::Search:
                b.search();
                break;
        }
        // The expected log is spelled with the browsing's own addresses, so one table of letters
        // serves both kinds.
        std::vector<std::string> urls;
        for (const char page : step.urls) urls.push_back(b.address(page));
        EXPECT_EQ(b.state().historyUrls, urls) << "step " << i;
        EXPECT_EQ(b.state().historyIndex, step.index) << "step " << i;
        EXPECT_EQ(b.shown(), b.address(step.shown)) << "step " << i;
        // Holds after steps that go nowhere as well: a flag left set would misplace the position
        // at the next fill.
        EXPECT_FALSE(b.state().historyJump) << "step " << i;
    }
}

TEST(History, TheWorkedSequence) {
    PlainBrowsing plain;
    walk(plain);
}

TEST(History, TheWorkedSequenceThroughTheReader) {
    ReaderBrowsing reader;
    walk(reader);
}

// Tried on an empty log and on a log of one entry, where the position is at both ends at once. A
// refused move must leave the flag alone too.
TEST(History, NowhereToGoDoesNothing) {
    ViewerState s;
    EXPECT_FALSE(historyBack(s));
    EXPECT_FALSE(historyForward(s));
    recordHistory(s, "S");
    EXPECT_FALSE(historyBack(s));
    EXPECT_FALSE(historyForward(s));
    EXPECT_EQ(s.historyUrls.size(), 1u);
    EXPECT_EQ(s.historyIndex, 0);
    EXPECT_FALSE(s.historyJump);
}

// The log is S, A, B at 2. Going back gives A and sets the flag, and recording B uses it up: S, A,
// B, B at 1. The navigation's own A then finds no flag and goes to the end: S, A, B, B, A at 4.
TEST(History, TheJumpIsConsumedByTheFirstFillWhateverItsCause) {
    ViewerState s;
    for (const char* page : {"S", "A", "B"}) recordHistory(s, page);
    EXPECT_EQ(historyBack(s), "A");
    EXPECT_TRUE(s.historyJump);
    recordHistory(s, "B");  // a search on the page still shown
    EXPECT_EQ(s.historyIndex, 1);
    EXPECT_FALSE(s.historyJump);
    recordHistory(s, "A");  // the navigation's own fill
    EXPECT_EQ(s.historyIndex, 4);
}

TEST(History, ALinkAfterGoingBackKeepsTheEntriesBetween) {
    ViewerState s;
    for (const char* page : {"S", "A", "B"}) recordHistory(s, page);
    // Going back and its fill in one line: the argument is evaluated first, so the jump is pending
    // when recordHistory starts. That gives S, A, B, A at 1, and C then follows the last entry,
    // not the one at 1.
    recordHistory(s, *historyBack(s));
    recordHistory(s, "C");
    EXPECT_EQ(s.historyUrls, (std::vector<std::string>{"S", "A", "B", "A", "C"}));
    EXPECT_EQ(s.historyIndex, 4);
}

// The return after a link that cannot be shown, from a log of pages (S, A, B good; X bad).
TEST(History, TheReturnAfterABadLinkNeverGoesToABadAddress) {
    struct Case {
        const char* log;
        int index;
        std::optional<char> to;  // nothing: the start page, the log as it was
        int indexAfter;
    };
    const std::vector<Case> cases = {
        {"SA", 1, 'A', 1},     // the current entry
        {"SAB", 1, 'A', 1},    // after going back: the position, not the end
        {"SAX", 2, 'A', 1},    // a search on the bad page made it current: the one before
        {"SXAXX", 4, 'A', 2},  // passing over every bad entry
        {"SXAXX", 1, 'S', 0}, {"X", 0, std::nullopt, 0}, {"", 0, std::nullopt, 0},
    };
    // X differs from B only in the #x, which becomes part of the id's value, so that it is no
    // longer a whole number.
    const auto address = [](char page) {
        return std::string("c:/mTemp.html") + (page == 'S'   ? ""
                                               : page == 'A' ? "?id=10"
                                               : page == 'B' ? "?id=12"
                                                             : "?id=12#x");
    };
    for (const Case& c : cases) {
        ViewerState s;
        // Pushed directly and not through recordHistory, so that the position can be put on any
        // entry.
        for (const char* page = c.log; *page; ++page) s.historyUrls.push_back(address(*page));
        s.historyIndex = c.index;
        const std::vector<std::string> log = s.historyUrls;
        // The look begins at the current entry and goes towards the start. In SXAXX at 4 it passes
        // X at 4 and 3 and stops at A, 2; at 1 it passes X and stops at S, 0.
        const std::optional<std::string> to = historyReturn(s);
        if (c.to) {
            EXPECT_EQ(to, address(*c.to)) << c.log << " at " << c.index;
            // The flag makes the coming fill keep the position found here. Without an entry to
            // return to it stays off.
            EXPECT_TRUE(s.historyJump) << c.log;
        } else {
            EXPECT_FALSE(to) << c.log;
            EXPECT_FALSE(s.historyJump) << c.log;
        }
        EXPECT_EQ(s.historyIndex, c.indexAfter) << c.log << " at " << c.index;
        EXPECT_EQ(s.historyUrls, log) << c.log;  // nothing is added before the page is filled
    }
}

// There are two ways to have no entry to show, an empty log and a log whose only address is bad.
// The reader answers both with the start page's address, where historyReturn gives nothing.
TEST(History, TheReaderReturnsToTheStartPageWhenNoEntryCanBeShown) {
    testing::SampleReader sample;
    EXPECT_EQ(sample.reader().returnAfterBadLink(), sample.reader().startPageAddress());
    auto bad = testing::shownPage(sample.reader(), "?id=abc");
    ASSERT_TRUE(sample.reader().search(bad, {"زمان", false}, -1));  // records the bad address
    EXPECT_EQ(sample.reader().returnAfterBadLink(), sample.reader().startPageAddress());
    EXPECT_FALSE(sample.state().historyJump);
}

}  // namespace
}  // namespace zarvel::browser
