// The window-list switcher over a scripted window list: what is offered, which window a name
// brings to the front, and the order of the system calls that bring it there.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <set>

#include "engine/windows_app_switcher.h"
#include "fakes/fake_window_api.h"
#include "fakes/log_capture.h"

namespace {

using fakes::FakeWindow;
using fakes::FakeWindowApi;
using Titles = std::vector<std::string>;

// Builds a fake window with only its id and title set; every other field keeps the FakeWindow
// default, and the helpers below each change exactly one of them.
FakeWindow window(engine::WindowId id, std::string title) {
    FakeWindow w;
    w.id = id;
    w.title = std::move(title);
    return w;
}
// Marked as a tool window: the listing leaves it out, but switching can still pick it, as the
// switching cases show.
FakeWindow tool(engine::WindowId id, std::string title) {
    FakeWindow w = window(id, std::move(title));
    w.tool = true;
    return w;
}
// Not visible: it is neither offered in the list nor chosen as a switch target.
FakeWindow hidden(engine::WindowId id, std::string title) {
    FakeWindow w = window(id, std::move(title));
    w.visible = false;
    return w;
}
// Stands for a window that closes while the switcher walks the list; both listing and switching
// pass over it and go on to the next window.
FakeWindow gone(engine::WindowId id, std::string title) {
    FakeWindow w = window(id, std::move(title));
    w.gone = true;
    return w;
}
// Leaves the tool flag empty so the style query has no answer; the listing treats such a window as
// ordinary and offers it.
FakeWindow unreadable_style(engine::WindowId id, std::string title) {
    FakeWindow w = window(id, std::move(title));
    w.tool = std::nullopt;
    return w;
}

// A switcher over a fake; the fake stays reachable for scripting and its journal.
struct Rig {
    // Points into the fake that the switcher owns, so it stays valid only as long as the switcher
    // field of the same Rig.
    FakeWindowApi* api;
    std::unique_ptr<WindowsAppSwitcher> switcher;
};

// The raw pointer is taken before the unique_ptr is moved into the switcher, because the
// moved-from pointer is empty afterwards.
Rig rig(std::vector<FakeWindow> windows) {
    auto api = std::make_unique<FakeWindowApi>();
    api->windows = std::move(windows);
    FakeWindowApi* raw = api.get();
    return {raw, std::make_unique<WindowsAppSwitcher>(std::move(api))};
}

// Each case gives a window list in the system's order, a max_apps limit and the exact titles
// get_recent_apps must return, in that order.
TEST(WindowsAppSwitcherListing, OffersVisibleOrdinaryWindowsOnce) {
    struct Case {
        const char* what;
        std::vector<FakeWindow> windows;
        int max_apps;
        Titles expected;
    };
    // In the last limiting case with max_apps 2: tool 1 is skipped, "a" at 2 counts, hidden 3 is
    // skipped, "a" at 4 is a duplicate, and "b" at 5 reaches the limit, so "c" is never offered.
    const std::vector<Case> cases = {
        {"duplicates keep the first place",
         {window(1, "Mail"), window(2, "Editor"), window(3, "Mail"), window(4, "Editor")}, 5, {"Mail", "Editor"}},
        {"a skipped tool window records nothing",
         {tool(1, "Paint"), window(2, "Paint"), tool(3, "Palette"), window(4, "Files")}, 5, {"Paint", "Files"}},
        {"only the exact own title is dropped",
         {window(1, "Nudgewell"), window(2, " Nudgewell"), window(3, "nudgewell"), window(4, "Nudgewell - Help")},
         5, {" Nudgewell", "nudgewell", "Nudgewell - Help"}},
        {"blank titles are not offered",
         {window(1, ""), window(2, "   "), window(3, "\t\r\n\v\f"), window(4, "\u3000\u00a0"),
          window(5, "\x1c\x1d\x1e\x1f"), window(6, "\u0085\u1680\u2000\u200a\u2028\u2029\u202f\u205f"),
          window(7, " Term ")},
         5, {" Term "}},
        {"invisible characters that are not blanks make a title",
         {window(1, "\u200b"), window(2, "\ufeff"), window(3, "\u00ad"), window(4, "\x01")}, 5,
         {"\u200b", "\ufeff", "\u00ad", "\x01"}},
        {"invisible windows are not offered", {hidden(1, "Tray"), window(2, "Browser")}, 5, {"Browser"}},
        {"an unreadable style counts as ordinary", {unreadable_style(1, "Legacy"), window(2, "Mail")}, 5,
         {"Legacy", "Mail"}},
        {"a window closed while listing is skipped",
         {window(1, "Mail"), gone(2, "Closed"), window(3, "Editor")}, 5, {"Mail", "Editor"}},
        {"titles come back as read",
         {window(1, "Café — Ünïcödé"), window(2, "日本語のメモ"), window(3, "it's {0} 100%")}, 5,
         {"Café — Ünïcödé", "日本語のメモ", "it's {0} 100%"}},
        {"the first max_apps in the system's order",
         {window(1, "a"), window(2, "b"), window(3, "c"), window(4, "d"), window(5, "e"), window(6, "f"),
          window(7, "g"), window(8, "h")},
         5, {"a", "b", "c", "d", "e"}},
        {"fewer than max_apps", {window(1, "a"), window(2, "b")}, 5, {"a", "b"}},
        {"max_apps counts qualifying windows only",
         {tool(1, "t"), window(2, "a"), hidden(3, "h"), window(4, "a"), window(5, "b"), window(6, "c")}, 2,
         {"a", "b"}},
        {"nothing at all", {}, 5, {}},
    };
    // Each case gets a fresh rig, so no window list or failure script carries over from the
    // previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r = rig(c.windows);
        EXPECT_EQ(r.switcher->get_recent_apps(c.max_apps), c.expected);
    }
}

// A failing style query does not abort the listing; the window is treated as ordinary, just like
// an unreadable style.
TEST(WindowsAppSwitcherListing, StyleQueryFailureStillLists) {
    Rig r = rig({window(1, "Mail"), window(2, "Editor")});
    r.api->failing = {"is_tool_window"};
    // No limit is passed, so the default applies, and both windows fit under it.
    EXPECT_EQ(r.switcher->get_recent_apps(), (Titles{"Mail", "Editor"}));
}

// The debug line shows the offered titles in a bracketed, quoted list, with non-ASCII titles kept
// as they were read.
TEST(WindowsAppSwitcherListing, LogsTheListInListForm) {
    Rig r = rig({window(1, "Mail"), window(2, "Notes — Café")});
    fakes::LogCapture log("platform_adapter");
    r.switcher->get_recent_apps();
    EXPECT_EQ(log.messages(spdlog::level::debug),
              (Titles{"Available windows for switching: ['Mail', 'Notes — Café']"}));
}

// A failure in any of these calls discards the whole listing rather than returning a partial one,
// and logs one debug line that names the failing call.
TEST(WindowsAppSwitcherListing, FailureOfTheListIsLoggedAndEmpty) {
    struct Case {
        const char* failing;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"top_level_windows", "Error getting window list: top_level_windows failed"},
        {"is_visible", "Error getting window list: is_visible failed"},
        {"title", "Error getting window list: title failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        Rig r = rig({window(1, "Mail")});
        r.api->failing = {c.failing};
        fakes::LogCapture log("platform_adapter");
        // Only one window is scripted, so an empty result here can come only from the failure.
        EXPECT_TRUE(r.switcher->get_recent_apps().empty());
        EXPECT_EQ(log.messages(spdlog::level::debug), Titles{c.line});
    }
}

// Matching is a case-insensitive substring test, including non-ASCII case. When several titles
// match, the last one in the system's order wins, and the switcher's own exact title is excluded.
TEST(WindowsAppSwitcherSwitching, BringsTheLastMatchingWindowForward) {
    struct Case {
        const char* what;
        std::vector<FakeWindow> windows;
        std::string name;
        std::optional<engine::WindowId> target;
    };
    // "only the own window matches": "nudge" matches "Nudgewell" only, and that is the switcher's
    // own title, so there is no target. In "own window is never the target", window 1 matches
    // through its longer title and is chosen instead.
    const std::vector<Case> cases = {
        {"the later of two matches", {window(1, "Notes"), window(2, "Release Notes")}, "Notes", 2},
        {"the later of two matches, other order", {window(1, "Release Notes"), window(2, "Notes")}, "Notes", 2},
        {"a substring, any case", {window(1, "Inbox - Mail"), window(2, "Editor")}, "MAIL", 1},
        {"Unicode case", {window(1, "Mon école — Navigateur"), window(2, "Editor")}, "ÉCOLE", 1},
        {"Unicode case in the title", {window(1, "ПРИВЕТ МИР"), window(2, "Editor")}, "привет", 1},
        {"tool windows can match", {window(1, "Editor"), tool(2, "Editor Palette")}, "editor", 2},
        {"invisible windows cannot", {window(1, "Editor"), hidden(2, "Editor (hidden)")}, "Editor", 1},
        {"own window is never the target", {window(1, "Nudgewell Notes"), window(2, "Nudgewell")}, "Nudgewell", 1},
        {"only the own window matches", {window(1, "Editor"), window(2, "Nudgewell")}, "nudge", std::nullopt},
        {"a window closed meanwhile is passed over", {window(1, "Mail"), gone(2, "Mail")}, "Mail", 1},
        {"no title holds the name", {window(1, "Editor"), window(2, "Mail")}, "Calendar", std::nullopt},
        {"no windows", {}, "Mail", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r = rig(c.windows);
        // Every fake window shares one thread here, so the request needs no input joining and the
        // journal holds just the foreground call.
        if (!c.windows.empty()) r.api->foreground = c.windows.front().id;  // same thread as every other
        fakes::LogCapture log("platform_adapter");
        const bool switched = r.switcher->switch_to_app(c.name);
        EXPECT_EQ(switched, c.target.has_value());
        if (c.target) {
            // A successful switch makes exactly one foreground request and no other journaled
            // call.
            EXPECT_EQ(r.api->journal, Titles{"set_foreground " + std::to_string(*c.target)});
            // Both log lines use the name that was asked for, not the matched title.
            EXPECT_EQ(log.messages(spdlog::level::debug), Titles{"Switched to window: " + c.name});
        } else {
            EXPECT_TRUE(r.api->journal.empty());
            EXPECT_EQ(log.messages(spdlog::level::debug), Titles{"Window not found: " + c.name});
        }
    }
}

// The target is minimised, so the switch goes through lookup, the minimised check and restore. A
// failure at any of these answers false and logs the failing call's name.
TEST(WindowsAppSwitcherSwitching, FailureBeforeTheWindowIsFoundOrRestoredAnswersFalse) {
    struct Case {
        const char* failing;
        std::vector<std::string> journal;
    };
    const std::vector<Case> cases = {
        {"top_level_windows", {}},
        {"title", {}},
        {"is_minimised", {}},
        {"restore", {"restore 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        FakeWindow target = window(2, "Mail");
        target.minimised = true;
        Rig r = rig({window(1, "Editor"), target});
        r.api->failing = {c.failing};
        fakes::LogCapture log("platform_adapter");
        EXPECT_FALSE(r.switcher->switch_to_app("Mail"));
        EXPECT_EQ(r.api->journal, c.journal);
        EXPECT_EQ(log.messages(spdlog::level::debug),
                  Titles{std::string("Error switching to Mail: ") + c.failing + " failed"});
    }
}

// The window in front belongs to thread 7. When the target's thread differs, input is joined only
// around the foreground request. If the request is refused or throws, the threads are parted first
// and the request is repeated once without joining.
TEST(WindowsAppSwitcherSwitching, ForegroundRequestJournal) {
    struct Case {
        const char* what;
        bool minimised;
        engine::ThreadId target_thread;  // the window in front belongs to thread 7
        // Queued answers for successive foreground requests; with none queued the request is
        // accepted, since those cases show no retry.
        std::deque<bool> answers;
        std::set<std::string> failing;
        std::vector<std::string> journal;
    };
    const std::vector<Case> cases = {
        {"other thread: joined only around the request", false, 9, {}, {},
         {"attach 7 9 on", "set_foreground 2", "attach 7 9 off"}},
        {"minimised: restored first", true, 9, {}, {},
         {"restore 2", "attach 7 9 on", "set_foreground 2", "attach 7 9 off"}},
        {"same thread: no joining", false, 7, {}, {}, {"set_foreground 2"}},
        {"refused: parted, then asked once more alone", false, 9, {false}, {},
         {"attach 7 9 on", "set_foreground 2", "attach 7 9 off", "set_foreground 2"}},
        {"refused twice", true, 9, {false, false}, {},
         {"restore 2", "attach 7 9 on", "set_foreground 2", "attach 7 9 off", "set_foreground 2"}},
        {"refused on the same thread", false, 7, {false}, {}, {"set_foreground 2", "set_foreground 2"}},
        {"request throws: still parted", false, 9, {}, {"set_foreground"},
         {"attach 7 9 on", "set_foreground 2", "attach 7 9 off", "set_foreground 2"}},
        {"joining fails: asked again alone", false, 9, {}, {"attach_input"},
         {"attach 7 9 on", "set_foreground 2"}},
        {"window in front unknown", false, 9, {}, {"foreground_window"}, {"set_foreground 2"}},
        {"threads unknown", false, 9, {}, {"window_thread"}, {"set_foreground 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindow front = window(1, "Editor");
        front.thread = 7;
        FakeWindow target = window(2, "Mail");
        target.thread = c.target_thread;
        target.minimised = c.minimised;
        Rig r = rig({front, target});
        r.api->foreground = 1;
        r.api->set_foreground_answers = c.answers;
        r.api->failing = c.failing;
        fakes::LogCapture log("platform_adapter");

        // Every case reports success and logs "Switched", even when both requests were refused or
        // the first one threw.
        EXPECT_TRUE(r.switcher->switch_to_app("Mail"));
        EXPECT_EQ(r.api->journal, c.journal);
        EXPECT_EQ(log.messages(spdlog::level::debug), Titles{"Switched to window: Mail"});
    }
}

}  // namespace
